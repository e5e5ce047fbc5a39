// The process-wide last-error text.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "base/last_error.h"
#include "morvane/morvane-device.h"

namespace {

// One buffer for the whole process, shared by every thread and device; a
// text holds at most 1022 characters.
char morvane_error_buffer[1024];
constexpr size_t kErrorLimit = 1023;

// Writers format on their own stack and copy in one at a time, so two
// threads reporting at once leave one whole text, not a mix of both.
std::mutex &error_mutex() {
    static auto *mutex = new std::mutex;
    return *mutex;
}

}  // namespace

extern "C" {

void morvane_report_error_internal(const char *format, ...) {
    char text[kErrorLimit];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard lock(error_mutex());
    std::memcpy(morvane_error_buffer, text, std::strlen(text) + 1);
}

const char *morvane_get_last_error_internal(void) {
    return morvane_error_buffer;
}

const char *morvane_get_last_error(void) {
    return morvane_get_last_error_internal();
}

}  // extern "C"
