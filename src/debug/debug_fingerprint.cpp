// The start-up fingerprint of the process: program path, architectures and
// operating system, and the process and thread ids of every record. The
// Windows queries are in windows/debug_fingerprint_win32.cpp.
#if !defined(_WIN32)
#include <sys/utsname.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "morvane/morvane-debug.h"

#if !defined(_WIN32)
namespace morvane::debug {
namespace {

// Up to this many bytes of the program path are read into a buffer one byte larger, so a longer
// path comes back cut to its first 1023 bytes.
constexpr size_t kProgramPathLimit = 1023;

const struct utsname &system_name() {
    // The kernel is asked once and the answer is kept for the life of the process; if uname fails,
    // the struct is zeroed, so every field reads as an empty text.
    static const struct utsname name = [] {
        struct utsname n {};
        if (::uname(&n) != 0)
            std::memset(&n, 0, sizeof n);
        return n;
    }();
    return name;
}

char *duplicate(const char *text, size_t length) {
    auto *copy = static_cast<char *>(std::malloc(length + 1));
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

}  // namespace
}  // namespace morvane::debug

extern "C" {

uint32_t morvane_debug_get_current_process_id(void) {
    return static_cast<uint32_t>(::getpid());
}

uint32_t morvane_debug_get_current_thread_id(void) {
    return static_cast<uint32_t>(::gettid());
}

char *morvane_debug_get_current_process_name(void) {
    char path[morvane::debug::kProgramPathLimit + 1];
    // readlink writes no terminating zero; duplicate adds it. A failed read is treated as length 0
    // and gives an empty path.
    ssize_t length = ::readlink("/proc/self/exe", path, morvane::debug::kProgramPathLimit);
    if (length < 0)
        length = 0;
    // The caller owns the copy and frees it with free; it is null when the allocation fails.
    return morvane::debug::duplicate(path, static_cast<size_t>(length));
}

const char *morvane_debug_get_native_architecture(void) {
    const struct utsname &name = morvane::debug::system_name();
    // This is logged on each call, and the returned text points into the cached struct.
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "Linux kernel version is %s - %s", name.release,
                name.version);
    return name.machine;
}

const char *morvane_debug_get_process_architecture(void) {
    // A build with 8-byte pointers reports "x64", and any other pointer size reports "x32".
    return sizeof(void *) == 8 ? "x64" : "x32";
}

const char *morvane_debug_get_operating_system(void) {
    // The distribution is looked up only on the first call and kept, never freed, for later calls.
    static char *const distribution = linux_get_distribution();
    return distribution != nullptr ? distribution : "Linux (Unknown)";
}

}  // extern "C"
#endif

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
    // Only the program name was allocated; the other three texts are static and are not freed.
    std::free(program);
}

}  // extern "C"
