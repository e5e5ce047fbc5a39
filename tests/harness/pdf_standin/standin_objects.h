// The stand-in host's object layer, backed by qpdf: a one-page document
// with a signature field, the Cos, PDModel, AcroView, Forms and DigSigHFT
// entries over it, and the writing of the signed document.
#ifndef MORVANE_PDF_STANDIN_OBJECTS_H
#define MORVANE_PDF_STANDIN_OBJECTS_H

#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4
#endif
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host_interface.h"
#include "standin_entries.h"

namespace morvane::pdf::standin {

// Marker bytes the Forms entries hand out, checked again by DigSigHFT 42.
constexpr std::uint64_t kFieldValue8Marker = 0x384D524F464D5631ull;
constexpr std::uint8_t kFieldValue24aMarker = 0xA1;
constexpr std::uint8_t kFieldValue24bMarker = 0xB2;

// What DigSigHFT entry 42 was handed.
struct LayeredSeen {
    Fixed width = 0, height = 0;
    std::int16_t rotation = 0;
    std::string layer1_content;  // the plug-in's content stream
    FixedRect box{};             // the stream record's box
    QPDFObjectHandle stream;     // the plug-in's stream object
};

class PdfDocument {
  public:
    // One page (/MediaBox [0 0 300 150], /Rotate as given) holding a
    // signature field widget (/FT /Sig, /Rect [50 50 250 100]).
    explicit PdfDocument(int rotation = 0);
    PdfDocument(const PdfDocument &) = delete;
    PdfDocument &operator=(const PdfDocument &) = delete;

    HostDoc doc() { return reinterpret_cast<HostDoc>(this); }
    HostCosDoc cos_doc() { return reinterpret_cast<HostCosDoc>(this); }
    CosObj widget() { return widget_id_; }

    CosObj add(QPDFObjectHandle h);
    QPDFObjectHandle &get(CosObj obj);  // raises HostError for an unknown id
    static PdfDocument &of(CosObj obj);
    static PdfDocument &of(HostCosDoc doc);

    // Sets the widget's /AP /N.
    void set_appearance(CosObj appearance);
    // Writes the document (static ID) into a new file beside `path` (beside
    // the file its links lead to), which takes the old one's place only once
    // every write and the close succeeded; raises QPDFSystemError when one
    // failed, the old file then left as it was. When `go_on` answers false
    // once the document is written, the new file goes too (the failure is
    // EINTR).
    void write(const std::string &path, const std::function<bool()> &go_on = {});

    QPDF qpdf;
    QPDFObjectHandle page, field;
    bool has_view = true, has_page_view = true, has_page = true;
    std::optional<LayeredSeen> layered;
    std::vector<std::string> streams_made;  // data of every Cos 14 stream
    bool layered_answers_null_object = false;

  private:
    std::size_t index_;
    std::vector<QPDFObjectHandle> objects_;
    CosObj widget_id_{};
};

// Cos, AcroSupport 16/41/45/110, PDModel 17/27/78/142, AcroView, Forms and
// DigSigHFT entries.
void install_object_entries(Tables &tables);

// Slot 21 on the document's signature field.
class Host;
std::int32_t sign_field(Host &host, PdfDocument &doc, void *engine, CosObj *out);

// Open memory read streams (AcroSupport 41 minus 45).
int open_read_streams();

}  // namespace morvane::pdf::standin

#endif
