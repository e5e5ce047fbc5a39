// The fingerprint line written when the module starts; the queries behind
// it are the platform's (posix/ or windows/).
#include <cstdlib>

#include "base/log.h"
#include "morvane/morvane-debug.h"

extern "C" {

void morvane_debug_print_fingerprint(void) {
    char *program = morvane_debug_get_current_process_name();
    const char *native = morvane_debug_get_native_architecture();
    const char *system = morvane_debug_get_operating_system();
    const char *process = morvane_debug_get_process_architecture();
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO,
                "Process starting, proccess name: '%s', process architecture: %s, os version: "
                "%s, os architecture: %s",
                program != nullptr ? program : "", process, system, native);
    std::free(program);
}

}  // extern "C"
