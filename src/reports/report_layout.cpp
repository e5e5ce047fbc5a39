// Decode, encode and print driven by a record's field table.
#include "reports/report_layout.h"

#include <cstdio>
#include <cstring>

#include "base/log.h"

namespace morvane::report {

namespace {

// Returns `bits` low one-bits: 3 gives 0b111 and 0 gives 0. Widths of 64 or more are
// special-cased, because shifting a 64-bit value by 64 is undefined.
uint64_t mask_of(unsigned bits) {
    return bits >= 64 ? ~uint64_t{0} : ((uint64_t{1} << bits) - 1);
}

// `bits` must be 1 to 64. The XOR-then-subtract step widens the top bit. For 16 bits and 0xFFFE,
// the sign bit is 0x8000; 0xFFFE ^ 0x8000 is 0x7FFE; subtracting 0x8000 wraps around to -2. A
// value of 0x7FFE stays 32766.
int64_t sign_extend(uint64_t value, unsigned bits) {
    const uint64_t sign = uint64_t{1} << (bits - 1);
    value &= mask_of(bits);
    return static_cast<int64_t>((value ^ sign) - sign);
}

// Gives the value's width for sign extension: the bit-field width when one is set, else the whole
// width, so `le16_signed_at` gives 16.
unsigned field_bits(const Wire &wire) {
    return wire.bits != 0 ? wire.bits : wire.width * 8u;
}

}  // namespace

// `memcpy` reads members regardless of their alignment. Signed 1, 2 and 4-byte members widen
// through their signed type, so an int16_t holding -2 returns -2 and not 65534. Eight-byte members
// return their raw bits, and any other size returns 0.
int64_t read_member(const Member &member, const void *record) {
    const auto *base = static_cast<const uint8_t *>(record) + member.offset;
    switch (member.size) {
        case 1: {
            uint8_t v;
            std::memcpy(&v, base, 1);
            return member.is_signed ? static_cast<int8_t>(v) : v;
        }
        case 2: {
            uint16_t v;
            std::memcpy(&v, base, 2);
            return member.is_signed ? static_cast<int16_t>(v) : v;
        }
        case 4: {
            uint32_t v;
            std::memcpy(&v, base, 4);
            return member.is_signed ? static_cast<int32_t>(v) : v;
        }
        case 8: {
            uint64_t v;
            std::memcpy(&v, base, 8);
            return static_cast<int64_t>(v);
        }
        default:  // not an integer member (a byte array)
            return 0;
    }
}

// Keeps only the low bytes that fit the member: 300 written to a 1-byte member stores 44. Sizes
// other than 1, 2, 4 and 8 are left untouched.
void write_member(const Member &member, void *record, int64_t value) {
    auto *base = static_cast<uint8_t *>(record) + member.offset;
    switch (member.size) {
        case 1: {
            const auto v = static_cast<uint8_t>(value);
            std::memcpy(base, &v, 1);
            break;
        }
        case 2: {
            const auto v = static_cast<uint16_t>(value);
            std::memcpy(base, &v, 2);
            break;
        }
        case 4: {
            const auto v = static_cast<uint32_t>(value);
            std::memcpy(base, &v, 4);
            break;
        }
        case 8: {
            const auto v = static_cast<uint64_t>(value);
            std::memcpy(base, &v, 8);
            break;
        }
        default:  // not an integer member (a byte array)
            break;
    }
}

// Fields are independent, so table order does not affect the result. Members the table does not
// name keep whatever the record already held.
void decode(std::span<const Field> fields, const uint8_t *wire, void *record) {
    for (const Field &field : fields) {
        const Wire &w = field.wire;
        if (w.kind == Wire::Kind::Bytes) {
            // Copies the smaller of the wire count and the array length, so neither side is
            // overrun when the two differ.
            const size_t count = w.width < field.member.size ? w.width : field.member.size;
            std::memcpy(static_cast<uint8_t *>(record) + field.member.offset, wire + w.offset,
                        count);
            continue;
        }
        uint64_t raw = 0;
        // Assembles the value little-endian: bytes 0x34 0x12 give 0x1234.
        for (unsigned i = 0; i < w.width; ++i)
            raw |= static_cast<uint64_t>(wire[w.offset + i]) << (8 * i);
        if (w.bits != 0)
            raw = (raw >> w.bit) & mask_of(w.bits);
        const int64_t value =
            w.sign_extend ? sign_extend(raw, field_bits(w)) : static_cast<int64_t>(raw);
        write_member(field.member, record, value);
    }
}

// Bit fields are ORed into the wire, so the bytes they share must start at zero; `encode_record`
// fills the buffer with zeros before calling this. Whole-byte and integer fields simply overwrite.
void encode(std::span<const Field> fields, const void *record, uint8_t *wire) {
    for (const Field &field : fields) {
        const Wire &w = field.wire;
        if (w.kind == Wire::Kind::Bytes) {
            const size_t count = w.width < field.member.size ? w.width : field.member.size;
            std::memcpy(wire + w.offset, static_cast<const uint8_t *>(record) + field.member.offset,
                        count);
            continue;
        }
        const int64_t value = read_member(field.member, record);
        if (w.bits != 0) {
            // A one-bit flag turns any nonzero value into 1. Masking alone would turn 2 into 0.
            const uint64_t bits = w.bits == 1 ? (value != 0 ? 1u : 0u)
                                              : (static_cast<uint64_t>(value) & mask_of(w.bits));
            // ORing keeps the fields already placed in this byte. A byte that was not zeroed would
            // keep its stale bits too.
            wire[w.offset] = static_cast<uint8_t>(wire[w.offset] | (bits << w.bit));
            continue;
        }
        // The value's low bytes are written in two's complement: -2 over 2 bytes becomes FE FF.
        const auto raw = static_cast<uint64_t>(value);
        for (unsigned i = 0; i < w.width; ++i)
            wire[w.offset + i] = static_cast<uint8_t>((raw >> (8 * i)) & 0xFF);
    }
}

void print_header(const char *header) {
    std::printf("%s\n", header);
}

// Each cast matches its printf conversion, so a value wider than the style prints its low part:
// 300 shown with `HHU` prints 44.
void print_field(const Field &field, int label_width, const void *record) {
    // Byte arrays and texts have printer lines of their own.
    if (field.wire.kind == Wire::Kind::Bytes)
        return;
    const int64_t v = read_member(field.member, record);
    const int w = label_width;
    const char *l = field.label;
    switch (field.print) {
        case Print::None:
            break;
        case Print::HHU:
            std::printf("%*s = %hhu\n", w, l, static_cast<unsigned char>(v));
            break;
        case Print::HU:
            std::printf("%*s = %hu\n", w, l, static_cast<unsigned short>(v));
            break;
        case Print::HI:
            std::printf("%*s = %hi\n", w, l, static_cast<short>(v));
            break;
        case Print::U:
            std::printf("%*s = %u\n", w, l, static_cast<unsigned>(v));
            break;
        case Print::D:
            std::printf("%*s = %d\n", w, l, static_cast<int>(v));
            break;
        case Print::LD:
            std::printf("%*s = %ld\n", w, l, static_cast<long>(v));
            break;
        case Print::LU:
            std::printf("%*s = %lu\n", w, l, static_cast<unsigned long>(v));
            break;
        case Print::Hex02:
            std::printf("%*s = 0x%02x\n", w, l, static_cast<unsigned>(v));
            break;
        case Print::Hex04:
            std::printf("%*s = 0x%04x\n", w, l, static_cast<unsigned>(v));
            break;
        case Print::Hex04L:
            std::printf("%*s = 0x%04lx\n", w, l, static_cast<unsigned long>(v));
            break;
    }
}

// The header is printed even when the record is null, so the output always has at least one line.
void print(const Layout &layout, const void *record) {
    print_header(layout.header);
    if (record == nullptr) {
        std::printf("  NULL\n");
        return;
    }
    for (const Field &field : layout.fields) print_field(field, layout.label_width, record);
}

}  // namespace morvane::report
