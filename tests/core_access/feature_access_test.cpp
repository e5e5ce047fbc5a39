// The raw report wrappers and the shared get, _ref and set forms, over the
// simulated pad.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/feature_access.h"
#include "reports/report_family.h"
#include "support/sim_fixture.h"

namespace morvane::sim {
namespace {

using report::Field;
using report::Layout;
using report::le16_at;
using report::Print;
using report::u8_at;

// A record shaped like the coordinate range (report 23, 9 bytes).
struct Range {
    // report_id is left out of the field table. The getter fills it from byte 0 of the wire
    // report.
    uint8_t report_id;
    uint16_t x_min, x_max, y_min, y_max;
};
constexpr Field kRangeFields[] = {
    {"x_min", MORVANE_MEMBER(Range, x_min), le16_at(1), Print::HU},
    {"x_max", MORVANE_MEMBER(Range, x_max), le16_at(3), Print::HU},
    {"y_min", MORVANE_MEMBER(Range, y_min), le16_at(5), Print::HU},
    {"y_max", MORVANE_MEMBER(Range, y_max), le16_at(7), Print::HU},
};
// Report 23 is 9 bytes: the id plus four 16-bit values. The 10 is the width the printer pads
// labels to.
constexpr Layout kRangeLayout = {23, 9, "range structure:", 10, kRangeFields};

// A writable record of report 20 (4 bytes).
struct Setting {
    uint8_t report_id;
    uint16_t value;
    uint8_t level;
};
constexpr Field kSettingFields[] = {
    {"value", MORVANE_MEMBER(Setting, value), le16_at(1), Print::HU},
    {"level", MORVANE_MEMBER(Setting, level), u8_at(3), Print::HHU},
};
// Four bytes: the id, a 16-bit value at byte 1, and a byte at byte 3.
constexpr Layout kSettingLayout = {20, 4, "setting structure:", 10, kSettingFields};

template <class Record>
bool all_zero(const Record &record) {
    // Looks at raw bytes, padding included, so any leftover byte shows up.
    const auto *bytes = reinterpret_cast<const uint8_t *>(&record);
    for (size_t i = 0; i < sizeof record; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

class FeatureAccessTest : public SimFixture {};

TEST_F(FeatureAccessTest, WrappersRefuseANullDevice) {
    // Byte 0 carries report id 22. The rest is zero.
    uint8_t buffer[9] = {22};
    EXPECT_EQ(morvane_hid_get_feature_report(nullptr, buffer, sizeof buffer), MORVANE_CODE_ERROR);
    EXPECT_STREQ(morvane_get_last_error(), "Device doesn't appear to be open.");
    EXPECT_EQ(morvane_hid_set_feature_report(nullptr, buffer, sizeof buffer), MORVANE_CODE_ERROR);
    EXPECT_EQ(morvane_hid_set_output_report(nullptr, buffer, sizeof buffer), MORVANE_CODE_ERROR);
}

TEST_F(FeatureAccessTest, WrappersSendNothingToAClosedDevice) {
    // With the device marked closed, each wrapper must fail before the pad sees any request, which
    // is why the pad's log stays empty.
    device->open = 0;
    uint8_t buffer[9] = {22};
    EXPECT_EQ(morvane_hid_get_feature_report(device, buffer, sizeof buffer), MORVANE_CODE_ERROR);
    EXPECT_EQ(morvane_hid_set_feature_report(device, buffer, sizeof buffer), MORVANE_CODE_ERROR);
    EXPECT_EQ(morvane_hid_set_output_report(device, buffer, sizeof buffer), MORVANE_CODE_ERROR);
    EXPECT_STREQ(morvane_get_last_error(), "Device doesn't appear to be open.");
    EXPECT_TRUE(log.contains("Error reported: Device doesn't appear to be open."));
    EXPECT_TRUE(pad->log().empty());
}

TEST_F(FeatureAccessTest, WrappersLogEntryAndExit) {
    // Logging from FINEST upward captures the wrappers' entry and exit lines.
    log.start(MORVANE_DEBUG_LEVEL_FINEST);
    uint8_t buffer[9] = {22};
    ASSERT_EQ(morvane_hid_get_feature_report(device, buffer, sizeof buffer), MORVANE_CODE_SUCCESS);
    std::vector<std::string> own;
    for (const LogLine &line : log.lines())
        if (line.function == "morvane_hid_get_feature_report")
            own.push_back(line.message);
    EXPECT_EQ(own, (std::vector<std::string>{"==> Entering Function", "<== Leaving Function"}));
}

TEST_F(FeatureAccessTest, GetterDecodesAndTakesReportIdFromByteZero) {
    // Reads report 23 from the simulated pad and decodes it. The expected values are the pad's
    // default range.
    const Range range = report::get_record<Range>(device, kRangeLayout);
    EXPECT_EQ(range.report_id, 23);
    EXPECT_EQ(range.x_min, 0);
    EXPECT_EQ(range.x_max, 4799);
    EXPECT_EQ(range.y_max, 1279);
    EXPECT_EQ(pad->last(Direction::Get, 23)->length, 9u);
}

TEST_F(FeatureAccessTest, FailedReadGivesAnAllZeroRecordInBothForms) {
    // Fails only the next read of report 23. get_record must zero the record and log one warning
    // carrying the driver's text.
    pad->fail_nth_get(23, 1);
    const Range by_value = report::get_record<Range>(device, kRangeLayout);
    EXPECT_TRUE(all_zero(by_value));
    EXPECT_EQ(log.messages(MORVANE_DEBUG_LEVEL_WARNING),
              std::vector<std::string>{"Unable to get report: Injected failure of report 23"});

    log.clear();
    pad->fail_nth_get(23, 1);
    Range by_ref;
    // Prefilled with 0xAB so the _ref form must clear every byte itself.
    std::memset(&by_ref, 0xAB, sizeof by_ref);
    report::read_record_ref(device, kRangeLayout, &by_ref);
    EXPECT_TRUE(all_zero(by_ref));
    // The warning seen above comes from get_record; read_record_ref adds none of its own.
    EXPECT_TRUE(log.messages(MORVANE_DEBUG_LEVEL_WARNING).empty())
        << "the reader logs nothing extra";
}

TEST_F(FeatureAccessTest, SetterWritesItsOwnIdWhateverReportIdHolds) {
    // Whatever the caller puts in report_id, the setter sends the layout's id, 20.
    for (uint8_t given : {0, 20, 99, 255}) {
        const Setting setting = {given, 0x1234, 7};
        EXPECT_EQ(report::set_record(device, kSettingLayout, setting), MORVANE_CODE_SUCCESS);
        const auto sent = pad->last(Direction::Set, 20);
        ASSERT_TRUE(sent.has_value()) << int(given);
        // 0x1234 goes out low byte first at byte 1, then the level byte.
        EXPECT_EQ(sent->bytes, (std::vector<uint8_t>{20, 0x34, 0x12, 7})) << int(given);
    }
    // Four writes, one per pass, and nothing else in the sequence.
    EXPECT_EQ(pad->sequence().size(), 4u);
}

TEST_F(FeatureAccessTest, FailedWriteIsAnErrorWithTheDriversText) {
    pad->fail_nth_set(20, 1);
    EXPECT_EQ(report::set_record(device, kSettingLayout, Setting{20, 1, 1}), MORVANE_CODE_ERROR);
    EXPECT_STREQ(morvane_get_last_error(), "Injected failure of report 20");
}

TEST_F(FeatureAccessTest, ByteCommandSendsIdAndValue) {
    // A byte command is a 2-byte report: the id followed by the value.
    EXPECT_EQ(report::send_byte_command(device, 28, 3), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(pad->last(Direction::Set, 28)->bytes, (std::vector<uint8_t>{28, 3}));
}

}  // namespace
}  // namespace morvane::sim
