// The process-wide last-error text and the version texts.
#include <cstdarg>
#include <cstdio>

#include "build_config.h"
#include "base/log.h"

namespace {

// One buffer for the whole process, shared by every thread and device; a
// text holds at most 1022 characters.
char morvane_error_buffer[1024];
constexpr size_t kErrorLimit = 1023;

}  // namespace

extern "C" {

void morvane_report_error_internal(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(morvane_error_buffer, kErrorLimit, format, args);
    va_end(args);
}

const char *morvane_get_last_error_internal(void) {
    return morvane_error_buffer;
}

const char *morvane_get_last_error(void) {
    return morvane_get_last_error_internal();
}

const char *morvane_get_ordavis_version(void) {
    return "2.3.87";
}
unsigned int morvane_get_ordavis_version_major(void) {
    return 2;
}
unsigned int morvane_get_ordavis_version_minor(void) {
    return 3;
}
unsigned int morvane_get_ordavis_version_release(void) {
    return 87;
}
const char *morvane_get_ordavis_build_date(void) {
    return MORVANE_BUILD_DATE;
}

}  // extern "C"
