// Compares two records member by member through their layout.
#pragma once

#include <cstring>

#include <gtest/gtest.h>

#include "reports/report_layout.h"

namespace morvane::testing_support {

inline void expect_same_fields(const report::Layout &layout, const void *actual,
                               const void *expected) {
    for (const report::Field &field : layout.fields) {
        if (field.wire.kind == report::Wire::Kind::Bytes) {
            const auto *a = static_cast<const uint8_t *>(actual) + field.member.offset;
            const auto *e = static_cast<const uint8_t *>(expected) + field.member.offset;
            EXPECT_EQ(0, std::memcmp(a, e, field.member.size)) << field.label;
            continue;
        }
        EXPECT_EQ(report::read_member(field.member, actual),
                  report::read_member(field.member, expected))
            << field.label;
    }
}

}  // namespace morvane::testing_support
