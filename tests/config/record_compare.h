// Compares whole records, byte by byte. The library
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

#include "support/hex_text.h"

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

// Which bits of a Record are members (1) and which are padding (0). A
// record returned by value may carry any bytes in its padding (a small one
// comes back in registers), so the comparison below looks only at member
// bits; every member byte still counts.
template <class Record>
std::array<uint8_t, sizeof(Record)> member_bits() {
    alignas(Record) std::array<uint8_t, sizeof(Record)> mask;
    mask.fill(0xFF);
    __builtin_clear_padding(reinterpret_cast<Record *>(mask.data()));
    return mask;
}

// The member bytes of a record, its padding zero.
template <class Record>
std::array<uint8_t, sizeof(Record)> member_bytes(const Record &record) {
    static_assert(std::is_trivially_copyable_v<Record>);
    const auto mask = member_bits<Record>();
    std::array<uint8_t, sizeof(Record)> bytes;
    std::memcpy(bytes.data(), &record, sizeof(Record));
    for (size_t i = 0; i < sizeof(Record); ++i) bytes[i] &= mask[i];
    return bytes;
}

template <class Record>
bool same_record(const Record &a, const Record &b) {
    return member_bytes(a) == member_bytes(b);
}

template <class Record>
void expect_same_record(const Record &actual, const Record &expected) {
    const auto left = member_bytes(actual);
    const auto right = member_bytes(expected);
    EXPECT_EQ(left, right) << "actual:   "
                           << morvane::test_support::hex_text(left.data(), left.size())
                           << "\nexpected: "
                           << morvane::test_support::hex_text(right.data(), right.size());
}

// The record a failed read gives: every byte zero.
template <class Record>
void expect_zero_record(const Record &actual) {
    Record zero;
    std::memset(static_cast<void *>(&zero), 0, sizeof zero);
    expect_same_record(actual, zero);
}

}  // namespace morvane::testing_support
