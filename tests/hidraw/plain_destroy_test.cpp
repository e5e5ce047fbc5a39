// The library on the machine's own udev, without the testbed: whatever the
// machine has (often no pad, perhaps no udev netlink at all), the start and
// the stop are prompt.
#include <chrono>

#include <gtest/gtest.h>

#include "drivers/linux/real_driver.h"
#include "morvane/morvane-device.h"
#include "support/slowdown.h"

namespace {

TEST(PlainUdev, DestroyReturnsPromptlyWithNoPad) {
    morvane_init();
    morvane_device *chain = nullptr;
    EXPECT_EQ(morvane_list_devices(&chain), MORVANE_CODE_SUCCESS);
    morvane_free_device_list(chain);
    const auto start = std::chrono::steady_clock::now();
    morvane_destroy();
    // Promptly: well below the one-second wait of a read nothing wakes.
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              morvane::testing::patience(std::chrono::milliseconds(500)));
    EXPECT_EQ(morvane_real_thread_running(), 0);
}

}  // namespace
