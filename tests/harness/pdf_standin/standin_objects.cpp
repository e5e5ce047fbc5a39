/*
 * Backs the Cos, PDModel, AcroView, Forms and DigSigHFT entries, plus the matrix and read-stream
 * entries of AcroSupport, with qpdf documents. Each PdfDocument registers itself in g_documents
 * and keeps a list of object handles. A CosObj id carries the document's position plus one in its
 * upper 32 bits and the object's slot plus one in the lower 32, and the entries resolve ids
 * through PdfDocument::of and get. Entries that make or fetch objects append a new slot and answer
 * its id. The two appearance entries check the records the plug-in passes, build form XObjects and
 * note what they saw in the document's layered field for the tests.
 */
#include "standin_objects.h"

#include <gtest/gtest.h>
#include <qpdf/QPDFSystemError.hh>
#include <qpdf/QPDFWriter.hh>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>

#include "common/replaced_file.h"
#include "standin_host.h"

namespace morvane::pdf::standin {

namespace {
// Documents in construction order; a document's position here is the upper part of its object ids,
// and cos_null adds to the last one.
std::vector<PdfDocument *> g_documents;
// Read streams opened minus closed, as reported by open_read_streams.
int g_open_streams = 0;

Host &H() {
    return Host::current();
}

// A read stream made by sup_read_stream; closing only sets closed, so a second close or a later
// cos_stream on it is caught.
struct MemoryStream {
    std::string data;
    bool closed = false;
};
// Owns every read stream, so handles stay valid after closing.
std::vector<std::unique_ptr<MemoryStream>> g_streams;

// Fixed is 16.16: 65536 is 1.0 and 98304 is 1.5, while to_fixed(0.25) gives 16384, rounding to the
// nearest value.
double from_fixed(Fixed f) {
    return f / 65536.0;
}
Fixed to_fixed(double d) {
    return static_cast<Fixed>(std::lround(d * 65536.0));
}

// Resolves both halves of the id, throwing HostError for an unknown document or slot.
QPDFObjectHandle &obj(CosObj o) {
    return PdfDocument::of(o).get(o);
}

void expect_type(QPDFObjectHandle &h, bool ok, const char *what) {
    if (!ok) {
        throw HostError(what);  // qpdf itself would only warn
    }
    (void)h;
}

// qpdf names carry a leading slash; for example, the atom for "Type" gives "/Type".
std::string name_of(HostAtom atom) {
    return "/" + H().atom_text(atom);
}

// Any nonzero flag makes the object indirect in the document's qpdf.
QPDFObjectHandle maybe_indirect(PdfDocument &d, QPDFObjectHandle h, HostBool indirect) {
    return indirect != 0 ? d.qpdf.makeIndirectObject(h) : h;
}

// ---- Cos
std::int32_t cos_type(CosObj o) {
    H().enter(kCos, sel::cos::kType);
    // qpdf's real type maps to the Cos fixed type; any other type code answers 99.
    switch (obj(o).getTypeCode()) {
        case ::ot_null:
            return kCosNull;
        case ::ot_integer:
            return kCosInteger;
        case ::ot_real:
            return kCosFixed;
        case ::ot_boolean:
            return kCosBoolean;
        case ::ot_name:
            return kCosName;
        case ::ot_string:
            return kCosString;
        case ::ot_dictionary:
            return kCosDict;
        case ::ot_array:
            return kCosArray;
        case ::ot_stream:
            return kCosStream;
        default:
            return 99;
    }
}
HostCosDoc cos_doc_of(CosObj o) {
    H().enter(kCos, sel::cos::kDocOfObj);
    return PdfDocument::of(o).cos_doc();
}
CosObj cos_null() {
    H().enter(kCos, sel::cos::kNewNull);
    // This entry takes no document, so the null goes into the newest document.
    if (g_documents.empty()) {
        throw HostError("no document");
    }
    return g_documents.back()->add(QPDFObjectHandle::newNull());
}
CosObj cos_integer(HostCosDoc doc, HostBool indirect, std::int32_t value) {
    H().enter(kCos, sel::cos::kNewInteger);
    // An unknown document throws from PdfDocument::of before anything is made.
    PdfDocument &d = PdfDocument::of(doc);
    return d.add(maybe_indirect(d, QPDFObjectHandle::newInteger(value), indirect));
}
CosObj cos_fixed(HostCosDoc doc, HostBool indirect, Fixed value) {
    H().enter(kCos, sel::cos::kNewFixed);
    PdfDocument &d = PdfDocument::of(doc);
    // The real is made with five decimal places from the 16.16 value.
    return d.add(maybe_indirect(d, QPDFObjectHandle::newReal(from_fixed(value), 5), indirect));
}
CosObj cos_name(HostCosDoc doc, HostBool indirect, HostAtom atom) {
    H().enter(kCos, sel::cos::kNewName);
    PdfDocument &d = PdfDocument::of(doc);
    return d.add(maybe_indirect(d, QPDFObjectHandle::newName(name_of(atom)), indirect));
}
// The count is only a hint: the containers start empty.
CosObj cos_array(HostCosDoc doc, HostBool indirect, std::int32_t) {
    H().enter(kCos, sel::cos::kNewArray);
    PdfDocument &d = PdfDocument::of(doc);
    return d.add(maybe_indirect(d, QPDFObjectHandle::newArray(), indirect));
}
CosObj cos_dict(HostCosDoc doc, HostBool indirect, std::int32_t) {
    H().enter(kCos, sel::cos::kNewDict);
    PdfDocument &d = PdfDocument::of(doc);
    return d.add(maybe_indirect(d, QPDFObjectHandle::newDictionary(), indirect));
}
CosObj cos_stream(HostCosDoc doc, HostBool indirect, HostStream stream, std::int64_t start,
                  HostBool encode, CosObj attributes, CosObj params, std::int64_t length) {
    H().enter(kCos, sel::cos::kNewStream);
    // An armed none answer returns id 0, which of and get reject if the plug-in uses it.
    if (H().answers_none(kCos, sel::cos::kNewStream)) {
        return CosObj{0};
    }
    PdfDocument &d = PdfDocument::of(doc);
    // The plug-in must ask for an indirect, encoded stream with a null params object; other values
    // fail the test but processing goes on.
    EXPECT_EQ(indirect, 1);
    EXPECT_EQ(encode, 1);
    EXPECT_TRUE(obj(params).isNull());
    auto *s = reinterpret_cast<MemoryStream *>(stream);
    // Rejects a bad range: with 10 bytes, start 4 with length 6 fits, while length 7 throws; null
    // or closed streams throw too.
    if (s == nullptr || s->closed || start < 0 || length < 0 ||
        static_cast<std::size_t>(start + length) > s->data.size()) {
        throw HostError("bad stream arguments");
    }
    QPDFObjectHandle &attrs = obj(attributes);
    expect_type(attrs, attrs.isDictionary(), "attributes are no dictionary");
    // The bytes are copied at once; the read stream may go away after.
    std::string data =
        s->data.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
    // streams_made keeps each stream's bytes, in the order made, for the tests.
    d.streams_made.push_back(data);
    QPDFObjectHandle h = QPDFObjectHandle::newStream(&d.qpdf, data);
    // Every attribute key is copied onto the new stream's dictionary.
    for (const std::string &key : attrs.getKeys()) {
        h.getDict().replaceKey(key, attrs.getKey(key));
    }
    return d.add(h);
}
Fixed cos_fixed_value(CosObj o) {
    H().enter(kCos, sel::cos::kFixedValue);
    QPDFObjectHandle &h = obj(o);
    expect_type(h, h.isNumber(), "not a number");
    // Integers and reals both convert, rounded to the nearest 1/65536.
    return to_fixed(h.getNumericValue());
}
CosObj cos_dict_get(CosObj dict, HostAtom key) {
    H().enter(kCos, sel::cos::kDictGet);
    QPDFObjectHandle &h = obj(dict);
    expect_type(h, h.isDictionary(), "not a dictionary");
    // Each get adds a new slot, so asking for the same key twice gives two different ids; a
    // missing key yields qpdf's null.
    return PdfDocument::of(dict).add(h.getKey(name_of(key)));
}
void cos_dict_put(CosObj dict, HostAtom key, CosObj value) {
    H().enter(kCos, sel::cos::kDictPut);
    QPDFObjectHandle &h = obj(dict);
    expect_type(h, h.isDictionary(), "not a dictionary");
    // The key is the atom's text with a slash; an existing key is replaced.
    h.replaceKey(name_of(key), obj(value));
}
HostBool cos_dict_known(CosObj dict, HostAtom key) {
    H().enter(kCos, sel::cos::kDictKnown);
    QPDFObjectHandle &h = obj(dict);
    expect_type(h, h.isDictionary(), "not a dictionary");
    return h.hasKey(name_of(key)) ? 1 : 0;
}
CosObj cos_array_get(CosObj array, std::int32_t index) {
    H().enter(kCos, sel::cos::kArrayGet);
    QPDFObjectHandle &h = obj(array);
    expect_type(h, h.isArray(), "not an array");
    // Reading accepts indices from 0 to the count minus one.
    if (index < 0 || index >= h.getArrayNItems()) {
        throw HostError("array index out of range");
    }
    return PdfDocument::of(array).add(h.getArrayItem(index));
}
void cos_array_insert(CosObj array, std::int32_t index, CosObj value) {
    H().enter(kCos, sel::cos::kArrayInsert);
    QPDFObjectHandle &h = obj(array);
    expect_type(h, h.isArray(), "not an array");
    // Inserting also accepts an index equal to the count, which appends.
    if (index < 0 || index > h.getArrayNItems()) {
        throw HostError("array index out of range");
    }
    h.insertItem(index, obj(value));
}
void cos_array_put(CosObj array, std::int32_t index, CosObj value) {
    H().enter(kCos, sel::cos::kArrayPut);
    QPDFObjectHandle &h = obj(array);
    expect_type(h, h.isArray(), "not an array");
    if (index < 0) {
        throw HostError("negative array index");
    }
    // Writing past the end pads with nulls: on a two-item array, a put at 4 appends nulls at 2 and
    // 3 and then the value.
    while (h.getArrayNItems() < index) {
        h.appendItem(QPDFObjectHandle::newNull());
    }
    if (index == h.getArrayNItems()) {
        h.appendItem(obj(value));
    } else {
        h.setArrayItem(index, obj(value));
    }
}
CosObj cos_stream_dict(CosObj stream) {
    H().enter(kCos, sel::cos::kStreamDict);
    QPDFObjectHandle &h = obj(stream);
    expect_type(h, h.isStream(), "not a stream");
    // The answer is a new id for the stream's dictionary.
    return PdfDocument::of(stream).add(h.getDict());
}
CosObj cos_copy(CosObj o, HostCosDoc doc, HostBool flag) {
    H().enter(kCos, sel::cos::kCopy);
    // Copies only within one document and with the flag set; streams are copied together with
    // their data, and anything else is copied shallowly.
    EXPECT_EQ(flag, 1);
    PdfDocument &d = PdfDocument::of(doc);
    EXPECT_EQ(&d, &PdfDocument::of(o));
    QPDFObjectHandle &h = obj(o);
    return d.add(h.isStream() ? h.copyStream() : h.shallowCopy());
}
void cos_dict_put_key(CosObj dict, const char *key, CosObj value) {
    H().enter(kCos, sel::cos::kDictPutKeyString);
    QPDFObjectHandle &h = obj(dict);
    expect_type(h, h.isDictionary(), "not a dictionary");
    // Takes the key as a plain C string rather than as an atom.
    h.replaceKey(std::string("/") + key, obj(value));
}

// ---- AcroSupport
void sup_concat(FixedMatrix *out, const FixedMatrix *p, const FixedMatrix *q) {
    H().enter(kAcroSupport, sel::acro_support::kMatrixConcat);
    // Row-vector product of p then q, with matrices [a b 0; c d 0; h v 1]. For example, p
    // translating by h = 10 and q scaling by 2 give r.a = r.d = 2 and r.h = 20, each term rounded
    // back to 16.16.
    auto f = from_fixed;
    FixedMatrix r{};
    r.a = to_fixed(f(p->a) * f(q->a) + f(p->b) * f(q->c));
    r.b = to_fixed(f(p->a) * f(q->b) + f(p->b) * f(q->d));
    r.c = to_fixed(f(p->c) * f(q->a) + f(p->d) * f(q->c));
    r.d = to_fixed(f(p->c) * f(q->b) + f(p->d) * f(q->d));
    r.h = to_fixed(f(p->h) * f(q->a) + f(p->v) * f(q->c) + f(q->h));
    r.v = to_fixed(f(p->h) * f(q->b) + f(p->v) * f(q->d) + f(q->v));
    *out = r;
}
HostStream sup_read_stream(const char *buffer, std::int32_t length) {
    H().enter(kAcroSupport, sel::acro_support::kMemoryReadStream);
    // Length 0 with a null buffer is allowed and makes an empty stream.
    if (length < 0 || (buffer == nullptr && length != 0)) {
        throw HostError("bad buffer");
    }
    auto s = std::make_unique<MemoryStream>();
    if (length > 0) {
        // The bytes are copied, so the caller's buffer may go away at once.
        s->data.assign(buffer, static_cast<std::size_t>(length));
    }
    g_streams.push_back(std::move(s));
    ++g_open_streams;
    return reinterpret_cast<HostStream>(g_streams.back().get());
}
void sup_close(HostStream stream) {
    H().enter(kAcroSupport, sel::acro_support::kStreamClose);
    auto *s = reinterpret_cast<MemoryStream *>(stream);
    // Closing twice, or closing null, fails the test and throws; the count drops only on the first
    // close.
    if (s == nullptr || s->closed) {
        ADD_FAILURE() << "a read stream closed twice or never opened";
        throw HostError("stream already closed");
    }
    s->closed = true;
    --g_open_streams;
}
float sup_fixed_to_float(Fixed value) {
    H().enter(kAcroSupport, sel::acro_support::kFixedToFloat);
    return static_cast<float>(from_fixed(value));
}

// ---- PDModel
PdfDocument &pd(HostDoc doc) {
    // HostDoc, HostPage, HostDocView and HostPageView all point at the PdfDocument itself.
    if (doc == nullptr) {
        throw HostError("no document");
    }
    return *reinterpret_cast<PdfDocument *>(doc);
}
void model_annot_rect(CosObj annot, FixedRect *out) {
    H().enter(kPDModel, sel::pd_model::kAnnotRect);
    // For the default widget, /Rect [50 50 250 100] gives left 50, bottom 50, right 250 and top
    // 100, each in 16.16.
    QPDFObjectHandle rect = obj(annot).getKey("/Rect");
    if (!rect.isArray() || rect.getArrayNItems() != 4) {
        throw HostError("no /Rect");
    }
    // /Rect [llx lly urx ury] -> left, top, right, bottom
    out->left = to_fixed(rect.getArrayItem(0).getNumericValue());
    out->bottom = to_fixed(rect.getArrayItem(1).getNumericValue());
    out->right = to_fixed(rect.getArrayItem(2).getNumericValue());
    out->top = to_fixed(rect.getArrayItem(3).getNumericValue());
}
// The widget is its own annotation, so Forms takes either.
CosObj model_annot(CosObj o) {
    H().enter(kPDModel, sel::pd_model::kAnnotFromObj);
    // Only checks that the id resolves; the same id comes back.
    obj(o);
    return o;
}
HostCosDoc model_cos_doc(HostDoc doc) {
    H().enter(kPDModel, sel::pd_model::kCosDocOfDoc);
    return pd(doc).cos_doc();
}
std::int16_t model_rotation(HostPage page) {
    H().enter(kPDModel, sel::pd_model::kPageRotation);
    PdfDocument &d = pd(reinterpret_cast<HostDoc>(page));
    QPDFObjectHandle r = d.page.getKey("/Rotate");
    // A missing or non-integer /Rotate answers 0, as does a document made with rotation 0, which
    // sets no /Rotate.
    return static_cast<std::int16_t>(r.isInteger() ? r.getIntValue() : 0);
}

// ---- AcroView
HostDocView view_doc_view(HostDoc doc) {
    H().enter(kAcroView, sel::acro_view::kDocViewOfDoc);
    PdfDocument &d = pd(doc);
    // Each of these three answers null when the document's flag is off, so a test can cut the
    // chain at any link.
    return d.has_view ? reinterpret_cast<HostDocView>(&d) : nullptr;
}
HostPageView view_page_view(HostDocView view) {
    H().enter(kAcroView, sel::acro_view::kPageViewOfDocView);
    PdfDocument &d = pd(reinterpret_cast<HostDoc>(view));
    return d.has_page_view ? reinterpret_cast<HostPageView>(&d) : nullptr;
}
HostPage view_page(HostPageView view) {
    H().enter(kAcroView, sel::acro_view::kPageOfPageView);
    PdfDocument &d = pd(reinterpret_cast<HostDoc>(view));
    return d.has_page ? reinterpret_cast<HostPage>(&d) : nullptr;
}

// ---- Forms
void forms_value8(CosObj field, std::uint64_t *out) {
    H().enter(kForms, sel::forms::kFieldValue8);
    // Fills a marker that digsig_stream and digsig_layered look for, so a test sees whether the
    // plug-in passes the value through untouched; the field must be a /Sig field.
    EXPECT_EQ(obj(field).getKey("/FT").getName(), "/Sig");
    *out = kFieldValue8Marker;
}
void forms_values24(CosObj field, std::uint8_t *a, std::uint8_t *b) {
    H().enter(kForms, sel::forms::kFieldValues24);
    EXPECT_EQ(obj(field).getKey("/FT").getName(), "/Sig");
    // Both outputs must have room for 24 bytes.
    std::memset(a, kFieldValue24aMarker, 24);
    std::memset(b, kFieldValue24bMarker, 24);
}

// ---- DigSigHFT
QPDFObjectHandle box_array(double w, double h) {
    // std::to_string prints six decimals, as in [0 0 200.000000 50.000000].
    return QPDFObjectHandle::parse("[0 0 " + std::to_string(w) + " " + std::to_string(h) + "]");
}

bool is_identity(const FixedMatrix &m) {
    return m.a == kFixedOne && m.b == 0 && m.c == 0 && m.d == kFixedOne && m.h == 0 && m.v == 0;
}

CosObj digsig_stream(HostCosDoc doc, FixedRect *box, StreamAppearanceRecord *record, void *n1,
                     void *n2, std::uint64_t value8, std::int32_t one) {
    H().enter(kDigSig, sel::dig_sig::kStreamAppearance);
    if (H().answers_none(kDigSig, sel::dig_sig::kStreamAppearance)) {
        return CosObj{0};
    }
    PdfDocument &d = PdfDocument::of(doc);
    // The plug-in must pass null for both pointers, 1 for the count, the marker from forms_value8
    // and the same box as in its record; a mismatch fails the test but processing goes on.
    EXPECT_EQ(n1, nullptr);
    EXPECT_EQ(n2, nullptr);
    EXPECT_EQ(one, 1);
    EXPECT_EQ(value8, kFieldValue8Marker);
    EXPECT_EQ(record->flag, 1);
    EXPECT_EQ(std::memcmp(box, &record->box, sizeof *box), 0);
    QPDFObjectHandle stream = obj(record->stream);
    if (!stream.isStream()) {
        throw HostError("the record holds no stream");
    }
    // A stream with no raw data gives an empty string instead of a read of its buffer.
    std::string data =
        stream.getRawStreamData()->getSize() == 0
            ? std::string()
            : std::string(reinterpret_cast<char *>(stream.getRawStreamData()->getBuffer()),
                          stream.getRawStreamData()->getSize());
    // The /Length the plug-in wrote must equal the raw data size.
    EXPECT_EQ(stream.getDict().getKey("/Length").getIntValue(),
              static_cast<long long>(data.size()));
    // The host supplies the font the content selects.
    stream.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    stream.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    stream.getDict().replaceKey(
        "/Resources", QPDFObjectHandle::parse(
                          "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                          "/Encoding /WinAnsiEncoding >> >> >>"));
    // The outer form is as large as the box: a box from 50 to 250 by 50 to 100 gives a BBox of 200
    // by 50, drawing the plug-in's stream as /S.
    double w = from_fixed(box->right - box->left);
    double h = from_fixed(box->top - box->bottom);
    QPDFObjectHandle form = QPDFObjectHandle::newStream(&d.qpdf, "/S Do\n");
    form.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    form.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    form.getDict().replaceKey("/BBox", box_array(w, h));
    QPDFObjectHandle res = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/S", stream);
    res.replaceKey("/XObject", xobjects);
    form.getDict().replaceKey("/Resources", res);
    // Starts a fresh record and drops anything noted earlier; digsig_layered adds to it later.
    d.layered = LayeredSeen{};
    d.layered->layer1_content = data;
    d.layered->box = *box;
    d.layered->stream = stream;
    return d.add(form);
}

CosObj digsig_layered(LayeredAppearanceRecord *r) {
    H().enter(kDigSig, sel::dig_sig::kLayeredAppearance);
    if (H().answers_none(kDigSig, sel::dig_sig::kLayeredAppearance)) {
        return CosObj{0};
    }
    PdfDocument &d = PdfDocument::of(r->document);
    // The expected record has four layers, zero1, zero2 and zero3 all zero, the Forms markers
    // unchanged, flags 1, 0, 1, 1, identity matrices and only layer 1 non-null.
    EXPECT_EQ(r->layer_count, 4);
    EXPECT_EQ(r->zero1, 0u);
    EXPECT_EQ(r->zero2, 0);
    for (std::uint8_t z : r->zero3) {
        EXPECT_EQ(z, 0);
    }
    EXPECT_EQ(*r->field_value8, kFieldValue8Marker);
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(r->field_value24a[i], kFieldValue24aMarker);
        EXPECT_EQ(r->field_value24b[i], kFieldValue24bMarker);
    }
    const std::uint16_t flags[4] = {1, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r->layer_flags[i], flags[i]) << i;
        EXPECT_TRUE(is_identity(r->matrices[i])) << i;
        EXPECT_EQ(obj(r->layers[i]).isNull(), i != 1) << i;
    }
    // An existing record from digsig_stream is kept, so the layer-1 content and box stay for the
    // test.
    if (!d.layered) {
        d.layered = LayeredSeen{};
    }
    d.layered->width = r->width;
    d.layered->height = r->height;
    d.layered->rotation = r->rotation;

    // Lets a test get a null object back instead of a form.
    if (d.layered_answers_null_object) {
        return d.add(QPDFObjectHandle::newNull());
    }
    // A form drawing its non-null layers; the rotation is recorded only.
    std::string content;
    QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
    // With the expected layers only layer 1 is drawn, giving the content "/L1 Do\n".
    for (int i = 0; i < 4; ++i) {
        QPDFObjectHandle layer = obj(r->layers[i]);
        if (layer.isNull()) {
            continue;
        }
        std::string name = "/L" + std::to_string(i);
        xobjects.replaceKey(name, layer);
        content += name + " Do\n";
    }
    QPDFObjectHandle form = QPDFObjectHandle::newStream(&d.qpdf, content);
    // The BBox comes from the record's 16.16 width and height.
    form.getDict().replaceKey("/BBox", box_array(from_fixed(r->width), from_fixed(r->height)));
    QPDFObjectHandle res = QPDFObjectHandle::newDictionary();
    res.replaceKey("/XObject", xobjects);
    form.getDict().replaceKey("/Resources", res);
    return d.add(form);
}
}  // namespace

// Builds a one-page document of 300 by 150 with one unsigned signature widget at [50 50 250 100],
// listed in both the page's /Annots and the AcroForm /Fields.
PdfDocument::PdfDocument(int rotation) : index_(g_documents.size()) {
    g_documents.push_back(this);
    qpdf.emptyPDF();
    page = qpdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 300 150] /Resources << >> >>"));
    if (rotation != 0) {
        page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(rotation));
    }
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&qpdf, ""));
    field = qpdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Widget /FT /Sig /T (Signature1) /F 4 "
                                "/Rect [50 50 250 100] >>"));
    field.replaceKey("/P", page);
    page.replaceKey("/Annots", QPDFObjectHandle::newArray({field}));
    qpdf.addPage(page, false);
    QPDFObjectHandle acroform = QPDFObjectHandle::newDictionary();
    acroform.replaceKey("/Fields", QPDFObjectHandle::newArray({field}));
    acroform.replaceKey("/SigFlags", QPDFObjectHandle::newInteger(3));
    qpdf.getRoot().replaceKey("/AcroForm", acroform);
    // The widget is the first object added, so its slot part is 1; for the first document its id
    // is (1 << 32) | 1.
    widget_id_ = add(field);
}

CosObj PdfDocument::add(QPDFObjectHandle h) {
    objects_.push_back(h);
    // The slot part counts from 1 after the push: the third object of the second document gets (2
    // << 32) | 3. Adding the same handle again gives a new id.
    return CosObj{(static_cast<std::uint64_t>(index_ + 1) << 32) | objects_.size()};
}

QPDFObjectHandle &PdfDocument::get(CosObj o) {
    std::uint64_t n = o.id & 0xFFFFFFFFu;
    // Slot 0 and slots past the end are unknown, so CosObj{0} never resolves.
    if (n == 0 || n > objects_.size()) {
        throw HostError("unknown object");
    }
    return objects_[n - 1];
}

PdfDocument &PdfDocument::of(CosObj o) {
    std::uint64_t d = o.id >> 32;
    // Document part 0 is never made, so id 0 names no object.
    if (d == 0 || d > g_documents.size()) {
        throw HostError("object of no document");
    }
    return *g_documents[d - 1];
}

PdfDocument &PdfDocument::of(HostCosDoc doc) {
    // A linear search by cos_doc handle; a handle of no registered document throws.
    for (PdfDocument *d : g_documents) {
        if (d->cos_doc() == doc) {
            return *d;
        }
    }
    throw HostError("unknown document");
}

void PdfDocument::set_appearance(CosObj appearance) {
    // Replaces any previous /AP with a dictionary holding only /N.
    QPDFObjectHandle ap = QPDFObjectHandle::newDictionary();
    ap.replaceKey("/N", get(appearance));
    field.replaceKey("/AP", ap);
}

void PdfDocument::write(const std::string &path, const std::function<bool()> &go_on) {
    std::exception_ptr failure;
    // replace_file owns the file; the writer writes into it and reports failure by returning false
    // with errno set.
    const int error = morvane::tools::replace_file(
        path,
        [&](std::FILE *file) {
            try {
                QPDFWriter w(qpdf);
                // The false argument leaves closing the FILE to replace_file.
                w.setOutputFile(path.c_str(), file, false);
                // A static ID makes the output identical from run to run for the same document.
                w.setStaticID(true);
                w.write();
                return true;
            } catch (const QPDFSystemError &e) {
                // The system error's errno becomes replace_file's error code.
                errno = e.getErrno();
            } catch (...) {
                // Other exceptions are held and rethrown only after replace_file has returned, so
                // they do not pass through it; errno 0 marks the failure as not a system error.
                failure = std::current_exception();
                errno = 0;
            }
            return false;
        },
        go_on);
    if (failure) {
        std::rethrow_exception(failure);
    }
    // A target that is not a regular file gets its own message; any other nonzero error becomes a
    // QPDFSystemError for the path.
    if (error == morvane::tools::kNotRegularFile) {
        throw std::runtime_error(morvane::tools::replace_failure(error));
    }
    if (error != 0) {
        throw QPDFSystemError(path, error);
    }
}

int open_read_streams() {
    return g_open_streams;
}

// Asks the plug-in's registered appearance slot for the document's widget; the resulting object
// goes to out and the slot's status is returned, so a record must be registered first.
std::int32_t sign_field(Host &host, PdfDocument &doc, void *engine, CosObj *out) {
    AppearanceRequest request{};
    request.document = doc.doc();
    request.field = doc.widget();
    return host.slot<slot::CreateSignatureAppearance>(slot_no::kCreateSignatureAppearance)(
        engine, out, &request, 0);
}

// Called after install_entries, so both sets of selectors end up in the same AcroSupport and
// PDModel tables.
void install_object_entries(Tables &t) {
    t[kCos][sel::cos::kType] = as_entry(&cos_type);
    t[kCos][sel::cos::kDocOfObj] = as_entry(&cos_doc_of);
    t[kCos][sel::cos::kNewNull] = as_entry(&cos_null);
    t[kCos][sel::cos::kNewInteger] = as_entry(&cos_integer);
    t[kCos][sel::cos::kNewFixed] = as_entry(&cos_fixed);
    t[kCos][sel::cos::kNewName] = as_entry(&cos_name);
    t[kCos][sel::cos::kNewArray] = as_entry(&cos_array);
    t[kCos][sel::cos::kNewDict] = as_entry(&cos_dict);
    t[kCos][sel::cos::kNewStream] = as_entry(&cos_stream);
    t[kCos][sel::cos::kFixedValue] = as_entry(&cos_fixed_value);
    t[kCos][sel::cos::kDictGet] = as_entry(&cos_dict_get);
    t[kCos][sel::cos::kDictPut] = as_entry(&cos_dict_put);
    t[kCos][sel::cos::kDictKnown] = as_entry(&cos_dict_known);
    t[kCos][sel::cos::kArrayGet] = as_entry(&cos_array_get);
    t[kCos][sel::cos::kArrayInsert] = as_entry(&cos_array_insert);
    t[kCos][sel::cos::kArrayPut] = as_entry(&cos_array_put);
    t[kCos][sel::cos::kStreamDict] = as_entry(&cos_stream_dict);
    t[kCos][sel::cos::kCopy] = as_entry(&cos_copy);
    t[kCos][sel::cos::kDictPutKeyString] = as_entry(&cos_dict_put_key);

    t[kAcroSupport][sel::acro_support::kMatrixConcat] = as_entry(&sup_concat);
    t[kAcroSupport][sel::acro_support::kMemoryReadStream] = as_entry(&sup_read_stream);
    t[kAcroSupport][sel::acro_support::kStreamClose] = as_entry(&sup_close);
    t[kAcroSupport][sel::acro_support::kFixedToFloat] = as_entry(&sup_fixed_to_float);

    t[kPDModel][sel::pd_model::kAnnotRect] = as_entry(&model_annot_rect);
    t[kPDModel][sel::pd_model::kAnnotFromObj] = as_entry(&model_annot);
    t[kPDModel][sel::pd_model::kCosDocOfDoc] = as_entry(&model_cos_doc);
    t[kPDModel][sel::pd_model::kPageRotation] = as_entry(&model_rotation);

    t[kAcroView][sel::acro_view::kDocViewOfDoc] = as_entry(&view_doc_view);
    t[kAcroView][sel::acro_view::kPageViewOfDocView] = as_entry(&view_page_view);
    t[kAcroView][sel::acro_view::kPageOfPageView] = as_entry(&view_page);

    t[kForms][sel::forms::kFieldValue8] = as_entry(&forms_value8);
    t[kForms][sel::forms::kFieldValues24] = as_entry(&forms_values24);

    t[kDigSig][sel::dig_sig::kLayeredAppearance] = as_entry(&digsig_layered);
    t[kDigSig][sel::dig_sig::kStreamAppearance] = as_entry(&digsig_stream);
}

}  // namespace morvane::pdf::standin
