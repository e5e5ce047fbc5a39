// Little-endian byte helpers and enumeration helpers shared by the tests
// and the simulated pad. Header only and free of any test framework.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>

namespace morvane::test_support {

inline uint16_t le16(std::span<const uint8_t> bytes, size_t offset) {
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline uint32_t le32(std::span<const uint8_t> bytes, size_t offset) {
    return static_cast<uint32_t>(bytes[offset]) | (static_cast<uint32_t>(bytes[offset + 1]) << 8) |
           (static_cast<uint32_t>(bytes[offset + 2]) << 16) |
           (static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

inline void put_le16(std::span<uint8_t> bytes, size_t offset, unsigned value) {
    bytes[offset] = static_cast<uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// The records' long members are 64 bits wide on x86-64 and 32 bits on i386;
// the wire carries 32. `low` with every bit above bit 31 of an unsigned long
// set: bits the wire never carries, where the member has any (none on i386).
inline constexpr unsigned long with_high_bits(uint32_t low) {
    return (std::numeric_limits<unsigned long>::max() ^ 0xFFFFFFFFUL) | low;
}

// A 32-bit wire value sign-extended into an unsigned long member, as the
// library stores it.
inline constexpr unsigned long sign_extended(uint32_t wire) {
    return static_cast<unsigned long>(static_cast<long>(static_cast<int32_t>(wire)));
}

// Stores any integer into an enumeration member the way a C caller can,
// without a C++ conversion to a value the enumeration does not list.
template <class Enum>
void store_raw(Enum &member, int value) {
    static_assert(sizeof(Enum) == sizeof(int));
    std::memcpy(&member, &value, sizeof value);
}

// The integer an enumeration member holds, whatever the enumeration lists.
template <class Enum>
int raw_value(const Enum &member) {
    static_assert(sizeof(Enum) == sizeof(int));
    int value;
    std::memcpy(&value, &member, sizeof value);
    return value;
}

}  // namespace morvane::test_support
