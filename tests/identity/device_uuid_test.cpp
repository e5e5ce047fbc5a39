// The device identifier: MD5 of the 2048 error-correction table bytes.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <vector>

#include "morvane/morvane-identity.h"
#include "sim/sim_identity.h"
#include "support/sim_fixture.h"

namespace {

using morvane::sim::Direction;

// EVP_Digest computes MD5 in one call. The EXPECT inside the helper checks that it wrote a full
// 16-byte digest.
std::array<uint8_t, 16> md5_of(const uint8_t *data, size_t length) {
    std::array<uint8_t, 16> digest{};
    unsigned int written = 0;
    EVP_Digest(data, length, digest.data(), &written, EVP_md5(), nullptr);
    EXPECT_EQ(written, 16u);
    return digest;
}

// Copying into a std::array lets the tests compare identifiers with == and print them on failure.
// The uuid pointer must point to at least 16 bytes.
std::array<uint8_t, 16> copy_of(const uint8_t *uuid) {
    std::array<uint8_t, 16> bytes{};
    std::memcpy(bytes.data(), uuid, bytes.size());
    return bytes;
}

class DeviceUuid : public morvane::sim::SimFixture {};

TEST_F(DeviceUuid, IsTheMd5OfTheTableData) {
    // The expected table comes from the simulator's data for this profile's path, so the
    // identifier is checked against MD5 computed independently here.
    const auto table = morvane::sim::known_error_correction_data(pad->profile().path);
    uint8_t *uuid = morvane_get_device_uuid(device);
    ASSERT_NE(uuid, nullptr);
    EXPECT_EQ(copy_of(uuid), md5_of(table.data(), table.size()));
    morvane_free_device_uuid(uuid);
}

TEST_F(DeviceUuid, ZeroTableGivesTheKnownDigest) {
    const std::vector<uint8_t> zeros(morvane::sim::kErrorCorrectionDataLength, 0);
    // Overwrites the pad's table, so the digest below is compared with a fixed constant rather
    // than with md5_of.
    morvane::sim::set_error_correction_data(*pad, zeros);
    uint8_t *uuid = morvane_get_device_uuid(device);
    ASSERT_NE(uuid, nullptr);
    // MD5 of 2048 zero bytes: the report id byte is not hashed.
    const std::array<uint8_t, 16> expected = {0xc9, 0x9a, 0x74, 0xc5, 0x55, 0x37, 0x1a, 0x43,
                                              0x3d, 0x12, 0x1f, 0x55, 0x1d, 0x6c, 0x63, 0x98};
    EXPECT_EQ(copy_of(uuid), expected);
    morvane_free_device_uuid(uuid);
}

// same keeps the fixture's profile and so the same table, while changing the path gives stranger a
// different table. Equal tables must give equal identifiers, and different tables different ones.
TEST_F(DeviceUuid, EqualTablesGiveEqualIdentifiersAndOthersDiffer) {
    morvane::sim::Profile same = profile();
    morvane::sim::Profile other = profile();
    other.path = "sim:other";
    std::shared_ptr<morvane::sim::SimPad> same_pad;
    morvane_device *twin = attach_pad(same, true, &same_pad);
    morvane_device *stranger = attach_pad(other, true);
    ASSERT_NE(twin, nullptr);
    ASSERT_NE(stranger, nullptr);

    uint8_t *a = morvane_get_device_uuid(device);
    uint8_t *b = morvane_get_device_uuid(twin);
    uint8_t *c = morvane_get_device_uuid(stranger);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(copy_of(a), copy_of(b));
    EXPECT_NE(copy_of(a), copy_of(c));
    morvane_free_device_uuid(a);
    morvane_free_device_uuid(b);
    morvane_free_device_uuid(c);
}

TEST_F(DeviceUuid, InterlockThatNeverClearsGivesNullWithoutReadingTheTable) {
    // The interlock never clears, so the library polls the status 100 times with a sleep after
    // each poll. It then gives up and returns null without ever sending a Get for report 26.
    pad->script_interlock(morvane::sim::kReportBuffer, -1);
    EXPECT_EQ(morvane_get_device_uuid(device), nullptr);
    EXPECT_EQ(pad->count(Direction::Get, 26), 0u);
    EXPECT_EQ(pad->status_reads(), 100);
    EXPECT_EQ(sleeps(), 100);
}

TEST_F(DeviceUuid, FailedTableReadGivesNull) {
    // Only the first Get of report 26 fails. The count of 1 shows the library returns null without
    // trying again.
    pad->fail_nth_get(26, 1);
    EXPECT_EQ(morvane_get_device_uuid(device), nullptr);
    EXPECT_EQ(pad->count(Direction::Get, 26), 1u);
}

TEST_F(DeviceUuid, FreeAcceptsNull) {
    morvane_free_device_uuid(nullptr);
}

}  // namespace
