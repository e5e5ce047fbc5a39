// The public records have one layout for C and C++ callers alike, and for
// programs of other languages that declare them on their own: the table of
// every size and member offset is printed (the i386 and x86-64 builds show
// where they differ) and compared with the C compiler's.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/record_layouts.h"

namespace {

#define MORVANE_RECORD(record) {#record, sizeof(record)},
#define MORVANE_MEMBER(record, member) {#record "." #member, offsetof(record, member)},

const std::vector<morvane_layout_entry> kCxxLayouts = {
#include "core/record_layouts.def"
};

#undef MORVANE_RECORD
#undef MORVANE_MEMBER

TEST(RecordLayouts, CAndCxxAgreeOnEverySizeAndOffset) {
    ASSERT_EQ(kCxxLayouts.size(), morvane_c_record_layout_count);
    std::printf("%zu-bit build: sizeof(long) %zu, sizeof(void *) %zu, sizeof(time_t) %zu\n",
                sizeof(void *) * CHAR_BIT, sizeof(long), sizeof(void *), sizeof(time_t));
    for (size_t i = 0; i < kCxxLayouts.size(); ++i) {
        const morvane_layout_entry &cxx = kCxxLayouts[i];
        const morvane_layout_entry &c = morvane_c_record_layouts[i];
        std::printf("%-72s %4zu\n", cxx.name, cxx.value);
        ASSERT_STREQ(cxx.name, c.name);
        EXPECT_EQ(cxx.value, c.value) << cxx.name;
    }
}

// A record with long members is where the two Linux builds differ: the
// calibration record's eight longs follow 18 bytes of narrower members.
TEST(RecordLayouts, LongMembersTakeTheWidthAndAlignmentOfLong) {
    const size_t head = (18 + alignof(long) - 1) / alignof(long) * alignof(long);
    EXPECT_EQ(offsetof(morvane_hid_feature_calibration_data, local_x_multiplier_scaled), head);
    EXPECT_EQ(sizeof(morvane_hid_feature_calibration_data), head + 8 * sizeof(long));
#if defined(__i386__)
    EXPECT_EQ(sizeof(morvane_hid_feature_calibration_data), 52u);
#elif defined(__x86_64__)
    EXPECT_EQ(sizeof(morvane_hid_feature_calibration_data), 88u);
#endif
}

}  // namespace
