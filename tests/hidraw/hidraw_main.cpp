// Test main of the suites that run under the umockdev preload: the binary
// re-executes itself with the preload, so ctest can run it directly.
#include <gtest/gtest.h>

#include "hidraw/rig/preload.h"
#include "support/each_test_reset.h"

int main(int argc, char **argv) {
    morvane::hidraw::ensure_preloaded(argv);
    ::testing::InitGoogleTest(&argc, argv);
    morvane::testing::install_reset_listener();
    return RUN_ALL_TESTS();
}
