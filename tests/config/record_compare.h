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

// A record with every byte zero, padding included, whose members `fill`
// then sets.
template <class Record, class Fill>
Record zero_filled(Fill fill) {
    static_assert(std::is_trivially_copyable_v<Record>);
    Record record;
    std::memset(static_cast<void *>(&record), 0, sizeof record);
    fill(record);
    // The record stays in memory as memset and fill left it: otherwise the
    // compiler may build it, and its copy, member by member and leave the
    // padding any value (GCC at -O2 does, on x86-64 and on i386).
    asm volatile("" : : "r"(&record) : "memory");
    return record;
}

// The bytes of a record. Take them from the record that zero_filled built,
// before any copy: a copy of a struct may give its padding any value (the
// compiler is free to copy it member by member, and on i386 it does).
template <class Record>
using RecordBytes = std::array<uint8_t, sizeof(Record)>;

template <class Record>
RecordBytes<Record> bytes_of(const Record &record) {
    static_assert(std::is_trivially_copyable_v<Record>);
    RecordBytes<Record> bytes;
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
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
void expect_same_record(const Record &actual, const Record &expected) {
    expect_same_record(actual, bytes_of(expected));
}

// The record a failed read gives: every byte zero.
template <class Record>
void expect_zero_record(const Record &actual) {
    Record zero;
    std::memset(static_cast<void *>(&zero), 0, sizeof zero);
    expect_same_record(actual, zero);
}

}  // namespace morvane::testing_support
