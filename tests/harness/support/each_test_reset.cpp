/*
 * Collects registered reset steps and runs them in registration order.
 */
#include "support/each_test_reset.h"

#include <vector>

namespace morvane::testing {

namespace {

std::vector<void (*)()> &steps() {
    // A function-local static is built before any registering static initializer first uses it.
    static std::vector<void (*)()> registered;
    return registered;
}

}  // namespace

ResetBeforeEachTest::ResetBeforeEachTest(void (*step)()) {
    steps().push_back(step);
}

void reset_process_state() {
    for (void (*step)() : steps()) step();
}

}  // namespace morvane::testing
