#include <gtest/gtest.h>

#include "morvane/morvane-ordavis.h"

namespace {

TEST(LifecycleSmoke, InitAndDestroy) {
    morvane_init();
    morvane_destroy();
    SUCCEED();
}

TEST(LifecycleSmoke, InitAndDestroyTwice) {
    morvane_init();
    morvane_destroy();
    morvane_init();
    morvane_destroy();
    SUCCEED();
}

}  // namespace
