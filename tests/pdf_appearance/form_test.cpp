// The form XObject helpers, on the plug-in's objects linked into the test
// and the stand-in host's qpdf object layer.
#include <gtest/gtest.h>

#include <cstring>

#include "appearance.h"
#include "host_tables.h"
#include "standin_host.h"
#include "standin_objects.h"

// The plug-in's entry point, linked into the test binary; SetUp hands it to the host instead of
// loading a library.
extern "C" morvane::pdf::HostBool PlugInMain(std::uint32_t, std::uint32_t *,
                                             morvane::pdf::HandshakeProc *, void *);

namespace morvane::pdf::standin {
namespace {

class Form : public ::testing::Test {
  protected:
    void SetUp() override {
        host.use(&PlugInMain);
        ASSERT_TRUE(host.start());
    }
    // Makes a stream with content "0 0 m\n", copies each key of the parsed dictionary into its
    // dictionary, and adds the stream to the document.
    CosObj stream(const char *dict) {
        QPDFObjectHandle s = QPDFObjectHandle::newStream(&doc.qpdf, "0 0 m\n");
        QPDFObjectHandle d = QPDFObjectHandle::parse(dict);
        for (const std::string &key : d.getKeys()) {
            s.getDict().replaceKey(key, d.getKey(key));
        }
        return doc.add(s);
    }
    // Reads the array under key in obj's dictionary as numbers.
    std::vector<double> numbers(CosObj obj, const char *key) {
        std::vector<double> out;
        QPDFObjectHandle a = doc.get(obj).getDict().getKey(key);
        for (int i = 0; i < a.getArrayNItems(); ++i) {
            out.push_back(a.getArrayItem(i).getNumericValue());
        }
        return out;
    }
    // Checks the three entries that every form XObject here must carry.
    void expect_form(CosObj obj) {
        QPDFObjectHandle d = doc.get(obj).getDict();
        EXPECT_EQ(d.getKey("/Type").getName(), "/XObject");
        EXPECT_EQ(d.getKey("/Subtype").getName(), "/Form");
        EXPECT_EQ(d.getKey("/FormType").getIntValue(), 1);
    }
    // Converts each double to Fixed by multiplying by kFixedOne and truncating, so 0.5 becomes
    // kFixedOne / 2.
    static FixedMatrix matrix(double a, double b, double c, double d, double h, double v) {
        auto f = [](double x) { return static_cast<Fixed>(x * kFixedOne); };
        FixedMatrix m{};
        init_fixed_matrix(&m, f(a), f(b), f(c), f(d), f(h), f(v));
        return m;
    }

    Host host;
    PdfDocument doc;
};

// In place with no source matrix: the same object comes back and keeps its existing /Matrix. With
// no box passed, no /BBox is added.
TEST_F(Form, AnExistingMatrixStaysWithoutASourceMatrix) {
    CosObj s = stream("<< /Matrix [1 0 0 1 5 6] >>");
    CosObj out = MakeFormXObject(s, nullptr, nullptr, true);
    EXPECT_EQ(out, s);
    expect_form(s);
    EXPECT_EQ(numbers(s, "/Matrix"), (std::vector<double>{1, 0, 0, 1, 5, 6}));
    EXPECT_FALSE(doc.get(s).getDict().hasKey("/BBox"));
}

TEST_F(Form, WithoutAMatrixTheIdentityIsWritten) {
    CosObj s = stream("<< >>");
    MakeFormXObject(s, nullptr, nullptr, true);
    expect_form(s);
    EXPECT_EQ(numbers(s, "/Matrix"), (std::vector<double>{1, 0, 0, 1, 0, 0}));
}

TEST_F(Form, ASourceMatrixComesFirst) {
    // Scaling and translating do not commute: the order shows in h.
    FixedMatrix scale = matrix(2, 0, 0, 1, 0, 0);
    CosObj s = stream("<< /Matrix [1 0 0 1 10 0] >>");
    MakeFormXObject(s, &scale, nullptr, true);
    // The source matrix goes first: [2 0 0 1 0 0] times [1 0 0 1 10 0] keeps h at 10, while the
    // other order would scale the translation to h = 20.
    EXPECT_EQ(numbers(s, "/Matrix"), (std::vector<double>{2, 0, 0, 1, 10, 0}));

    CosObj t = stream("<< >>");
    FixedMatrix shear = matrix(1, 0.5, 0, 1, 3, 4);
    MakeFormXObject(t, &shear, nullptr, true);
    // With no existing /Matrix, the source matrix is written as it is.
    EXPECT_EQ(numbers(t, "/Matrix"), (std::vector<double>{1, 0.5, 0, 1, 3, 4}));
}

TEST_F(Form, TheBoxIsWrittenLeftBottomRightTop) {
    CosObj s = stream("<< >>");
    FixedRect box = make_fixed_rect(1 * kFixedOne, 50 * kFixedOne, 200 * kFixedOne, 2 * kFixedOne);
    MakeFormXObject(s, nullptr, &box, true);
    // The rect's second and fourth values, 50 and 2, come out swapped in /BBox, which reads 1 2
    // 200 50.
    EXPECT_EQ(numbers(s, "/BBox"), (std::vector<double>{1, 2, 200, 50}));
}

TEST_F(Form, WithoutInPlaceACopyIsCompleted) {
    CosObj s = stream("<< /Matrix [1 0 0 1 5 6] >>");
    // Not in place: one Cos copy is made and completed as a form, and the source stream gets no
    // /Type.
    CosObj copy = MakeFormXObject(s, nullptr, nullptr, false);
    EXPECT_NE(copy, s);
    expect_form(copy);
    EXPECT_FALSE(doc.get(s).getDict().hasKey("/Type"));
    EXPECT_EQ(host.calls_of(kCos, sel::cos::kCopy), 1u);
}

TEST_F(Form, ANullObjectIsAnsweredUnchanged) {
    // A null object comes back as it is, after a single host call.
    CosObj null = doc.add(QPDFObjectHandle::newNull());
    std::size_t calls = host.calls.size();
    EXPECT_EQ(MakeFormXObject(null, nullptr, nullptr, false), null);
    EXPECT_EQ(host.calls.size(), calls + 1);  // only the type was asked
}

TEST_F(Form, MatrixArraysRoundTrip) {
    CosObj dict = doc.add(QPDFObjectHandle::parse("<< /M 5 >>"));
    HostAtom key = host.atom("M");
    FixedMatrix read{};
    // /M holds 5, not an array, so the read yields the identity matrix.
    GetMatrixArray(dict, key, &read);
    FixedMatrix identity = matrix(1, 0, 0, 1, 0, 0);
    EXPECT_EQ(std::memcmp(&read, &identity, sizeof read), 0);
    FixedMatrix m = matrix(1.5, -2, 0.25, 4, -10, 20);
    // Put and then get must give back the same matrix bit for bit, including negative and
    // fractional entries.
    PutMatrixArray(doc.cos_doc(), dict, key, &m);
    GetMatrixArray(dict, key, &read);
    EXPECT_EQ(std::memcmp(&read, &m, sizeof read), 0);
    // These null-pointer calls carry no expectation; the test only needs them to return.
    GetMatrixArray(dict, key, nullptr);
    init_fixed_matrix(nullptr, 1, 2, 3, 4, 5, 6);
}

}  // namespace
}  // namespace morvane::pdf::standin
