/*
 * Builds the appearance of a signed field for the host. CreateSignatureAppearance resolves the
 * engine, and create_appearance sizes the field as the page is viewed and runs the capture
 * application with that aspect ratio. BuildSignatureXObject then turns the capture into a content
 * stream, which the host composes into a four-layer appearance that MakeFormXObject completes in
 * place. Failures are thrown inside and caught at the entry point, which records them on the
 * engine and returns -1.
 */
#include "appearance.h"

#include <cstring>
#include <stdexcept>

#include "capture_launch.h"
#include "capture_render.h"
#include "dshandler.h"
#include "host_tables.h"

namespace morvane::pdf {

namespace {
// Set as the engine error when the capture run leaves no path; create_appearance then returns -2.
constexpr const char *kCancelledText = "Morvane PDF signature process cancelled.";

// Raised inside the body when the host hands back nothing where an object
// is needed, or the capture cannot be rendered.
struct AppearanceFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The host answers a missing object with id 0; the throw ends the whole build, which the entry
// point turns into -1.
CosObj needed(CosObj obj, const char *what) {
    if (obj.id == 0) {
        throw AppearanceFailure(what);
    }
    return obj;
}

// A host number cut to a whole one; what no int32 can hold counts as 0.
std::int32_t whole(float value) {
    // Negated so that NaN, which fails every comparison, also gives 0: 3.9 gives 3, -3.9 gives -3
    // and 3e9 gives 0.
    if (!(value > -2147483648.0f && value < 2147483648.0f)) {
        return 0;
    }
    return static_cast<std::int32_t>(value);
}

FixedMatrix identity() {
    FixedMatrix m{};
    init_fixed_matrix(&m, kFixedOne, 0, 0, kFixedOne, 0, 0);
    return m;
}

// The read stream over the rendered text, closed on every path.
class ReadStream {
  public:
    // The text must outlive the stream; BuildSignatureXObject closes the stream at the end of a
    // block before it frees the text.
    ReadStream(const char *text, std::int32_t length)
        : stream_(hc::memory_read_stream(text, length)) {}
    // Swallowed, since an exception leaving a destructor during unwinding ends the program.
    ~ReadStream() {
        try {
            hc::stream_close(stream_);
        } catch (...) {
        }
    }
    ReadStream(const ReadStream &) = delete;
    ReadStream &operator=(const ReadStream &) = delete;
    HostStream get() const { return stream_; }

  private:
    HostStream stream_;
};

// Rotation of the page in the current view; 0 without view, page view or page.
std::int16_t current_page_rotation(HostDoc doc) {
    HostDocView view = hc::doc_view(doc);
    if (view == nullptr) {
        return 0;
    }
    HostPageView page_view = hc::page_view(view);
    if (page_view == nullptr) {
        return 0;
    }
    HostPage page = hc::page_of_view(page_view);
    if (page == nullptr) {
        return 0;
    }
    return hc::page_rotation(page);
}

// Returns 1 with *out set, or -2 when no capture was made; every other failure is thrown.
std::int32_t create_appearance(SigEngine *engine, CosObj *out, const AppearanceRequest &req) {
    HostDoc doc = req.document;
    CosObj field = req.field;
    HostCosDoc cos_doc = hc::cos_doc(doc);
    CosObj annot = hc::annot_from_obj(field);

    std::uint8_t value24a[24] = {};
    std::uint8_t value24b[24] = {};
    std::uint64_t value8 = 0;
    hc::field_values24(annot, value24a, value24b);
    hc::field_value8(annot, &value8);

    FixedRect rect{};
    hc::annot_rect(annot, &rect);
    // The unrotated fixed-number size of the annotation, which is also what the layered record
    // receives.
    Fixed w = rect.right - rect.left;
    Fixed h = rect.top - rect.bottom;
    float width = hc::fixed_to_float(w);
    float height = hc::fixed_to_float(h);

    std::int16_t rotation = current_page_rotation(doc);
    bool quarter = rotation == 90 || rotation == 270;
    // At 90 or 270 the field is viewed on its side, so the capture's ratio uses swapped sides: a
    // rect 200 wide and 50 high at 90 gives 200 / 50 = 4.0 rather than 0.25.
    if (quarter) {
        std::swap(width, height);
    }

    LaunchWithAspectRatio(engine, static_cast<double>(height / width));
    if (GetCapturePath(engine) == nullptr) {
        SetEngineError(engine, hc::text(kCancelledText));
        return -2;
    }

    // The box is in the viewed orientation (left, top, right, bottom): with w 200 and h 50 it is
    // 0,50,200,0 unrotated and 0,200,50,0 at 90.
    FixedRect box = make_fixed_rect(0, quarter ? w : h, quarter ? h : w, 0);
    // Only layer 1 has content; the other three are null objects.
    CosObj layers[4];
    layers[0] = hc::cos_null();
    layers[1] = BuildSignatureXObject(cos_doc, field, box, engine);
    layers[2] = hc::cos_null();
    layers[3] = hc::cos_null();
    FixedMatrix matrices[4] = {identity(), identity(), identity(), identity()};
    std::uint16_t flags[4] = {1, 0, 1, 1};

    std::int16_t appearance_rotation = rotation;
    // Quarter turns get a further half turn: 90 gives 270, and 270 gives 90 because 450 is not
    // below 360; 0 and 180 stay as they are.
    if (rotation != 0 && rotation != 180) {
        appearance_rotation =
            static_cast<std::int16_t>(rotation + 180 < 360 ? rotation + 180 : rotation - 180);
    }

    LayeredAppearanceRecord record{};
    record.document = cos_doc;
    record.layers = layers;
    record.matrices = matrices;
    record.layer_count = 4;
    record.field_value8 = &value8;
    record.field_value24a = value24a;
    record.field_value24b = value24b;
    record.width = w;
    record.height = h;
    record.rotation = appearance_rotation;
    record.layer_flags = flags;
    // An id of 0 and a null-typed object both count as failure, so *out is only set for a real
    // appearance.
    CosObj composed = needed(hc::layered_appearance(&record), "no layered appearance");
    if (hc::cos_type(composed) == kCosNull) {
        throw AppearanceFailure("a null layered appearance");
    }
    *out = MakeFormXObject(composed, nullptr, nullptr, true);
    return 1;
}
}  // namespace

FixedRect make_fixed_rect(Fixed left, Fixed top, Fixed right, Fixed bottom) {
    return FixedRect{left, top, right, bottom};
}

void init_fixed_matrix(FixedMatrix *m, Fixed a, Fixed b, Fixed c, Fixed d, Fixed h, Fixed v) {
    if (m == nullptr) {
        return;
    }
    *m = FixedMatrix{a, b, c, d, h, v};
}

// The last argument is unused. Without an engine no failure can be recorded, so -1 comes back at
// once; the catch-all keeps every exception from reaching the host.
std::int32_t CreateSignatureAppearance(SigEngineRef ref, CosObj *out, AppearanceRequest *request,
                                       std::int32_t) {
    SigEngine *engine = engine_or_record(ref);
    if (engine == nullptr) {
        return -1;
    }
    try {
        if (out == nullptr || request == nullptr) {
            throw AppearanceFailure("nowhere to put the appearance");
        }
        return create_appearance(engine, out, *request);
    } catch (...) {
        store_callback_failure(engine);
        return -1;
    }
}

// Writes an integer BBox into a fresh stream dictionary, renders the capture at the box's size and
// has the host build a stream appearance from that text.
CosObj BuildSignatureXObject(HostCosDoc doc, CosObj field, const FixedRect &box,
                             SigEngine *engine) {
    StreamAppearanceRecord record{};
    record.box = box;
    record.flag = 1;

    // Whole numbers, in the order left, top, right, bottom.
    std::int32_t bbox[4] = {whole(hc::fixed_to_float(box.left)), whole(hc::fixed_to_float(box.top)),
                            whole(hc::fixed_to_float(box.right)),
                            whole(hc::fixed_to_float(box.bottom))};
    CosObj dict = needed(hc::cos_dict(doc, false, 1), "no dictionary");
    CosObj array = needed(hc::cos_array(doc, false, 4), "no array");
    for (std::int32_t i = 0; i < 4; ++i) {
        hc::cos_array_put(array, i, hc::cos_integer(doc, false, bbox[i]));
    }
    hc::cos_dict_put_key(dict, "BBox", array);

    // No engine means no path, so rendering yields null and the build throws below.
    const char *path = engine != nullptr ? GetCapturePath(engine) : nullptr;
    // The size is right minus left by top minus bottom: the box 0,200,50,0 renders at 50 by 200.
    std::unique_ptr<char[]> text =
        RenderCaptureFile(path, static_cast<std::uint32_t>(bbox[2] - bbox[0]),
                          static_cast<std::uint32_t>(bbox[1] - bbox[3]));
    if (!text) {
        throw AppearanceFailure("the capture could not be rendered");
    }
    // The render buffer is zero-filled, so the text is NUL-terminated.
    std::int32_t length = static_cast<std::int32_t>(std::strlen(text.get()));
    {
        // The block closes the read stream before the text it reads from is freed.
        ReadStream stream(text.get(), length);
        hc::cos_dict_put_key(dict, "Length", hc::cos_integer(doc, false, length));
        record.stream =
            needed(hc::cos_stream(doc, true, stream.get(), 0, true, dict, hc::cos_null(), length),
                   "no stream object");
    }
    text.reset();

    std::uint64_t value8 = 0;
    hc::field_value8(field, &value8);
    return needed(hc::stream_appearance(doc, &record.box, &record, value8), "no stream appearance");
}

// A Matrix already in the dictionary is kept unless source is given, in which case
// hc::matrix_concat combines source with it; source alone is written as is, and with neither an
// identity Matrix is added.
CosObj MakeFormXObject(CosObj obj, const FixedMatrix *source, const FixedRect *box, bool in_place) {
    if (hc::cos_type(obj) == kCosNull) {
        return obj;
    }
    if (!in_place) {
        obj = hc::cos_copy(obj, hc::cos_doc_of(obj));
    }
    HostCosDoc doc = hc::cos_doc_of(obj);
    CosObj dict = hc::cos_stream_dict(obj);
    hc::cos_dict_put(dict, hc::atom("Type"), hc::cos_name(doc, false, hc::atom("XObject")));
    hc::cos_dict_put(dict, hc::atom("Subtype"), hc::cos_name(doc, false, hc::atom("Form")));
    hc::cos_dict_put(dict, hc::atom("FormType"), hc::cos_integer(doc, false, 1));
    if (box != nullptr) {
        PutBBoxArray(doc, dict, hc::atom("BBox"), box);
    }
    HostAtom matrix_key = hc::atom("Matrix");
    bool has_matrix = hc::cos_dict_known(dict, matrix_key);
    if (has_matrix && source == nullptr) {
        return obj;
    }
    FixedMatrix m = identity();
    if (source != nullptr) {
        if (has_matrix) {
            FixedMatrix present{};
            GetMatrixArray(dict, matrix_key, &present);
            hc::matrix_concat(&m, source, &present);
        } else {
            m = *source;
        }
    }
    PutMatrixArray(doc, dict, matrix_key, &m);
    return obj;
}

void PutBBoxArray(HostCosDoc doc, CosObj dict, HostAtom key, const FixedRect *rect) {
    if (rect == nullptr) {
        return;
    }
    CosObj array = hc::cos_array(doc, false, 4);
    const Fixed values[4] = {rect->left, rect->bottom, rect->right, rect->top};
    for (std::int32_t i = 0; i < 4; ++i) {
        hc::cos_array_insert(array, i, hc::cos_fixed(doc, false, values[i]));
    }
    hc::cos_dict_put(dict, key, array);
}

void PutMatrixArray(HostCosDoc doc, CosObj dict, HostAtom key, const FixedMatrix *matrix) {
    if (matrix == nullptr) {
        return;
    }
    CosObj array = hc::cos_array(doc, false, 6);
    const Fixed values[6] = {matrix->a, matrix->b, matrix->c, matrix->d, matrix->h, matrix->v};
    for (std::int32_t i = 0; i < 6; ++i) {
        hc::cos_array_insert(array, i, hc::cos_fixed(doc, false, values[i]));
    }
    hc::cos_dict_put(dict, key, array);
}

void GetMatrixArray(CosObj dict, HostAtom key, FixedMatrix *out) {
    if (out == nullptr) {
        return;
    }
    *out = identity();
    CosObj value = hc::cos_dict_get(dict, key);
    if (hc::cos_type(value) != kCosArray) {
        return;
    }
    Fixed *fields[6] = {&out->a, &out->b, &out->c, &out->d, &out->h, &out->v};
    for (std::int32_t i = 0; i < 6; ++i) {
        *fields[i] = hc::cos_fixed_value(hc::cos_array_get(value, i));
    }
}

}  // namespace morvane::pdf
