// The process-wide last-error text (last_error.cpp). The public header
// morvane/morvane-driver.h declares the same two functions for drivers
// outside the library.
#pragma once

#include "morvane/morvane-export.h"

extern "C" {

// Formats the text into the last-error buffer (at most 1022 characters);
// two threads reporting at once leave one whole text.
MORVANE_API void morvane_report_error_internal(const char *format, ...) MORVANE_PRINTF(1, 2);

// The last-error text, valid until the next report.
MORVANE_API const char *morvane_get_last_error_internal(void);

}  // extern "C"
