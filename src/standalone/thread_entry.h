// A thread body of the server as morvane_thread_init takes it on each
// platform (a __stdcall function returning a number on Windows).
#pragma once

#include <cstdint>

namespace morvane::standalone {

template <void (*Body)(void *)>
#if defined(_WIN32)
uint32_t __stdcall thread_entry(void *argument) {
    Body(argument);
    return 0;
}
#else
void *thread_entry(void *argument) {
    Body(argument);
    return nullptr;
}
#endif

}  // namespace morvane::standalone
