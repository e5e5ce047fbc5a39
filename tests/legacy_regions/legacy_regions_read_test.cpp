// Reading the legacy region tables (reports 110 and 111) from the
// simulated pad.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "region_test_support.h"
#include "sim/sim_legacy_regions.h"

namespace {

using morvane::sim::Direction;
using morvane::sim::RegionLayer;
using namespace morvane::regions::testing;

// Uses the fixture unchanged: a simulated pad with caption length 20 and three regions, opened
// with its table.
class LegacyRegionsRead : public LegacyRegionFixture {};

TEST_F(LegacyRegionsRead, ReadsTheDefaultTable) {
    morvane_device_region_info *table = morvane_get_regions(device);
    ASSERT_NE(table, nullptr);
    // The raw answer the pad gave to report 110, kept in the pad's log.
    const auto entry = pad->last(Direction::Get, 110);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->length, 148u);  // 1 + 3 x (20 + 29)
    // Byte 0 of the answer is the report ID, and each 49-byte record starts with its region
    // number. Slot n therefore starts at byte 1 + (n - 1) x 49: 1, 50 and 99.
    EXPECT_EQ(entry->bytes[1], 1);   // slot 1 at byte 1
    EXPECT_EQ(entry->bytes[50], 2);  // slot 2 at byte 50
    EXPECT_EQ(entry->bytes[99], 3);  // slot 3 at byte 99

    // In the pad's default table, slot 1 is a container, slot 2 the "OK" button and slot 3 the
    // "Cancel" button.
    const morvane_device_region_info &signing = table[0];
    EXPECT_EQ(signing.common.region_number, 1);
    EXPECT_EQ(signing.common.region_type, MORVANE_REGION_TYPE_CONTAINER);
    EXPECT_EQ(signing.common.accept_touch, 1);
    EXPECT_EQ(signing.common.visible, 1);
    EXPECT_EQ(signing.common.in_use, 1);
    EXPECT_EQ(signing.common.has_frame, 0);
    EXPECT_EQ(signing.common.x2, 239);
    EXPECT_EQ(signing.common.y2, 47);
    // Each colour byte is decoded separately: foreground alpha 0xFF with red 0, and background
    // blue 0xFF.
    EXPECT_EQ(signing.common.color_foreground.alpha, 0xFF);
    EXPECT_EQ(signing.common.color_foreground.red, 0);
    EXPECT_EQ(signing.common.color_background.blue, 0xFF);
    EXPECT_EQ(signing.container.ink_enable, 1);

    const morvane_device_region_info &ok = table[1];
    EXPECT_EQ(ok.common.region_type, MORVANE_REGION_TYPE_BUTTON);
    EXPECT_EQ(ok.common.has_frame, 1);
    EXPECT_EQ(ok.common.x1, 10);
    EXPECT_EQ(ok.common.x2, 90);
    EXPECT_EQ(ok.common.y1, 50);
    EXPECT_EQ(ok.common.y2, 63);
    EXPECT_EQ(ok.button.enable, 1);
    EXPECT_EQ(ok.button.highlight_on_select, 1);
    EXPECT_EQ(ok.button.clear_on_select, 0);
    EXPECT_STREQ(ok.button.caption, "OK");

    const morvane_device_region_info &cancel = table[2];
    EXPECT_EQ(cancel.common.region_number, 3);
    EXPECT_EQ(cancel.button.clear_on_select, 1);
    EXPECT_STREQ(cancel.button.caption, "Cancel");
    // Every table returned by the readers is released with morvane_free_regions.
    morvane_free_regions(table);
}

TEST_F(LegacyRegionsRead, DecodesEveryTypeFromThePad) {
    // record_bytes fills the common part, bytes 0 to 23. For a line, record bytes 24 and 25 decode
    // to parent and width.
    std::vector<uint8_t> line = record_bytes(1, MORVANE_REGION_TYPE_LINE);
    line[24] = 2, line[25] = 3;
    std::vector<uint8_t> text = record_bytes(3, MORVANE_REGION_TYPE_TEXT);
    // A text record's bytes 24 and 28 are not decoded into the button view: parent stays 0 and the
    // caption stays empty.
    text[24] = 0xEE, text[28] = 'T';
    // Only slots 1 and 3 of the working layer are replaced. Slot 2 still reads back as the default
    // button.
    morvane::sim::put_legacy_region(*pad, RegionLayer::Working, line);
    morvane::sim::put_legacy_region(*pad, RegionLayer::Working, text);

    morvane_device_region_info *table = morvane_get_regions(device);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0].common.region_type, MORVANE_REGION_TYPE_LINE);
    EXPECT_EQ(table[0].line.parent, 2);
    EXPECT_EQ(table[0].line.width, 3);
    EXPECT_EQ(table[1].common.region_type, MORVANE_REGION_TYPE_BUTTON);
    EXPECT_EQ(table[2].common.region_type, MORVANE_REGION_TYPE_TEXT);
    // The background alpha is record byte 23, the last of the eight colour bytes that record_bytes
    // writes.
    EXPECT_EQ(table[2].common.color_background.alpha, 0x24);
    EXPECT_EQ(table[2].button.parent, 0);
    EXPECT_STREQ(table[2].button.caption, "");
    morvane_free_regions(table);
}

TEST_F(LegacyRegionsRead, DefaultTableComesFromTheFactoryLayer) {
    // This change to the working layer must not show up, because the default reader uses report
    // 111.
    morvane::sim::put_legacy_region(*pad, RegionLayer::Working,
                                    record_bytes(2, MORVANE_REGION_TYPE_LINE));
    // The default reader sends report 111, whose answer has the same 148-byte size as 110. It
    // never touches report 110.
    morvane_device_region_info *factory = morvane_get_default_regions(device);
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(pad->last(Direction::Get, 111)->length, 148u);
    EXPECT_EQ(pad->count(Direction::Get, 110), 0u);
    EXPECT_STREQ(factory[1].button.caption, "OK");
    morvane_free_regions(factory);
}

TEST_F(LegacyRegionsRead, EqualBytesGiveEqualTables) {
    morvane_device_region_info *a = morvane_get_regions(device);
    morvane_device_region_info *b = morvane_get_default_regions(device);
    ASSERT_TRUE(a && b);
    // Both layers start with the same bytes, so decoding them must give equal records, compared
    // slot by slot.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(same(a[i], b[i])) << "slot " << i + 1;
    morvane_free_regions(a);
    morvane_free_regions(b);
}

TEST_F(LegacyRegionsRead, EachReadWaitsForTheRegionInterlockFirst) {
    morvane_free_regions(morvane_get_regions(device));
    morvane_free_regions(morvane_get_default_regions(device));
    // Each reader polls report 13 immediately before its own table report, one poll per read.
    const std::vector<std::pair<Direction, uint8_t>> expected = {
        {Direction::Get, 13}, {Direction::Get, 110}, {Direction::Get, 13}, {Direction::Get, 111}};
    EXPECT_EQ(pad->sequence(false), expected);
}

TEST_F(LegacyRegionsRead, InterlockTimeOutReadsNothing) {
    // The region interlock is held forever (-1), so both reads time out.
    pad->script_interlock(morvane::sim::kRegion, -1);
    EXPECT_EQ(morvane_get_regions(device), nullptr);
    EXPECT_EQ(morvane_get_default_regions(device), nullptr);
    EXPECT_EQ(pad->count(Direction::Get, 110), 0u);
    EXPECT_EQ(pad->count(Direction::Get, 111), 0u);
    // 200 polls for two reads means each read gives up after 100 status reads.
    EXPECT_EQ(pad->status_reads(), 200);
    EXPECT_EQ(
        std::string(morvane_get_last_error()).rfind("Problem waiting for firmware interlock", 0),
        0u);
}

TEST_F(LegacyRegionsRead, OtherInterlocksDoNotHoldTheRead) {
    // Holding only the screen and report-buffer bits must not block a region read.
    pad->script_interlock(morvane::sim::kScreen | morvane::sim::kReportBuffer, -1);
    morvane_device_region_info *table = morvane_get_regions(device);
    EXPECT_NE(table, nullptr);
    morvane_free_regions(table);
}

TEST_F(LegacyRegionsRead, FailedReadGivesNullAndOnlyTheDefaultReaderLogsIt) {
    // The first Get of 110 fails. The reader returns null and logs no warning.
    pad->fail_nth_get(110, 1);
    EXPECT_EQ(morvane_get_regions(device), nullptr);
    EXPECT_FALSE(log.contains("Unable to get report"));

    pad->fail_nth_get(111, 1);
    EXPECT_EQ(morvane_get_default_regions(device), nullptr);
    const std::vector<std::string> warnings = log.messages(MORVANE_DEBUG_LEVEL_WARNING);
    ASSERT_FALSE(warnings.empty());
    // The default reader's warning is the fixed prefix followed by the same text that
    // morvane_get_last_error returns.
    EXPECT_EQ(warnings.back(), std::string("Unable to get report: ") + morvane_get_last_error());
}

TEST_F(LegacyRegionsRead, RegionCountZeroGivesAnEmptyTable) {
    morvane::sim::Profile none = profile();
    none.path = "sim:none";
    // A pad with no regions answers report 110 with the ID byte only, and the reader still returns
    // a non-null empty table.
    none.region_count = 0;
    std::shared_ptr<morvane::sim::SimPad> bare;
    morvane_device *record = attach_pad(none, true, &bare);
    ASSERT_NE(record, nullptr);
    morvane_device_region_info *table = morvane_get_regions(record);
    EXPECT_NE(table, nullptr);
    EXPECT_EQ(bare->last(Direction::Get, 110)->length, 1u);
    morvane_free_regions(table);
}

TEST_F(LegacyRegionsRead, PadWithTheLargestRegionCountOpensAndReadsEveryRegion) {
    // 255 regions: the pad's own tables are built up to the last number.
    morvane::sim::Profile full = profile();
    full.path = "sim:full";
    // 255 is the largest count a uint8_t can hold. The last slot, index 254, must carry region
    // number 255.
    full.region_count = 255;
    std::shared_ptr<morvane::sim::SimPad> big;
    morvane_device *record = attach_pad(full, true, &big);
    ASSERT_NE(record, nullptr);
    morvane_device_region_info *table = morvane_get_regions(record);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[254].common.region_number, 255);
    morvane_free_regions(table);
}

TEST_F(LegacyRegionsRead, FreeAcceptsNull) {
    // Freeing null must simply return.
    morvane_free_regions(nullptr);
}

}  // namespace
