// The ordavis and brisquel presets on the simulated pad: the report
// sequences (status polls left out) for pads that qualify or not, with and
// without display, commit and changeable card reader, the bytes they write,
// and the first failure a preset reports after running every step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/content_test_support.h"
#include "morvane/morvane-content.h"
#include "morvane/morvane-presets.h"
#include "sim/sim_content.h"

namespace {

using morvane::content::testing::ContentFixture;
using morvane::sim::ContentLayer;
using morvane::sim::Direction;
using morvane::sim::SimPad;
using Bytes = std::vector<uint8_t>;

using Preset = morvane_error_code (*)(morvane_device *, uint8_t);

// Capabilities bytes (report 11).
constexpr size_t kCoordinateModes = 3, kDisplayId = 5, kMagReader = 41, kScreens = 45;

// Changes one byte of the stored report 11, so the preset's own read of it sees the new value.
void set_capability(SimPad &pad, size_t offset, uint8_t value) {
    Bytes capabilities = pad.stored(11);
    capabilities[offset] = value;
    pad.store(11, capabilities);
}

// Sequences as compact() writes them, g for a read and s for a write, each followed by the report
// id. Every pad that qualifies gets kStart, then one or two screen steps, then tail.
const std::string kStart = "g11 s172 s171 g171 s171 s172 s160";
const std::string kTwoScreens = " g162 g162 s162 s162";
const std::string kOneScreen = " g162 s162";

// Builds the closing steps: commit adds s172, a changeable card reader adds the g92 s92 pair, and
// tail(true, true) gives " s10 g91 s172 s91 s171 g92 s92 s10".
std::string tail(bool commit, bool card) {
    return std::string(" s10 g91") + (commit ? " s172" : "") + " s91 s171" +
           (card ? " g92 s92" : "") + " s10";
}

// One parameterized case: the preset, its commit argument, a change to the pad made before the
// run, and the full sequence it must send.
struct PresetCase {
    const char *name;
    Preset preset;
    uint8_t commit;
    void (*setup)(SimPad &pad);
    std::string sequence;
};

void nothing(SimPad &) {}

// Coordinate mode 1 alone, mode 2 alone, or no screens stop the preset after the read of report
// 11, while modes 4 and 8 qualify. A display id of 0 leaves one screen step. Of the card reader
// values tried, 128 and 131 add the g92 s92 pair and 1 does not.
const PresetCase kCases[] = {
    {"ordavis", morvane_set_ordavis_mode, 0, nothing, kStart + kTwoScreens + tail(false, false)},
    {"ordavis_commit", morvane_set_ordavis_mode, 1, nothing,
     kStart + kTwoScreens + tail(true, false)},
    {"brisquel", morvane_set_brisquel_mode, 0, nothing, kStart + kTwoScreens + tail(false, false)},
    {"brisquel_commit", morvane_set_brisquel_mode, 1, nothing,
     kStart + kTwoScreens + tail(true, false)},
    {"coordinate_mode_1_only", morvane_set_ordavis_mode, 1,
     [](SimPad &p) { set_capability(p, kCoordinateModes, 1); }, "g11"},
    {"coordinate_mode_2_only", morvane_set_brisquel_mode, 1,
     [](SimPad &p) { set_capability(p, kCoordinateModes, 2); }, "g11"},
    {"coordinate_mode_4", morvane_set_ordavis_mode, 0,
     [](SimPad &p) { set_capability(p, kCoordinateModes, 4); },
     kStart + kTwoScreens + tail(false, false)},
    {"coordinate_mode_8", morvane_set_ordavis_mode, 0,
     [](SimPad &p) { set_capability(p, kCoordinateModes, 8); },
     kStart + kTwoScreens + tail(false, false)},
    {"no_screens", morvane_set_brisquel_mode, 1, [](SimPad &p) { set_capability(p, kScreens, 0); },
     "g11"},
    {"display_id_0", morvane_set_ordavis_mode, 0,
     [](SimPad &p) { set_capability(p, kDisplayId, 0); }, kStart + kOneScreen + tail(false, false)},
    {"display_id_0_commit", morvane_set_brisquel_mode, 1,
     [](SimPad &p) { set_capability(p, kDisplayId, 0); }, kStart + kOneScreen + tail(true, false)},
    {"card_reader_131", morvane_set_brisquel_mode, 0,
     [](SimPad &p) { set_capability(p, kMagReader, 131); },
     kStart + kTwoScreens + tail(false, true)},
    {"card_reader_128_commit", morvane_set_ordavis_mode, 1,
     [](SimPad &p) { set_capability(p, kMagReader, 128); },
     kStart + kTwoScreens + tail(true, true)},
    {"card_reader_1", morvane_set_brisquel_mode, 1,
     [](SimPad &p) { set_capability(p, kMagReader, 1); }, kStart + kTwoScreens + tail(true, false)},
    // Every wait goes through; the restore takes the legacy path (nothing
    // differs from the defaults, so nothing is written).
    {"failed_status_read", morvane_set_ordavis_mode, 0,
     [](SimPad &p) { p.fail_status_reads(true); },
     "g11 s172 s171 g171 s171 g111 g110 s160" + kTwoScreens + tail(false, false)},
};

class PresetSequence : public ContentFixture, public ::testing::WithParamInterface<PresetCase> {};

// The setup runs after load_table, and the log is cleared after the setup, so compact() shows only
// the preset's own reports; the last error is printed if the preset fails.
TEST_P(PresetSequence, SendsTheStepsInOrderAndSucceeds) {
    load_table();
    GetParam().setup(*pad);
    pad->clear_log();
    EXPECT_EQ(GetParam().preset(device, GetParam().commit), MORVANE_CODE_SUCCESS) << last_error();
    EXPECT_EQ(compact(), GetParam().sequence);
}

INSTANTIATE_TEST_SUITE_P(Presets, PresetSequence, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Every byte of every report of a given id the preset sent, in order.
std::vector<Bytes> sets_of(const SimPad &pad, uint8_t id) {
    std::vector<Bytes> all;
    for (const auto &entry : pad.log())
        if (entry.direction == Direction::Set && entry.id == id)
            all.push_back(entry.bytes);
    return all;
}

class Presets : public ContentFixture {};

// With commit, report 172 goes out three times, the last time with 1.
TEST_F(Presets, OrdavisWithCommitWritesItsConstantsAndSavesThem) {
    load_table();
    ASSERT_EQ(morvane_set_ordavis_mode(device, 1), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(sets_of(*pad, 172), (std::vector<Bytes>{{172, 90}, {172, 0}, {172, 1}}));
    EXPECT_EQ(sets_of(*pad, 171), (std::vector<Bytes>{{171, 1}, {171, 1}, {171, 1}}));
    EXPECT_EQ(sets_of(*pad, 10), (std::vector<Bytes>{{10, 0}, {10, 2}}));
    EXPECT_EQ(sets_of(*pad, 160), (std::vector<Bytes>{{160, 1}}));

    const std::vector<Bytes> screens = sets_of(*pad, 162);
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0][1], 1);
    EXPECT_EQ(screens[0][17], 3);  // the splash time-out stays
    EXPECT_EQ(screens[0][18], 2);
    EXPECT_EQ(screens[1][1], 2);
    EXPECT_EQ(screens[1][17], 0);
    EXPECT_EQ(screens[1][18], 2);
    EXPECT_EQ(screens[1][19], 4);  // region 3 was there; region 4 joins
    EXPECT_EQ(Bytes(screens[1].begin() + 20, screens[1].begin() + 25), (Bytes{1, 2, 3, 4, 0}));
    EXPECT_EQ(Bytes(screens[1].begin() + 50, screens[1].begin() + 55), (Bytes{1, 1, 2, 2, 0}));
    // With commit, the saved layer of screen 2 matches what was sent.
    EXPECT_EQ(morvane::sim::screen_report(*pad, ContentLayer::Saved, 2), screens[1]);

    // The output configuration is written whole, and no report 92 goes out with the default
    // capabilities.
    EXPECT_EQ(last_set(91), (Bytes{91, 0x02, 0x00, 0x00, 0x40, 0, 3, 0, 0, 1}));
    EXPECT_EQ(pad->count(Direction::Set, 92), 0u);
}

TEST_F(Presets, BrisquelWithoutCommitLeavesTheScreensPendingAndSavesNothing) {
    load_table();
    set_capability(*pad, kMagReader, 131);
    Bytes output = pad->stored(91);
    // Bytes 5 and 7 are changed first, so the check below shows the preset writes 0 over both.
    output[5] = 2, output[7] = 30;  // to be replaced
    pad->store(91, output);
    ASSERT_EQ(morvane_set_brisquel_mode(device, 0), MORVANE_CODE_SUCCESS);
    // Without commit, report 172 goes out only twice.
    EXPECT_EQ(sets_of(*pad, 172), (std::vector<Bytes>{{172, 90}, {172, 0}}));
    const std::vector<Bytes> screens = sets_of(*pad, 162);
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0][18], 3);
    EXPECT_EQ(screens[1][17], 15);
    EXPECT_EQ(screens[1][18], 3);
    EXPECT_EQ(Bytes(screens[1].begin() + 50, screens[1].begin() + 54), (Bytes{1, 1, 3, 3}));
    // The working layer holds the sent screen 2, while the saved layer keeps 0 at byte 17, so
    // nothing was saved.
    EXPECT_EQ(morvane::sim::screen_report(*pad, ContentLayer::Working, 2), screens[1]);
    EXPECT_EQ(morvane::sim::screen_report(*pad, ContentLayer::Saved, 2)[17], 0);
    EXPECT_EQ(last_set(91), (Bytes{91, 0x00, 0x00, 0x01, 0x40, 0, 3, 0, 0, 0}));
    // The expected peripheral report: 17 bytes, holding the id, 12 in byte 1, and zeros after.
    Bytes peripheral(17, 0);
    peripheral[0] = 92;
    peripheral[1] = 12;
    EXPECT_EQ(last_set(92), peripheral);
}

TEST_F(Presets, CommitMarksThePeripheralConfigurationAsDefault) {
    load_table();
    set_capability(*pad, kMagReader, 131);
    ASSERT_EQ(morvane_set_ordavis_mode(device, 1), MORVANE_CODE_SUCCESS);
    const Bytes peripheral = last_set(92);
    // With commit, byte 1 is 1 instead of 12 and byte 16 is 1 instead of 0.
    EXPECT_EQ(peripheral[1], 1);
    EXPECT_EQ(peripheral[16], 1);
}

TEST_F(Presets, PadWithoutDisplayGetsOnlyTheTimeOutOfItsFirstScreen) {
    load_table();
    set_capability(*pad, kDisplayId, 0);
    ASSERT_EQ(morvane_set_brisquel_mode(device, 0), MORVANE_CODE_SUCCESS);
    // Only screen 1 goes out: the factory screen with byte 17 set to 15 and every other byte
    // untouched.
    const Bytes screen = last_set(162);
    Bytes expected = morvane::sim::screen_report(*pad, ContentLayer::Factory, 1);
    expected[17] = 15;
    EXPECT_EQ(screen, expected);
}

TEST_F(Presets, PadThatDoesNotQualifyIsLeftUntouched) {
    std::shared_ptr<SimPad> legacy_pad;
    morvane_device *legacy = attach_pad(morvane::sim::Profile::legacy(), true, &legacy_pad);
    ASSERT_NE(legacy, nullptr);
    // A pad that does not qualify still gets a successful return after its capabilities read.
    EXPECT_EQ(morvane_set_ordavis_mode(legacy, 1), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(compact_log(legacy_pad->log()), "g11");
}

TEST_F(Presets, FailedCapabilitiesReadFailsWithoutTouchingThePad) {
    // A failed first read of report 11 ends the preset with that failure's text, and nothing more
    // is sent.
    pad->fail_nth_get(11, 1);
    EXPECT_EQ(morvane_set_ordavis_mode(device, 1), MORVANE_CODE_ERROR);
    EXPECT_EQ(compact(), "g11");
    EXPECT_EQ(last_error(), "Injected failure of report 11");
}

TEST_F(Presets, EveryStepRunsAndTheFirstFailureIsReported) {
    load_table();
    pad->clear_log();
    pad->fail_nth_set(172, 1);  // the factory reset
    pad->fail_nth_set(10, 2);   // the pen mode at the end
    // Both failures happen, yet the full sequence goes out and the error names the first one.
    EXPECT_EQ(morvane_set_ordavis_mode(device, 0), MORVANE_CODE_ERROR);
    EXPECT_EQ(compact(), kStart + kTwoScreens + tail(false, false));
    EXPECT_EQ(last_error(), "Injected failure of report 172");
}

// A read to make fail, the sequence then expected, and the error text reported.
struct ReadFailure {
    const char *name;
    void (*inject)(SimPad &pad);
    std::string sequence;
    const char *text;
};

// Compared with tail(true, true), a failed read of 91 drops s91, a failed read of 92 drops s92,
// and a failed second read of 162 drops the second screen's write, while every other step still
// runs.
const ReadFailure kReadFailures[] = {
    {"output_configuration", [](SimPad &p) { p.fail_nth_get(91, 1); },
     kStart + kTwoScreens + " s10 g91 s172 s171 g92 s92 s10", "Injected failure of report 91"},
    {"peripheral_configuration", [](SimPad &p) { p.fail_nth_get(92, 1); },
     kStart + kTwoScreens + " s10 g91 s172 s91 s171 g92 s10", "Injected failure of report 92"},
    {"signature_screen", [](SimPad &p) { p.fail_nth_get(162, 2); },
     kStart + " g162 g162 s162" + tail(true, true), "Injected failure of report 162"},
};

class PresetReadFailure : public ContentFixture,
                          public ::testing::WithParamInterface<ReadFailure> {};

// A record whose read failed is never written back.
TEST_P(PresetReadFailure, RecordIsNotWrittenBack) {
    load_table();
    // The card reader value 131 puts the g92 s92 pair into the sequence, so the peripheral read
    // has a step that can fail.
    set_capability(*pad, kMagReader, 131);
    pad->clear_log();
    GetParam().inject(*pad);
    const morvane_error_code result = morvane_set_ordavis_mode(device, 1);
    EXPECT_EQ(compact(), GetParam().sequence);
    EXPECT_EQ(result, MORVANE_CODE_ERROR);
    EXPECT_EQ(last_error(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Presets, PresetReadFailure, ::testing::ValuesIn(kReadFailures),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Presets, SignatureScreenThatCannotTakeMoreRegionsIsNotSent) {
    load_table();
    // Screen 2 in the factory layer gets 30 regions, ids 10 to 39 from byte 20 on, so regions 3
    // and 4 find no room.
    Bytes signature = morvane::sim::screen_report(*pad, ContentLayer::Factory, 2);
    signature[19] = 30;
    for (uint8_t i = 0; i < 30; ++i) signature[20 + i] = static_cast<uint8_t>(10 + i);
    morvane::sim::put_screen(*pad, ContentLayer::Factory, signature);
    pad->clear_log();
    EXPECT_EQ(morvane_set_ordavis_mode(device, 0), MORVANE_CODE_ERROR);
    EXPECT_EQ(last_error(), "Screen already holds 30 regions, unable to add region 3.");
    // Region 3 cannot join; region 4 neither; the screen still goes out
    // with its 30 regions and new time-out.
    const Bytes sent = last_set(162);
    EXPECT_EQ(sent[1], 2);
    EXPECT_EQ(sent[19], 30);
}

}  // namespace
