// PlugInMain, the handshake and the entry callbacks, through the real
// plug-in library loaded by the stand-in host.
#include <gtest/gtest.h>

#include "output_capture.h"
#include "standin_host.h"

namespace morvane::pdf::standin {
namespace {

class Handshake : public ::testing::Test {
  protected:
    void SetUp() override { host.load(MORVANE_PDF_PLUGIN_PATH); }
    Host host;
};

// Offers above 0x20000 are answered with 0x20000, and lower offers are answered as given. A
// handshake proc is returned every time, but the handshake itself only succeeds at 0x20000.
TEST_F(Handshake, AnswersTheOfferedVersionUpTo0x20000) {
    struct Case {
        std::uint32_t offered, answered;
        bool handshake;
    };
    const Case cases[] = {
        {0x30000, 0x20000, true}, {0x20000, 0x20000, true}, {0x10000, 0x10000, false}};
    for (const Case &c : cases) {
        std::uint32_t answered = 0;
        HandshakeProc hs = nullptr;
        void *data[2] = {nullptr, nullptr};
        ASSERT_TRUE(host.plugin_main(c.offered, &answered, &hs, data));
        EXPECT_EQ(answered, c.answered);
        ASSERT_NE(hs, nullptr);
        EXPECT_EQ(host.handshake(answered), c.handshake) << std::hex << c.offered;
    }
}

// A record version of 0x10000 or 0x30000 is refused before any table is asked for.
TEST_F(Handshake, RefusesAWrongRecordVersion) {
    EXPECT_FALSE(host.handshake(kHandshakeVersion, 0x10000));
    EXPECT_FALSE(host.handshake(kHandshakeVersion, 0x30000));
    EXPECT_TRUE(host.asks.empty());
}

// OutputCapture(2) catches everything written to stderr, which must stay empty on success.
// AcroSupport is asked for twice, at 0x60000 and then at 0x80000, before the other tables.
TEST_F(Handshake, FetchesEveryTableInOrderAndHandsBackItsAnswer) {
    OutputCapture err(2);
    ASSERT_TRUE(host.handshake());
    EXPECT_EQ(err.finish(), "");
    const std::vector<std::pair<std::string, std::uint32_t>> expected = {
        {"AcroSupport", 0x60000}, {"AcroSupport", 0x80000}, {"Core", 0x50000},
        {"Cos", 0x60000},         {"PDModel", 0x60000},     {"PDFEditWrite", 0x60000},
        {"PDFEditRead", 0x60000}, {"PDSysFont", 0x40000},   {"PagePDEContent", 0x60000},
        {"AcroView", 0x60000},    {"PDSWrite", 0x60000},    {"PDSRead", 0x60000},
        {"Win", 0x50000},         {"ASExtra", 0x60000}};
    ASSERT_EQ(host.asks.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(host.asks[i].table, expected[i].first) << i;
        EXPECT_EQ(host.asks[i].version, expected[i].second) << i;
    }
    EXPECT_NE(host.entry_record().answer_handshake, nullptr);
    // After the handshake only one callback is alive, the one stored as answer_handshake.
    EXPECT_EQ(host.live_callbacks(), 1u);
}

// The first AcroSupport ask at 0x60000 succeeds, but the later one at 0x80000 fails. That second
// ask is the one named in the error line, and no answer callback is handed back.
TEST_F(Handshake, FailsOnAnAcroSupportServedOnlyAt0x60000) {
    host.served["AcroSupport"] = 0x60000;
    OutputCapture err(2);
    EXPECT_FALSE(host.handshake());
    EXPECT_EQ(err.finish(), "failed on AcroSupport version 80000\n");
    EXPECT_EQ(host.entry_record().answer_handshake, nullptr);
}

// Every required table is removed in turn. The expected line gives its name and its version in hex
// without a 0x prefix.
TEST_F(Handshake, FailsOnEachMissingRequiredTable) {
    const std::vector<std::pair<std::string, std::string>> required = {
        {"Core", "50000"},           {"Cos", "60000"},         {"PDModel", "60000"},
        {"PDFEditWrite", "60000"},   {"PDFEditRead", "60000"}, {"PDSysFont", "40000"},
        {"PagePDEContent", "60000"}, {"AcroView", "60000"},    {"PDSWrite", "60000"},
        {"PDSRead", "60000"},        {"Win", "50000"},         {"ASExtra", "60000"},
        {"AcroSupport", "80000"}};
    for (const auto &[name, version] : required) {
        // The served map is copied and then restored after each case, so exactly one table is
        // missing at a time.
        auto served = host.served;
        host.served.erase(name);
        OutputCapture err(2);
        EXPECT_FALSE(host.handshake()) << name;
        EXPECT_EQ(err.finish(), "failed on " + name + " version " + version + "\n");
        host.served = served;
    }
}

// AnswerHandshake refuses version 0x30000. At the default version it names the extension and
// leaves five callbacks alive, and unload frees none of them. init sets registered and unload
// clears it.
TEST_F(Handshake, AnswerHandshakeNamesThePlugInAndHandsOverFourCallbacks) {
    ASSERT_TRUE(host.handshake());
    EXPECT_FALSE(host.answer_handshake(0x30000));
    ASSERT_TRUE(host.answer_handshake());
    HandshakeRecord &r = host.handshake_record();
    EXPECT_EQ(host.atom_text(r.extension_name), "MORVANE:Kestrune");
    EXPECT_EQ(host.live_callbacks(), 5u);  // the four and AnswerHandshake
    EXPECT_TRUE(host.export_tables());
    EXPECT_TRUE(host.import_tables());
    EXPECT_TRUE(host.init());
    EXPECT_NE(host.registered, nullptr);
    EXPECT_TRUE(host.unload());
    EXPECT_EQ(host.registered, nullptr);
    EXPECT_EQ(host.live_callbacks(), 5u);
}

// Removing Forms makes the import stop there, right after PubSecHFT and DigSigHFT are asked for.
// init then fails without registering anything or calling RegisterHandler on PubSec, and unload
// still succeeds.
TEST_F(Handshake, ImportFailsAtTheFirstMissingTableAndNothingIsRegistered) {
    host.served.erase("Forms");
    ASSERT_TRUE(host.handshake());
    ASSERT_TRUE(host.answer_handshake());
    EXPECT_FALSE(host.import_tables());
    ASSERT_GE(host.asks.size(), 3u);
    std::vector<std::string> last;
    for (std::size_t i = host.asks.size() - 3; i < host.asks.size(); ++i) {
        last.push_back(host.asks[i].table);
    }
    EXPECT_EQ(last, (std::vector<std::string>{"PubSecHFT", "DigSigHFT", "Forms"}));
    EXPECT_FALSE(host.init());
    EXPECT_EQ(host.registered, nullptr);
    EXPECT_EQ(host.calls_of(kPubSec, sel::pub_sec::kRegisterHandler), 0u);
    EXPECT_TRUE(host.unload());
}

// Unloading before init makes no host calls at all.
TEST_F(Handshake, UnloadWithoutInitDoesNothing) {
    ASSERT_TRUE(host.handshake());
    ASSERT_TRUE(host.answer_handshake());
    std::size_t calls = host.calls.size();
    EXPECT_TRUE(host.unload());
    EXPECT_EQ(host.calls.size(), calls);
}

// The raise happens only once: the handshake that hits it answers false instead of propagating the
// error, and the next handshake succeeds. AnswerHandshake reacts to the same error the same way.
TEST_F(Handshake, AHostErrorDuringTheHandshakeIsAFalseAnswer) {
    host.raise_on_next_call(kCore, sel::core::kMakeCallback);
    EXPECT_FALSE(host.handshake());
    ASSERT_TRUE(host.handshake());
    host.raise_on_next_call(kCore, sel::core::kMakeCallback);
    EXPECT_FALSE(host.answer_handshake());
}

}  // namespace
}  // namespace morvane::pdf::standin
