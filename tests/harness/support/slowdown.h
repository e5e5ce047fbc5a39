// How long a test may wait for something that is bound to happen. A wait is
// written for a native run with a wide margin; a slower kind of run
// (emulation, the sanitizers, wine) stretches it by the factor its runner
// sets in MORVANE_TEST_SLOWDOWN (the build's presets give it, and ctest
// passes it on: tests/CMakeLists.txt). A wait never measures speed: that is
// what the benchmarks are for.
#pragma once

#include <chrono>
#include <cstdlib>

namespace morvane::testing {

// The runner's factor: a whole number of at least 1; 1 where it is unset or
// not such a number.
inline int slowdown() {
    static const int factor = [] {
        const char *text = std::getenv("MORVANE_TEST_SLOWDOWN");
        char *end = nullptr;
        const long value = text != nullptr ? std::strtol(text, &end, 10) : 0;
        return text != nullptr && *text != '\0' && *end == '\0' && value >= 1 && value <= 1000
                   ? static_cast<int>(value)
                   : 1;
    }();
    return factor;
}

// `native` (the wait of a native run, with a wide margin) stretched by the
// runner's factor.
inline std::chrono::milliseconds patience(std::chrono::milliseconds native) {
    return native * slowdown();
}

}  // namespace morvane::testing
