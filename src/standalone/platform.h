// What the server needs of its operating system: the channel (standard
// input and output), a millisecond tick, a pause and a fast exit. One body
// per platform: posix/platform.cpp and windows/platform.cpp.
#pragma once

#include <cstdint>

namespace morvane::standalone::platform {

// Readies standard input and output for raw protocol bytes (binary mode
// where the platform translates newlines; on POSIX: SIGPIPE ignored, so a
// closed output fails the write instead of ending the process).
void setup_channel();

// One blocking read of at most `capacity` bytes from standard input: the
// count, 0 at the end of the channel, below 0 on an error.
long read_channel(uint8_t *buffer, uint32_t capacity);

// One write to standard output: the count written, below 0 on an error.
long write_channel(const uint8_t *bytes, uint32_t length);

// Monotonic milliseconds, as a wrapping unsigned 32-bit number.
uint32_t tick_ms();

void sleep_ms(uint32_t milliseconds);

// Ends the process at once with `code`: no static destructor runs while
// other threads still live.
[[noreturn]] void fast_exit(int code);

}  // namespace morvane::standalone::platform
