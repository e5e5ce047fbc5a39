// Compares whole records, byte by byte, padding included. The library
// zero-fills every record it returns before decoding into it, and the
// expected records are built zero-filled too (zero_filled), so a member
// that a layout forgets shows up as a difference here, whatever the
// layout says.
#pragma once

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
    return record;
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
void expect_same_record(const Record &actual, const Record &expected) {
    static_assert(std::is_trivially_copyable_v<Record>);
    EXPECT_EQ(0, std::memcmp(&actual, &expected, sizeof actual))
        << "actual:   " << record_bytes(actual) << "\nexpected: " << record_bytes(expected);
}

// The record a failed read gives: every byte zero.
template <class Record>
void expect_zero_record(const Record &actual) {
    Record zero;
    std::memset(static_cast<void *>(&zero), 0, sizeof zero);
    expect_same_record(actual, zero);
}

}  // namespace morvane::testing_support
