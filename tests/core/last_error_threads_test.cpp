// The last-error text when several threads report at once.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "morvane/morvane-device.h"
#include "morvane/morvane-driver.h"

namespace {

// Two threads each report 2000 times with texts of different lengths. The final text must equal
// one whole text, with no mix of a's and b's and no mismatched length.
TEST(LastErrorThreads, ConcurrentReportsLeaveOneWholeText) {
    const std::string as(600, 'a');
    const std::string bs(400, 'b');
    auto report = [](const std::string &text) {
        for (int i = 0; i < 2000; ++i) morvane_report_error_internal("%s", text.c_str());
    };
    std::thread first(report, as);
    std::thread second(report, bs);
    first.join();
    second.join();
    const std::string last = morvane_get_last_error();
    EXPECT_TRUE(last == as || last == bs) << last.size();
}

}  // namespace
