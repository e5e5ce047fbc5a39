// Little-endian field access of feature-report buffers.
#pragma once

#include <cstdint>

namespace morvane {

// The two bytes at `offset`, low byte first, as a signed 16-bit value:
// 0xFF 0xFF gives -1, which reads 65535 once stored in an unsigned member.
inline int16_t get2(const uint8_t *buffer, int offset) {
    return static_cast<int16_t>(static_cast<uint16_t>(buffer[offset] | (buffer[offset + 1] << 8)));
}

// The four bytes at `offset`, least significant first, read as a signed
// 32-bit value and widened (sign-extended) to long.
inline long get4(const uint8_t *buffer, int offset) {
    const uint32_t value = static_cast<uint32_t>(buffer[offset]) |
                           (static_cast<uint32_t>(buffer[offset + 1]) << 8) |
                           (static_cast<uint32_t>(buffer[offset + 2]) << 16) |
                           (static_cast<uint32_t>(buffer[offset + 3]) << 24);
    return static_cast<long>(static_cast<int32_t>(value));
}

inline void put2(uint8_t *buffer, int offset, uint16_t value) {
    buffer[offset] = static_cast<uint8_t>(value & 0xFF);
    buffer[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// Writes the low 32 bits of `value`, least significant byte first.
inline void put4(uint8_t *buffer, int offset, unsigned long value) {
    for (int i = 0; i < 4; ++i)
        buffer[offset + i] = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
}

}  // namespace morvane
