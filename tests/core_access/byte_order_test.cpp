// Little-endian access of report buffers.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <ostream>

#include "base/byte_order.h"
#include "support/byte_helpers.h"

namespace morvane {
namespace {

// One two-byte wire value, low byte first, with the result get2 must give both read as a signed
// 16-bit number and stored into an unsigned 16-bit member.
struct Get2Case {
    uint8_t low, high;
    int16_t as_signed;
    uint16_t as_unsigned;
};

// gtest uses this to label each parameter by its two wire bytes in hex.
void PrintTo(const Get2Case &c, std::ostream *os) {
    *os << std::hex << "0x" << int(c.low) << " 0x" << int(c.high);
}

class Get2Test : public ::testing::TestWithParam<Get2Case> {};

TEST_P(Get2Test, ReadsLowByteFirst) {
    const Get2Case c = GetParam();
    // The 0xAA guard bytes around offset 1 check that get2 uses only the two bytes at the offset,
    // low byte at index 1.
    const uint8_t buffer[4] = {0xAA, c.low, c.high, 0xAA};
    EXPECT_EQ(get2(buffer, 1), c.as_signed);
    // Storing the same result into a uint16_t checks the unsigned reading of those bits, so 0xFF
    // 0xFF must give -1 above and 65535 here.
    const uint16_t member = get2(buffer, 1);
    EXPECT_EQ(member, c.as_unsigned);
}

// The high byte decides the sign: 0x00 0x80 is -32768 signed but 32768 unsigned, while 0xFF 0x7F
// stays 32767 either way.
INSTANTIATE_TEST_SUITE_P(ByteOrder, Get2Test,
                         ::testing::Values(Get2Case{0x00, 0x00, 0, 0},
                                           Get2Case{0x34, 0x12, 0x1234, 0x1234},
                                           Get2Case{0xFF, 0x7F, 32767, 32767},
                                           Get2Case{0x00, 0x80, -32768, 32768},
                                           Get2Case{0xFF, 0xFF, -1, 65535}));

// Four wire bytes, low first, with the value get4 must give as a long and as an unsigned long.
struct Get4Case {
    std::array<uint8_t, 4> bytes;
    long as_long;
    unsigned long as_unsigned_long;
};

void PrintTo(const Get4Case &c, std::ostream *os) {
    *os << std::hex;
    for (uint8_t b : c.bytes) *os << "0x" << int(b) << ' ';
}

class Get4Test : public ::testing::TestWithParam<Get4Case> {};

TEST_P(Get4Test, ReadsASigned32BitValueWidenedToLong) {
    const Get4Case c = GetParam();
    // Comparing with a long shows that bit 31 is sign-extended, so 0x00 0x00 0x00 0x80 reads as
    // -2147483648.
    EXPECT_EQ(get4(c.bytes.data(), 0), c.as_long);
    const unsigned long member = get4(c.bytes.data(), 0);
    EXPECT_EQ(member, c.as_unsigned_long);
}

INSTANTIATE_TEST_SUITE_P(
    ByteOrder, Get4Test,
    ::testing::Values(
        Get4Case{{0x78, 0x56, 0x34, 0x12}, 0x12345678L, 0x12345678UL},
        Get4Case{{0x02, 0x00, 0x00, 0x40}, 0x40000002L, 0x40000002UL},
        Get4Case{{0x00, 0x00, 0x00, 0x80}, -2147483648L, static_cast<unsigned long>(-2147483648L)},
        Get4Case{{0xFF, 0xFF, 0xFF, 0xFF}, -1L, ~0UL}));

// 64 bits on x86-64, 32 on i386: every bit either way.
TEST(ByteOrder, AllOnesIntoAnUnsignedLongSetsEveryBit) {
    const uint8_t buffer[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    // get4 gives -1 here, and converting -1 to an unsigned type yields that type's maximum.
    const unsigned long member = get4(buffer, 0);
    EXPECT_EQ(member, std::numeric_limits<unsigned long>::max());
}

TEST(ByteOrder, Put2WritesLowByteFirst) {
    uint8_t buffer[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    // Only bytes 1 and 2 may change, 0x34 before 0x12, and the guard bytes at 0 and 3 must keep
    // 0xAA.
    put2(buffer, 1, 0x1234);
    EXPECT_EQ(buffer[0], 0xAA);
    EXPECT_EQ(buffer[1], 0x34);
    EXPECT_EQ(buffer[2], 0x12);
    EXPECT_EQ(buffer[3], 0xAA);
}

TEST(ByteOrder, Put4WritesTheLow32BitsLowByteFirst) {
    uint8_t buffer[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    // Whatever with_high_bits returns beyond 32 bits, only bytes 1 to 4 change, and they hold
    // 0x12345678 low byte first.
    put4(buffer, 1, test_support::with_high_bits(0x12345678));
    EXPECT_EQ(buffer[0], 0xAA);
    EXPECT_EQ(buffer[1], 0x78);
    EXPECT_EQ(buffer[2], 0x56);
    EXPECT_EQ(buffer[3], 0x34);
    EXPECT_EQ(buffer[4], 0x12);
    EXPECT_EQ(buffer[5], 0xAA);
}

TEST(ByteOrder, PutThenGetRoundTrips) {
    uint8_t buffer[6] = {};
    put2(buffer, 0, 0xBEEF);
    // 0x80000001 has bit 31 set, so reading it back through get4 gives the negative long
    // -2147483647.
    put4(buffer, 2, 0x80000001UL);
    // The cast is needed because get2 reads signed, so 0xBEEF alone comes back as -16657.
    EXPECT_EQ(static_cast<uint16_t>(get2(buffer, 0)), 0xBEEF);
    EXPECT_EQ(get4(buffer, 2), static_cast<long>(static_cast<int32_t>(0x80000001u)));
}

}  // namespace
}  // namespace morvane
