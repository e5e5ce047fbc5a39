#include <gtest/gtest.h>

#include "morvane/morvane-driver.h"
#include "morvane/morvane-ordavis.h"

namespace {

// The local driver is the one registered driver, and the registry is gone
// after each destroy.
TEST(LifecycleSmoke, InitAndDestroy) {
    morvane_init();
    EXPECT_EQ(morvane_get_driver_count(), 1u);
    morvane_destroy();
    EXPECT_EQ(morvane_get_drivers(), nullptr);
    EXPECT_EQ(morvane_get_driver_count(), 0u);
}

// A second init without a destroy between keeps one registration of the
// local driver; a destroy after it leaves nothing behind.
TEST(LifecycleSmoke, InitAndDestroyTwice) {
    morvane_init();
    morvane_destroy();
    morvane_init();
    morvane_init();
    EXPECT_EQ(morvane_get_driver_count(), 1u);
    morvane_destroy();
    EXPECT_EQ(morvane_get_drivers(), nullptr);
    EXPECT_EQ(morvane_get_device_callbacks(), nullptr);
}

}  // namespace
