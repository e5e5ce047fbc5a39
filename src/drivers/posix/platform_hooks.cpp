// POSIX bodies of the platform hooks that the library life cycle calls.
#include "base/log.h"
#include "morvane/morvane-device.h"
#include "morvane/morvane-driver.h"

extern "C" {

void morvane_os_init(void) {
    MORVANE_FUNCTION_SCOPE();
}

void morvane_os_destroy(void) {}

void morvane_load_additional_drivers(void) {}

}  // extern "C"
