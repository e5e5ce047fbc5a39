// Byte order of the remote message stream: the header's sequence number is
// little-endian, every length, count and id of a body big-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morvane::remote {

inline constexpr uint32_t kHeaderBytes = 5;

// High byte first: {0x01, 0x02} gives 0x0102, which is 258.
inline uint16_t get_be16(const uint8_t *bytes) {
    return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

// {0x00, 0x00, 0x01, 0x00} gives 256.
inline uint32_t get_be32(const uint8_t *bytes) {
    return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
           (static_cast<uint32_t>(bytes[2]) << 8) | static_cast<uint32_t>(bytes[3]);
}

// Low byte first: {0x00, 0x01, 0x00, 0x00} gives 256, the same value as the big-endian example
// with its bytes reversed.
inline uint32_t get_le32(const uint8_t *bytes) {
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

inline void put_be16(uint8_t *bytes, uint16_t value) {
    bytes[0] = static_cast<uint8_t>(value >> 8);
    bytes[1] = static_cast<uint8_t>(value);
}

inline void put_be32(uint8_t *bytes, uint32_t value) {
    // i from 0 to 3 shifts by 24, 16, 8 and 0, so the most significant byte lands at bytes[0].
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

inline void put_le32(uint8_t *bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Ids 1 through 21 inclusive are accepted. 0 and anything from 22 up are rejected.
inline bool is_known_type(uint32_t id) {
    return id >= 1 && id <= 21;
}

}  // namespace morvane::remote
