// The main of every suite: GoogleTest's, with the listener that puts the
// process-wide state back before each test (each_test_reset.h).
#include <gtest/gtest.h>

#include "support/each_test_reset.h"

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    morvane::testing::install_reset_listener();
    return RUN_ALL_TESTS();
}
