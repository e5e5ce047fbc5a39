// Process-wide state that one test may leave behind (the last-error text,
// recorders of plain-function callbacks, counters of stub drivers, the
// environment) is put back before every test by the suites' shared main,
// so a suite binary passes run whole, filtered or under a debugger, not
// only one test per process under ctest.
//
// A helper that keeps such state registers its reset once, at namespace
// scope of its own source file:
//
//   const morvane::testing::ResetBeforeEachTest reset_recorder(&Recorder::reset);
#pragma once

namespace morvane::testing {

class ResetBeforeEachTest {
  public:
    // Registers `step`; every registered step runs before each test, in
    // registration order.
    explicit ResetBeforeEachTest(void (*step)());
};

// Runs every registered step (the shared main does this before each test).
void reset_process_state();

// Makes GoogleTest restore the starting environment and working folder and
// run every registered step before each test. The shared main calls it; a
// suite with a main of its own calls it after InitGoogleTest.
void install_reset_listener();

}  // namespace morvane::testing
