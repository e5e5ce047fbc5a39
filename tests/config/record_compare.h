// Compares whole records, byte by byte, padding included. The library
// zero-fills every record it returns before decoding into it, and the
// expected records are built zero-filled too (zero_filled), so a member
// that a layout forgets shows up as a difference here, whatever the
// layout says.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

namespace morvane::testing_support {

template <class Record>
using RecordBytes = std::array<uint8_t, sizeof(Record)>;

// A record held as its bytes, padding included. A struct passed or returned
// by value may lose what its padding held (the compiler is free to copy it
// member by member, in registers: GCC at -O2 does, on x86-64 and on i386);
// an array of bytes keeps every byte.
template <class Record>
struct ZeroFilled {
    static_assert(std::is_trivially_copyable_v<Record>);
    RecordBytes<Record> bytes{};

    ZeroFilled() = default;
    // A record of bytes only: it has no padding to lose.
    ZeroFilled(const Record &record) { std::memcpy(bytes.data(), &record, sizeof record); }
    operator Record() const {
        Record record;
        std::memcpy(static_cast<void *>(&record), bytes.data(), sizeof record);
        return record;
    }
};

// A record with every byte zero, padding included, whose members `fill`
// then sets.
template <class Record, class Fill>
ZeroFilled<Record> zero_filled(Fill fill) {
    Record record;
    std::memset(static_cast<void *>(&record), 0, sizeof record);
    fill(record);
    // The bytes are taken from memory as memset and fill left them.
    asm volatile("" : : "r"(&record) : "memory");
    ZeroFilled<Record> filled;
    std::memcpy(filled.bytes.data(), &record, sizeof record);
    return filled;
}

template <class Record>
std::string record_bytes(const Record &record) {
    std::string text;
    const auto *bytes = reinterpret_cast<const uint8_t *>(&record);
    for (size_t i = 0; i < sizeof record; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x ", bytes[i]);
        text += hex;
    }
    return text;
}

template <class Record>
void expect_same_record(const Record &actual, const RecordBytes<Record> &expected) {
    EXPECT_EQ(0, std::memcmp(&actual, expected.data(), sizeof actual))
        << "actual:   " << record_bytes(actual) << "\nexpected: " << record_bytes(expected);
}

template <class Record>
void expect_same_record(const Record &actual, const ZeroFilled<Record> &expected) {
    expect_same_record(actual, expected.bytes);
}

// The record a failed read gives: every byte zero.
template <class Record>
void expect_zero_record(const Record &actual) {
    expect_same_record(actual, RecordBytes<Record>{});
}

}  // namespace morvane::testing_support
