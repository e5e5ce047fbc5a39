// One description per feature-report layout; decode, encode and print all
// follow from it, so each record is data rather than hand-written code.
//
// A record's layout lists its fields in member order. Each field names the
// record member (offset, size, signedness), where it sits on the wire
// (offset, width, optional bit field) and how the printer shows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>

namespace morvane::report {

// Where a value lives inside the record.
struct Member {
    uint16_t offset = 0;
    uint16_t size = 0;  // bytes; for byte arrays the array length
    bool is_signed = false;
};

// Where a value lives inside the report buffer.
struct Wire {
    enum class Kind : uint8_t { Integer, Bytes };
    Kind kind = Kind::Integer;
    uint16_t offset = 0;
    uint16_t width = 1;        // 1, 2 or 4 bytes for integers; the byte count for Bytes
    uint8_t bit = 0;           // first bit of a bit field inside the byte at `offset`
    uint8_t bits = 0;          // bit-field width; 0 means the whole `width` bytes
    bool sign_extend = false;  // the wire value is signed and widens with its sign
};

// How the printer shows a value. Each style is one printf conversion,
// including the narrowing the conversion implies ("%hhu" prints the low
// byte of a wider member).
enum class Print : uint8_t {
    None,    // not printed
    HHU,     // "%hhu"
    HU,      // "%hu"
    HI,      // "%hi"
    U,       // "%u"
    D,       // "%d"
    LD,      // "%ld"
    LU,      // "%lu"
    Hex02,   // "0x%02x"
    Hex04,   // "0x%04x"
    Hex04L,  // "0x%04lx"
};

struct Field {
    const char *label;  // printed label; the member name unless a record says otherwise
    Member member;
    Wire wire;
    Print print = Print::HHU;
};

struct Layout {
    uint8_t report_id;
    uint16_t length;     // buffer length handed to the driver, report id included
    const char *header;  // the printer's first line, without its newline
    int label_width;     // labels are right-aligned in this many characters
    std::span<const Field> fields;
};

// Wire helpers for field tables.
constexpr Wire u8_at(uint16_t offset) {
    return Wire{Wire::Kind::Integer, offset, 1, 0, 0, false};
}
constexpr Wire le16_at(uint16_t offset) {
    return Wire{Wire::Kind::Integer, offset, 2, 0, 0, false};
}
constexpr Wire le16_signed_at(uint16_t offset) {
    return Wire{Wire::Kind::Integer, offset, 2, 0, 0, true};
}
constexpr Wire le32_at(uint16_t offset) {
    return Wire{Wire::Kind::Integer, offset, 4, 0, 0, false};
}
constexpr Wire le32_signed_at(uint16_t offset) {
    return Wire{Wire::Kind::Integer, offset, 4, 0, 0, true};
}
constexpr Wire bits_at(uint16_t offset, uint8_t bit, uint8_t bits) {
    return Wire{Wire::Kind::Integer, offset, 1, bit, bits, false};
}
constexpr Wire flag_at(uint16_t offset, uint8_t bit) {
    return bits_at(offset, bit, 1);
}
constexpr Wire bytes_at(uint16_t offset, uint16_t count) {
    return Wire{Wire::Kind::Bytes, offset, count, 0, 0, false};
}

// Decodes every field from `wire` (the report buffer, or a record inside a
// larger buffer) into `record`. The record is not zeroed here.
void decode(std::span<const Field> fields, const uint8_t *wire, void *record);

// Encodes every field of `record` into `wire`. Multi-bit fields are masked
// to their width and one-bit flags written as 0 or 1, so an out-of-range
// value never spills into a neighbouring field; bit fields sharing a byte
// are OR-ed together.
void encode(std::span<const Field> fields, const void *record, uint8_t *wire);

// The printer: header line, "  NULL" for a null record, else one line per
// printed field, label right-aligned in `label_width`, " = ", the value.
void print(const Layout &layout, const void *record);

// Building blocks for printers with lines of their own.
void print_header(const char *header);
void print_field(const Field &field, int label_width, const void *record);

// Reads a member as a 64-bit value (sign-extended for signed members).
int64_t read_member(const Member &member, const void *record);
void write_member(const Member &member, void *record, int64_t value);

}  // namespace morvane::report

// Describes a member of a record type for a field table.
#define MORVANE_MEMBER(Record, member)                                               \
    ::morvane::report::Member {                                                      \
        static_cast<uint16_t>(offsetof(Record, member)),                             \
            static_cast<uint16_t>(sizeof(std::declval<Record &>().member)),          \
            std::is_signed_v<std::remove_all_extents_t<                              \
                std::remove_reference_t<decltype(std::declval<Record &>().member)>>> \
    }
