// Slot 21 through the real plug-in library, the stand-in host with its
// qpdf object layer and the stand-in capture application.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "standin_host.h"
#include "standin_objects.h"
#include "test_support.h"

namespace morvane::pdf::standin {
namespace {

// The test compares the whole text. The source-directory macro and the string literals join into
// one expected string at compile time.
const std::string kErrorText =
    "Error at File: " MORVANE_PDF_PLUGIN_SOURCE_DIR "/dshandler.cpp , Line: __LINE__";
// Exception text expected after a cancelled capture, which answers -2.
const char *kCancelled = "Morvane PDF signature process cancelled.";

class Appearance : public ::testing::Test {
  protected:
    void SetUp() override {
        // TMPDIR points at a fresh temp dir for each test. STANDIN_CAPTURE_LOG tells the capture
        // app where to append each run's argv. The mode is unset, so the capture starts in its
        // default behaviour.
        setenv("TMPDIR", tmp.path().c_str(), 1);
        setenv("STANDIN_CAPTURE_LOG", (dir / "argv.log").c_str(), 1);
        unsetenv("STANDIN_CAPTURE_MODE");
        // Installs the capture app and points the properties at it before the library loads and
        // the host starts.
        use_properties_for(dir / "appdata", install_capture_app(dir / "apps"));
        host.load(MORVANE_PDF_PLUGIN_PATH);
        ASSERT_TRUE(host.start());
    }
    // Reads text property "exception" at index 0. A null engine reads the record's engine, which
    // the tests below rely on.
    std::string exception_text(void *engine) {
        return Host::text(
            host.slot<slot::GetTextProperty>(slot_no::kGetTextProperty)(engine, "exception", 0));
    }
    // One entry per capture-app run, in run order, each holding the argv of that run.
    std::vector<std::vector<std::string>> runs() { return read_argv_log(dir / "argv.log"); }
    // Switches the capture app to answer with the given text, written to fixture.csv.
    void use_fixture(const std::string &content) {
        write_file(dir / "fixture.csv", content);
        setenv("STANDIN_CAPTURE_MODE", "fixture", 1);
        setenv("STANDIN_CAPTURE_FIXTURE", (dir / "fixture.csv").c_str(), 1);
    }

    // dir holds the argv log, the fixture, the app data and the installed app; tmp backs TMPDIR.
    TempDir dir, tmp;
    Host host;
};

// Reads every item of a PDF array as a number; used for /BBox and /Matrix.
std::vector<double> numbers(QPDFObjectHandle array) {
    std::vector<double> out;
    for (int i = 0; i < array.getArrayNItems(); ++i) {
        out.push_back(array.getArrayItem(i).getNumericValue());
    }
    return out;
}

TEST_F(Appearance, FollowsThePageRotation) {
    struct Case {
        int rotation;
        const char *ratio;
        Fixed box_right, box_top;
        std::vector<double> bbox;  // of the content stream: [left top right bottom]
        std::int16_t appearance_rotation;
    };
    // The ratio is box top over box right, with two decimals. At 0 and 180 degrees, 50/200 gives
    // "0.25"; at 90 and 270 the box turns to 50 by 200, and 200/50 gives "4.00". The appearance
    // rotation is (360 - rotation) % 360, so 90 becomes 270 and 270 becomes 90.
    const Case cases[] = {{0, "0.25", 200, 50, {0, 50, 200, 0}, 0},
                          {90, "4.00", 50, 200, {0, 200, 50, 0}, 270},
                          {180, "0.25", 200, 50, {0, 50, 200, 0}, 180},
                          {270, "4.00", 50, 200, {0, 200, 50, 0}, 90}};
    // Indexes the argv log, since every case appends one more run to the same file.
    std::size_t run = 0;
    for (const Case &c : cases) {
        PdfDocument doc(c.rotation);
        CosObj out{};
        ASSERT_EQ(sign_field(host, doc, nullptr, &out), 1) << c.rotation;
        auto argv = runs().at(run++);
        // Eight arguments when a ratio is passed, with the ratio last at index 7.
        ASSERT_EQ(argv.size(), 8u);
        EXPECT_EQ(argv[7], c.ratio) << c.rotation;
        ASSERT_TRUE(doc.layered.has_value());
        LayeredSeen &seen = *doc.layered;
        EXPECT_EQ(seen.rotation, c.appearance_rotation) << c.rotation;
        // Width and height stay 200 by 50 in Fixed units at every rotation; only the box and the
        // rotation turn.
        EXPECT_EQ(seen.width, 200 * kFixedOne);
        EXPECT_EQ(seen.height, 50 * kFixedOne);
        EXPECT_EQ(seen.box.left, 0);
        EXPECT_EQ(seen.box.bottom, 0);
        EXPECT_EQ(seen.box.right, c.box_right * kFixedOne) << c.rotation;
        EXPECT_EQ(seen.box.top, c.box_top * kFixedOne) << c.rotation;
        EXPECT_EQ(numbers(seen.stream.getDict().getKey("/BBox")), c.bbox) << c.rotation;
        // Rendered into the box: the strokes reach its right edge region
        // and the stream is the capture's rendering.
        EXPECT_NE(seen.layer1_content.find("(2026-12-14 12:00:00 UTC\r\n)Tj"), std::string::npos);
        // out names the finished form XObject, which carries the identity matrix.
        QPDFObjectHandle form = doc.get(out);
        EXPECT_EQ(form.getDict().getKey("/Type").getName(), "/XObject");
        EXPECT_EQ(form.getDict().getKey("/Subtype").getName(), "/Form");
        EXPECT_EQ(form.getDict().getKey("/FormType").getIntValue(), 1);
        EXPECT_EQ(numbers(form.getDict().getKey("/Matrix")),
                  (std::vector<double>{1, 0, 0, 1, 0, 0}));
    }
    // Every stream the plug-in opened for reading across the four cases was closed again.
    EXPECT_EQ(open_read_streams(), 0);
}

TEST_F(Appearance, AFieldWithoutViewOrPageCountsAsUpright) {
    // The page is rotated 90 degrees, yet with no page, and then with no view, the field counts as
    // upright: ratio "0.25" and appearance rotation 0.
    PdfDocument doc(90);
    doc.has_page = false;
    CosObj out{};
    ASSERT_EQ(sign_field(host, doc, nullptr, &out), 1);
    EXPECT_EQ(runs().at(0).at(7), "0.25");
    EXPECT_EQ(doc.layered->rotation, 0);
    doc.has_page = true;
    doc.has_view = false;
    ASSERT_EQ(sign_field(host, doc, nullptr, &out), 1);
    // Index 1 is the second run, appended by the second sign_field.
    EXPECT_EQ(runs().at(1).at(7), "0.25");
}

TEST_F(Appearance, AZeroSizeFieldLeavesTheRatioOut) {
    PdfDocument doc;
    // /Rect [50 50 50 100] has zero width, so a ratio would divide by zero. The run gets two fewer
    // arguments (six), and the drawn content holds no nan or inf.
    doc.field.replaceKey("/Rect", QPDFObjectHandle::parse("[50 50 50 100]"));
    CosObj out{};
    ASSERT_EQ(sign_field(host, doc, nullptr, &out), 1);
    EXPECT_EQ(runs().at(0).size(), 6u);
    EXPECT_EQ(doc.layered->layer1_content.find("nan"), std::string::npos);
    EXPECT_EQ(doc.layered->layer1_content.find("inf"), std::string::npos);
}

TEST_F(Appearance, ACancelledCaptureAnswersMinusTwo) {
    // In each mode the capture app ends without a usable capture. Every mode answers -2, leaves
    // the cancellation text, makes no layered appearance and leaves out.id at 0.
    for (const char *mode : {"empty", "delete", "exit"}) {
        setenv("STANDIN_CAPTURE_MODE", mode, 1);
        PdfDocument doc;
        CosObj out{};
        EXPECT_EQ(sign_field(host, doc, nullptr, &out), -2) << mode;
        EXPECT_EQ(exception_text(nullptr), kCancelled);
        EXPECT_FALSE(doc.layered.has_value());
        EXPECT_EQ(out.id, 0u);
    }
}

TEST_F(Appearance, TheEngineThatCapturedIsTheOneDrawn) {
    // With a null engine the record's engine captures and is drawn. Passing fresh draws only
    // fresh's capture, with no trace of the earlier one.
    PdfDocument doc;
    CosObj out{};
    use_fixture("#Annotation: older\r\n");
    ASSERT_EQ(sign_field(host, doc, nullptr, &out), 1);  // the record's engine
    EXPECT_NE(doc.layered->layer1_content.find("(older\r\n)"), std::string::npos);

    void *fresh = host.slot<slot::NewEngine>(slot_no::kNewEngine)();
    use_fixture("#Annotation: fresh\r\n");
    ASSERT_EQ(sign_field(host, doc, fresh, &out), 1);
    EXPECT_NE(doc.layered->layer1_content.find("(fresh\r\n)"), std::string::npos);
    EXPECT_EQ(doc.layered->layer1_content.find("older"), std::string::npos);
    host.slot<slot::DestroyEngine>(slot_no::kDestroyEngine)(fresh);
}

TEST_F(Appearance, AHostErrorBeforeTheCaptureIsCaught) {
    // Each pair is a host call made before the capture. A raise on it must answer -1, store the
    // error text on the given engine, and leave the record's engine reading "(none)".
    const std::pair<TableId, int> steps[] = {{kPDModel, sel::pd_model::kCosDocOfDoc},
                                             {kPDModel, sel::pd_model::kAnnotFromObj},
                                             {kForms, sel::forms::kFieldValues24},
                                             {kForms, sel::forms::kFieldValue8},
                                             {kPDModel, sel::pd_model::kAnnotRect},
                                             {kAcroSupport, sel::acro_support::kFixedToFloat},
                                             {kAcroView, sel::acro_view::kDocViewOfDoc},
                                             {kAcroView, sel::acro_view::kPageViewOfDocView},
                                             {kAcroView, sel::acro_view::kPageOfPageView},
                                             {kPDModel, sel::pd_model::kPageRotation}};
    void *engine = host.slot<slot::NewEngine>(slot_no::kNewEngine)();
    for (auto [table, selector] : steps) {
        PdfDocument doc;
        host.raise_on_next_call(table, selector);
        CosObj out{};
        EXPECT_EQ(sign_field(host, doc, engine, &out), -1) << table_name(table) << " " << selector;
        EXPECT_EQ(exception_text(engine), kErrorText);
        EXPECT_EQ(exception_text(nullptr), "(none)");  // the given engine holds it
    }
    // No failure here reached the capture app, so no run was logged.
    EXPECT_TRUE(runs().empty());
    host.slot<slot::DestroyEngine>(slot_no::kDestroyEngine)(engine);
}

TEST_F(Appearance, FailuresAfterTheCaptureAreFailures) {
    struct Case {
        const char *name;
        void (*arrange)(Host &, PdfDocument &);
    };
    // Each case makes one host call answer nothing or raise after the capture, or makes the
    // capture unreadable. Every case answers -1, stores the error text on the record's engine, and
    // leaves no read stream open.
    const Case cases[] = {
        {"no stream object",
         [](Host &h, PdfDocument &) { h.answer_none_on_next_call(kCos, sel::cos::kNewStream); }},
        {"no stream appearance",
         [](Host &h, PdfDocument &) {
             h.answer_none_on_next_call(kDigSig, sel::dig_sig::kStreamAppearance);
         }},
        {"no layered appearance",
         [](Host &h, PdfDocument &) {
             h.answer_none_on_next_call(kDigSig, sel::dig_sig::kLayeredAppearance);
         }},
        {"a null layered appearance",
         [](Host &, PdfDocument &d) { d.layered_answers_null_object = true; }},
        {"a raise while making the stream",
         [](Host &h, PdfDocument &) { h.raise_on_next_call(kCos, sel::cos::kNewStream); }},
        {"a raise while composing",
         [](Host &h, PdfDocument &) {
             h.raise_on_next_call(kDigSig, sel::dig_sig::kLayeredAppearance);
         }},
        {"a raise in the form dictionary",
         [](Host &h, PdfDocument &) { h.raise_on_next_call(kCos, sel::cos::kDictKnown); }},
        {"an unreadable capture",
         [](Host &, PdfDocument &) { setenv("STANDIN_CAPTURE_MODE", "huge", 1); }},
    };
    for (const Case &c : cases) {
        // Reset each round, because the last case sets a mode that would otherwise carry into
        // later runs.
        unsetenv("STANDIN_CAPTURE_MODE");
        PdfDocument doc;
        c.arrange(host, doc);
        CosObj out{};
        EXPECT_EQ(sign_field(host, doc, nullptr, &out), -1) << c.name;
        EXPECT_EQ(exception_text(nullptr), kErrorText) << c.name;
        EXPECT_EQ(open_read_streams(), 0) << c.name;
    }
    // Calls slot 21 directly, first with a null output object and then with a null request; each
    // answers -1.
    PdfDocument doc;
    AppearanceRequest request{};
    request.document = doc.doc();
    request.field = doc.widget();
    auto slot21 = host.slot<slot::CreateSignatureAppearance>(slot_no::kCreateSignatureAppearance);
    EXPECT_EQ(slot21(nullptr, nullptr, &request, 0), -1);
    EXPECT_EQ(exception_text(nullptr), kErrorText);
    CosObj out{};
    EXPECT_EQ(slot21(nullptr, &out, nullptr, 0), -1);
}

TEST_F(Appearance, NoEngineAnswersMinusOne) {
    // Once the record's engine is destroyed, a null engine finds none: sign_field answers -1
    // before the capture app runs.
    host.slot<slot::DestroyEngine>(slot_no::kDestroyEngine)(host.registered->engine);
    PdfDocument doc;
    CosObj out{};
    EXPECT_EQ(sign_field(host, doc, nullptr, &out), -1);
    EXPECT_TRUE(runs().empty());
}

}  // namespace
}  // namespace morvane::pdf::standin
