// The pauses of interlock polls and the start-up wait. Tests install a
// hook that counts them instead of waiting.
#pragma once

namespace morvane {

using SleepHook = void (*)(unsigned microseconds);

// Sleeps through the installed hook, or for real when none is installed.
void sleep_us(unsigned microseconds);

// Test-only: nullptr restores the real sleep.
void set_sleep_hook(SleepHook hook);

}  // namespace morvane
