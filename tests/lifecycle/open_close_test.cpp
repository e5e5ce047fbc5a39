// Opening and closing a simulated pad through the library.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "lifecycle/lifecycle_support.h"
#include "morvane/morvane-driver.h"
#include "morvane/morvane-fonts.h"

namespace {

using morvane::sim::Direction;
using morvane::sim::SleepCounter;
using morvane::testing::LifecycleFixture;

// One start-up poll sleep, in microseconds: 100000 µs is the 100 ms named in the comments.
constexpr unsigned kStartupPoll = 100000;

class OpenDevice : public LifecycleFixture {};

// The expected values are those of the default simulated profile, for example width 240, 3 regions
// and version report 22.
TEST_F(OpenDevice, AttachesEverythingInOrderAndJoinsTheOpenList) {
    ASSERT_EQ(open(device), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(device->open, 1);
    EXPECT_NE(device->input_callbacks, nullptr);
    EXPECT_EQ(device->display_info.report_id, 100);
    EXPECT_EQ(device->display_info.width, 240);
    EXPECT_EQ(device->display_info.region_count, 3);
    EXPECT_EQ(device->version_info.report_id, 22);
    EXPECT_EQ(device->version_info.firmware_version[2], 87);
    ASSERT_NE(device->regions, nullptr);
    EXPECT_EQ(device->regions[1].common.region_type, MORVANE_REGION_TYPE_BUTTON);
    ASSERT_NE(device->uuid, nullptr);
    EXPECT_EQ(device->font, &morvane_default);
    EXPECT_TRUE(in_open_devices(device));
    // The start-up wait reads the status first; then the attachments.
    EXPECT_EQ(pad->log().front().id, 13);
    using Step = std::pair<Direction, uint8_t>;
    // The attachment reads in their required order: display information (100), version (22),
    // region table (110) and identifier (26). Status report 13 is absent from this sequence, while
    // log().front() shows it came first.
    EXPECT_EQ(pad->sequence(), (std::vector<Step>{{Direction::Get, 100},
                                                  {Direction::Get, 22},
                                                  {Direction::Get, 110},
                                                  {Direction::Get, 26}}));
}

TEST_F(OpenDevice, KeepsAFontSetBeforeOpening) {
    int own_font = 0;
    // A font set before open must survive the open instead of being replaced by morvane_default.
    device->font = &own_font;
    ASSERT_EQ(open(device), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(device->font, &own_font);
    morvane_close_device(device);
    // Clears the pointer to the stack int before the test returns, so the record is not left
    // pointing at a dead local.
    device->font = nullptr;
}

// The start-up wait: one 100 ms sleep after every successful status read,
// at most a hundred reads, none after a failed one. Every sleep of an open
// is a start-up poll, and the status reads come before anything else.
struct StartupWait {
    const char *name;
    int busy_polls;         // status reads that still show the pad initialising
    bool first_read_fails;  // the first status read fails
    long sleeps;            // 100 ms sleeps of the open
    size_t status_reads;    // status reads before the display information
};

// Lets gtest print a case by its name.
void PrintTo(const StartupWait &c, std::ostream *os) {
    *os << c.name;
}

class OpenStartupWait : public LifecycleFixture,
                        public ::testing::WithParamInterface<StartupWait> {};

// Worked cases: a ready pad gives 1 read and 1 sleep. A failed first read gives 1 read and 0
// sleeps. Three busy reads then ready gives 4 reads and 4 sleeps. A pad that stays busy stops at
// 100 of each.
TEST_P(OpenStartupWait, SleepsOncePerSuccessfulStatusReadUpToAHundred) {
    const StartupWait &c = GetParam();
    if (c.busy_polls > 0)
        pad->script_initialising(c.busy_polls);
    if (c.first_read_fails)
        pad->fail_nth_get(13, 1);
    ASSERT_EQ(open(device), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(device->open, 1);
    // Three counts must agree: sleeps of exactly kStartupPoll, all sleeps, and total time. For
    // example, 4 sleeps give 400000 µs.
    EXPECT_EQ(SleepCounter::count_of(kStartupPoll), c.sleeps);
    EXPECT_EQ(sleeps(), c.sleeps);
    EXPECT_EQ(slept_us(), c.sleeps * kStartupPoll);
    const std::vector<morvane::sim::LogEntry> entries = pad->log();
    ASSERT_GT(entries.size(), c.status_reads);
    // Every status read comes before the first display information read (100).
    for (size_t i = 0; i < c.status_reads; ++i) ASSERT_EQ(entries[i].id, 13) << i;
    EXPECT_EQ(entries[c.status_reads].id, 100);
}

INSTANTIATE_TEST_SUITE_P(
    Pads, OpenStartupWait,
    ::testing::Values(StartupWait{"ReadyPadCostsExactlyOneSleep", 0, false, 1, 1},
                      StartupWait{"FailedFirstStatusReadGivesNoSleep", 0, true, 0, 1},
                      StartupWait{"InitialisingThreeTimesThenReady", 3, false, 4, 4},
                      StartupWait{"InitialisingForeverEndsAfterAHundredReads", 1000000, false, 100,
                                  100}),
    [](const ::testing::TestParamInfo<StartupWait> &info) { return info.param.name; });

TEST_F(OpenDevice, NullOrAlreadyOpenRecordsAreRefused) {
    EXPECT_EQ(morvane_open_device(nullptr), MORVANE_CODE_ERROR);
    EXPECT_STREQ(morvane_get_last_error(), "Parameter passed into morvane_open_device was null.");
    ASSERT_EQ(open(device), MORVANE_CODE_SUCCESS);
    pad->clear_log();
    // A second open is refused before any pad traffic, and the open record keeps its attachments.
    EXPECT_EQ(morvane_open_device(device), MORVANE_CODE_ERROR);
    EXPECT_STREQ(morvane_get_last_error(), "Device is already open.");
    EXPECT_TRUE(pad->log().empty());
    EXPECT_EQ(device->open, 1);
    EXPECT_NE(device->regions, nullptr);
}

// An unplugged pad: the driver's open fails and its text stays.
TEST_F(OpenDevice, ADriverRefusalLeavesTheRecordListed) {
    // The simulated driver's own error text becomes the last error.
    pad->unplug();
    EXPECT_EQ(open(device), MORVANE_CODE_ERROR);
    EXPECT_STREQ(morvane_get_last_error(), "Unable to open simulated device.");
    EXPECT_EQ(device->open, 0);
    EXPECT_EQ(device->input_callbacks, nullptr);
    EXPECT_FALSE(in_open_devices(device));
}

// A read that fails during the attachments fails the open as a whole.
struct AttachFailure {
    std::string name;
    uint8_t report;
    friend void PrintTo(const AttachFailure &failure, std::ostream *out) { *out << failure.name; }
};

class OpenFailure : public LifecycleFixture, public ::testing::WithParamInterface<AttachFailure> {};

// The legacy pad makes a chain of two. Only the first get of the chosen report fails on the first
// record, so the retry at the end succeeds.
TEST_P(OpenFailure, LeavesNothingAttachedAndTheRecordCanOpenAgain) {
    // A second pad makes a chain of two; the first record fails.
    morvane_device *other = attach_pad(morvane::sim::Profile::legacy(), false);
    morvane_device *head = nullptr;
    ASSERT_EQ(morvane_list_devices(&head), MORVANE_CODE_SUCCESS);
    ASSERT_EQ(morvane_count_device_list(head), 2u);
    morvane_device *failing = head;
    morvane_device *second = head->next;
    ASSERT_NE(morvane::sim::pad_of(failing), nullptr);
    morvane::sim::pad_of(failing)->fail_nth_get(GetParam().report, 1);

    EXPECT_EQ(morvane_open_device(failing), MORVANE_CODE_ERROR);
    // After a failed display information read the region count is zero, so the region table is
    // requested with length 1. The test expects that violation and accepts it.
    if (GetParam().report == 100) {
        // Every attachment is read even after a failure; without display
        // information the region table is asked for with no slots.
        allow_violations();
        EXPECT_EQ(
            pad->violations(),
            std::vector<std::string>{"get of report 110 with length 1, the pad's length is 148"});
    }
    EXPECT_EQ(failing->open, 0);
    EXPECT_EQ(failing->input_callbacks, nullptr);
    EXPECT_EQ(failing->regions, nullptr);
    EXPECT_EQ(failing->uuid, nullptr);
    EXPECT_FALSE(in_open_devices(failing));
    // A failed open must not unlink the record from its chain.
    EXPECT_EQ(failing->next, second);
    EXPECT_EQ(second->next, nullptr);
    EXPECT_EQ(morvane_count_device_list(head), 2u);
    EXPECT_STRNE(morvane_get_last_error(), "");

    EXPECT_EQ(morvane_open_device(failing), MORVANE_CODE_SUCCESS);
    EXPECT_TRUE(in_open_devices(failing));
    EXPECT_NE(failing->uuid, nullptr);
    morvane_free_device_list(head);  // closes the open record first
    EXPECT_EQ(morvane_get_open_devices()->first, nullptr);
    (void)other;
}

INSTANTIATE_TEST_SUITE_P(Reads, OpenFailure,
                         ::testing::Values(AttachFailure{"DisplayInformation", 100},
                                           AttachFailure{"Version", 22},
                                           AttachFailure{"RegionTable", 110},
                                           AttachFailure{"Identifier", 26}),
                         [](const auto &info) { return info.param.name; });

// The identifier is read last. Its failure text must reach the last error unchanged, and the
// default font assigned earlier stays set.
TEST_F(OpenFailure, AtTheIdentifierLeavesTheReadsText) {
    pad->fail_nth_get(26, 1);
    EXPECT_EQ(open(device), MORVANE_CODE_ERROR);
    EXPECT_STREQ(morvane_get_last_error(), pad->last_failure().c_str());
    EXPECT_EQ(device->font, &morvane_default);  // the font is not taken back
}

class CloseDevice : public LifecycleFixture {};

// Close frees the callbacks, regions and identifier but keeps the display and version information
// read at open.
TEST_F(CloseDevice, ReleasesTheAttachmentsAndLeavesTheOpenList) {
    ASSERT_EQ(open(device), MORVANE_CODE_SUCCESS);
    const morvane_hid_feature_display_info info = device->display_info;
    EXPECT_EQ(morvane_close_device(device), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(device->open, 0);
    EXPECT_EQ(device->input_callbacks, nullptr);
    EXPECT_EQ(device->regions, nullptr);
    EXPECT_EQ(device->uuid, nullptr);
    EXPECT_EQ(device->display_info.region_count, info.region_count);  // kept
    EXPECT_EQ(device->version_info.report_id, 22);
    EXPECT_EQ(device->font, &morvane_default);
    EXPECT_FALSE(in_open_devices(device));
}

TEST_F(CloseDevice, TwiceGivesAnErrorTheSecondTime) {
    ASSERT_EQ(open(device), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(morvane_close_device(device), MORVANE_CODE_SUCCESS);
    pad->clear_log();
    log.clear();
    log.start(MORVANE_DEBUG_LEVEL_FINEST);
    // The second close does no pad traffic and sends no close notice. Its only trace is one
    // warning carrying the error text.
    EXPECT_EQ(morvane_close_device(device), MORVANE_CODE_ERROR);
    EXPECT_STREQ(morvane_get_last_error(), "Device is already closed.");
    EXPECT_TRUE(pad->log().empty());
    EXPECT_EQ(entries_of("morvane_device_notify_close"), 0u);
    EXPECT_EQ(log.messages(MORVANE_DEBUG_LEVEL_WARNING),
              std::vector<std::string>{"Error reported: Device is already closed."});
}

TEST_F(CloseDevice, ANullRecordIsRefused) {
    EXPECT_EQ(morvane_close_device(nullptr), MORVANE_CODE_ERROR);
    EXPECT_STREQ(morvane_get_last_error(), "Parameter passed into morvane_close_device was null.");
}

// A closed record can be opened again and joins the open list exactly once.
TEST_F(CloseDevice, ACloseThenOpenAgainWorks) {
    ASSERT_EQ(open(device), MORVANE_CODE_SUCCESS);
    ASSERT_EQ(morvane_close_device(device), MORVANE_CODE_SUCCESS);
    ASSERT_EQ(morvane_open_device(device), MORVANE_CODE_SUCCESS);
    EXPECT_TRUE(in_open_devices(device));
    EXPECT_EQ(morvane_list_count(morvane_get_open_devices()), 1u);
}

}  // namespace
