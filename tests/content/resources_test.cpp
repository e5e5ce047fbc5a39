// Resources through the simulated pad: a resource written and read back in
// blocks, information, availability, delete, and the 32-bit sizes and
// bounded block lengths of what the pad answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>

#include "content/content_test_support.h"
#include "morvane/morvane-content.h"
#include "sim/sim_content.h"

namespace {

using morvane::content::testing::ContentFixture;
using morvane::sim::ContentLayer;
using morvane::sim::Direction;
using Bytes = std::vector<uint8_t>;

// Drives the resource reports 140 to 144 on the fixture's pad.
class Resources : public ContentFixture {
  protected:
    // Writes `data` as resource `number` in blocks of up to 1024 bytes, the
    // way a caller uses the block report.
    bool write_resource(uint8_t number, const Bytes &data) {
        // One block is reused for every pass. resource_size always holds the total size, and
        // resource_data is zeroed each pass so a short last block carries zeros after its valid
        // bytes.
        morvane_hid_feature_resource block;
        std::memset(&block, 0, sizeof block);
        block.resource_number = number;
        block.resource_type = MORVANE_RESOURCE_TYPE_GRAPHIC;
        block.resource_size = static_cast<uint32_t>(data.size());
        for (size_t offset = 0; offset < data.size(); offset += 1024) {
            // For 1025 bytes this gives a block of 1024 at offset 0 and a block of 1 at offset
            // 1024.
            const size_t count = std::min<size_t>(1024, data.size() - offset);
            std::memset(block.resource_data, 0, sizeof block.resource_data);
            std::copy_n(data.begin() + static_cast<long>(offset), count, block.resource_data);
            block.bytes_valid = static_cast<uint16_t>(count);
            // The first failed block ends the write, so later blocks are never sent.
            if (morvane_set_resource(device, block) != MORVANE_CODE_SUCCESS)
                return false;
        }
        return true;
    }

    // Reads the indexed resource back block by block.
    Bytes read_resource() {
        // Reads continue while a block comes back as report 142; a failed read leaves report_id 0
        // and ends the loop. It stops once the bytes gathered reach resource_size: for 1025 that
        // is 1024 plus 1, two reads.
        Bytes data;
        morvane_hid_feature_resource block = morvane_get_resource(device);
        while (block.report_id == 142) {
            data.insert(data.end(), block.resource_data, block.resource_data + block.bytes_valid);
            if (data.size() >= block.resource_size)
                break;
            morvane_get_resource_ref(device, &block);
        }
        return data;
    }
};

// i * 7 + 3 wraps modulo 256, so neighbouring bytes differ and an offset error in the blocks shows
// up.
Bytes pattern(size_t size) {
    Bytes data(size);
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
    return data;
}

// The second block is 1045 bytes: a 21-byte header and 1024 data bytes. Bytes 5 to 8 hold the size
// in little-endian order (0x0401 = 1025), bytes 19 and 20 hold bytes_valid = 1, and byte 21 holds
// data[1024].
TEST_F(Resources, ResourceOf1025BytesGoesAndComesBackInTwoBlocks) {
    const Bytes data = pattern(1025);
    ASSERT_TRUE(write_resource(5, data));
    ASSERT_EQ(pad->count(Direction::Set, 142), 2u);
    const Bytes second = last_set(142);
    ASSERT_EQ(second.size(), 1045u);
    EXPECT_EQ(second[1], 5);
    EXPECT_EQ(second[2], 1);
    EXPECT_EQ(Bytes(second.begin() + 5, second.begin() + 9), (Bytes{0x01, 0x04, 0, 0}));
    EXPECT_EQ(Bytes(second.begin() + 19, second.begin() + 22), (Bytes{1, 0, data[1024]}));
    ASSERT_TRUE(morvane::sim::resource(*pad, ContentLayer::Working, 5).has_value());
    EXPECT_EQ(morvane::sim::resource(*pad, ContentLayer::Working, 5)->data, data);

    // After the write: set and get the index (140), read the information (141), then the two
    // blocks (142).
    pad->clear_log();
    ASSERT_EQ(morvane_set_resource_idx(device, 5), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(morvane_get_resource_idx(device), 5);
    const morvane_hid_feature_resource_info info = morvane_get_resource_info(device);
    EXPECT_EQ(info.report_id, 141);
    EXPECT_EQ(info.resource_number, 5);
    EXPECT_EQ(info.resource_type, MORVANE_RESOURCE_TYPE_GRAPHIC);
    EXPECT_EQ(info.resource_size, 1025u);
    // The checksum reported must equal the simulator's checksum of the same bytes.
    EXPECT_EQ(info.resource_crc, morvane::sim::resource_checksum(data));
    EXPECT_EQ(read_resource(), data);
    EXPECT_EQ(compact(), "s140 g140 g141 g142 g142");
}

// The region and screen interlocks are held for one poll, so the single-block write of 10 bytes
// polls twice. With the screen interlock held for good, both the write and the delete fail before
// sending, which leaves one 142 and no 143.
TEST_F(Resources, WritesWaitForRegionAndScreen) {
    pad->script_interlock(morvane::sim::kRegion | morvane::sim::kScreen, 1);
    ASSERT_TRUE(write_resource(2, pattern(10)));
    EXPECT_EQ(pad->count(Direction::Get, 13), 2u);
    pad->script_interlock(morvane::sim::kScreen, -1);
    EXPECT_FALSE(write_resource(2, pattern(10)));
    EXPECT_EQ(morvane_delete_resource(device, 2), MORVANE_CODE_ERROR);
    EXPECT_EQ(pad->count(Direction::Set, 142), 1u);
    EXPECT_EQ(pad->count(Direction::Set, 143), 0u);
}

// The delete sends report 143 with the number as its only payload byte, and the simulator then no
// longer holds that resource.
TEST_F(Resources, DeleteSendsTheNumber) {
    ASSERT_TRUE(write_resource(2, pattern(10)));
    ASSERT_EQ(morvane_delete_resource(device, 2), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(last_set(143), (Bytes{143, 2}));
    EXPECT_FALSE(morvane::sim::resource(*pad, ContentLayer::Working, 2).has_value());
}

// Bytes 2 to 5 of the answer, 00 10 00 00, read little-endian as 0x1000 = 4096. Writing 1025 bytes
// then leaves 3071 bytes and one slot fewer.
TEST_F(Resources, AvailabilityOf00100000Reads4096) {
    const morvane_hid_feature_resource_availability fresh =
        morvane_get_resource_availability(device);
    const Bytes answered = pad->last(Direction::Get, 144)->bytes;
    EXPECT_EQ(Bytes(answered.begin() + 2, answered.begin() + 6), (Bytes{0x00, 0x10, 0x00, 0x00}));
    EXPECT_EQ(fresh.report_id, 144);
    EXPECT_EQ(fresh.space_available, 4096u);
    EXPECT_EQ(fresh.number_available, morvane::sim::kContentResourceCount);

    ASSERT_TRUE(write_resource(1, pattern(1025)));
    morvane_hid_feature_resource_availability after;
    morvane_get_resource_availability_ref(device, &after);
    EXPECT_EQ(after.space_available, 4096u - 1025u);
    EXPECT_EQ(after.number_available, morvane::sim::kContentResourceCount - 1);
}

// A pad answering its own bytes for one report.
void answer(morvane::sim::SimPad &pad, uint8_t id, Bytes report) {
    // Replaces the pad's get handler for the report with one that copies the fixed bytes to the
    // start of the buffer; the set handler is null.
    pad.install(
        id, morvane::sim::ReportHandler{[report](morvane::sim::SimPad &, std::span<uint8_t> bytes) {
                                            std::copy(report.begin(), report.end(), bytes.begin());
                                            return true;
                                        },
                                        nullptr});
}

// Space is set to all 0xFF bytes and must come back as the largest unsigned 32-bit value. Bytes 6
// to 17 each carry a distinct value, 0xF0 + i, so every reserved member must map to its own byte
// in order.
TEST_F(Resources, EachReservedAvailabilityByteHasAMemberOfItsOwn) {
    Bytes report(18, 0);
    report[0] = 144;
    report[1] = 3;
    report[2] = 0xFF, report[3] = 0xFF, report[4] = 0xFF, report[5] = 0xFF;
    for (uint8_t i = 0; i < 12; ++i) report[6 + i] = static_cast<uint8_t>(0xF0 + i);
    answer(*pad, 144, report);
    const morvane_hid_feature_resource_availability info =
        morvane_get_resource_availability(device);
    EXPECT_EQ(info.space_available, 0xFFFFFFFFu);
    const uint32_t reserved[] = {info.reserved_1,  info.reserved_2,  info.reserved_3,
                                 info.reserved_4,  info.reserved_5,  info.reserved_6,
                                 info.reserved_7,  info.reserved_8,  info.reserved_9,
                                 info.reserved_10, info.reserved_11, info.reserved_12};
    for (uint8_t i = 0; i < 12; ++i) EXPECT_EQ(reserved[i], 0xF0u + i);
}

TEST_F(Resources, SizesAndChecksumsAreUnsigned32BitValues) {
    Bytes info(20, 0);
    info[0] = 141;
    info[1] = 4;
    // The size bytes 4 to 7 are 01 00 00 80. Their high bit is set, so sign extension of the value
    // would show.
    info[4] = 0x01, info[7] = 0x80;                                    // size 0x80000001
    info[8] = 0xFF, info[9] = 0xFF, info[10] = 0xFF, info[11] = 0xFF;  // crc
    answer(*pad, 141, info);
    const morvane_hid_feature_resource_info decoded = morvane_get_resource_info(device);
    EXPECT_EQ(decoded.resource_size, 0x80000001u);
    EXPECT_EQ(decoded.resource_crc, 0xFFFFFFFFu);

    Bytes block(1045, 0);
    block[0] = 142;
    // In the block report the size sits at bytes 5 to 8 and the checksum at bytes 9 to 12.
    // bytes_valid at bytes 19 and 20 reads 0xFFFF and must be cut to 1024, and the data runs from
    // byte 21 to byte 1044.
    block[5] = 0x01, block[8] = 0x80;
    block[9] = 0xFE, block[10] = 0xFF, block[11] = 0xFF, block[12] = 0xFF;
    block[19] = 0xFF, block[20] = 0xFF;  // more than a block holds
    block[21] = 0x5A, block[1044] = 0xA5;
    answer(*pad, 142, block);
    const morvane_hid_feature_resource resource = morvane_get_resource(device);
    EXPECT_EQ(resource.resource_size, 0x80000001u);
    EXPECT_EQ(resource.resource_crc, 0xFFFFFFFEu);
    EXPECT_EQ(resource.bytes_valid, 1024);
    EXPECT_EQ(resource.resource_data[0], 0x5A);
    EXPECT_EQ(resource.resource_data[1023], 0xA5);
}

// Each report's first get fails. The by-value reads return zeroed records, the ref read overwrites
// the 0xCD filler with zeros, and the index read returns -1.
TEST_F(Resources, FailedReadsLeaveZeroRecords) {
    pad->fail_nth_get(141, 1);
    pad->fail_nth_get(142, 1);
    pad->fail_nth_get(144, 1);
    pad->fail_nth_get(140, 1);
    EXPECT_EQ(morvane_get_resource_info(device).report_id, 0);
    morvane_hid_feature_resource block;
    std::memset(&block, 0xCD, sizeof block);
    morvane_get_resource_ref(device, &block);
    EXPECT_EQ(block.report_id, 0);
    EXPECT_EQ(block.bytes_valid, 0);
    EXPECT_EQ(morvane_get_resource_availability(device).report_id, 0);
    EXPECT_EQ(morvane_get_resource_idx(device), -1);
}

}  // namespace
