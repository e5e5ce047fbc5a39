// Windows pieces of the debug module: its reader/writer lock, the log file,
// local time and the log folder, whose environment references ("%TEMP%")
// are expanded.
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "debug/debug_file.h"
#include "debug/debug_state.h"

namespace morvane::debug {
namespace {

constexpr DWORD kExpandedLimit = 4096;

PSRWLOCK srw(void *&lock) {
    static_assert(sizeof(SRWLOCK) == sizeof(void *));
    return reinterpret_cast<PSRWLOCK>(&lock);
}

}  // namespace

ModuleLock::ModuleLock() {
    InitializeSRWLock(srw(lock_));
}

void ModuleLock::lock() {
    AcquireSRWLockExclusive(srw(lock_));
}
void ModuleLock::unlock() {
    ReleaseSRWLockExclusive(srw(lock_));
}
void ModuleLock::lock_shared() {
    AcquireSRWLockShared(srw(lock_));
}
void ModuleLock::unlock_shared() {
    ReleaseSRWLockShared(srw(lock_));
}

OpenedFile open_private_file(const char *path, const char * /*what*/) {
    if (path == nullptr || path[0] == '\0')
        return {nullptr, std::strerror(ENOENT)};
    FILE *file = std::fopen(path, "w");
    if (file == nullptr)
        return {nullptr, std::strerror(errno)};
    return {file, {}};
}

char path_separator() {
    return '\\';
}

bool has_folder_part(const char *name) {
    return name != nullptr && std::strpbrk(name, "\\/:") != nullptr;
}

// None is taken here: the process id mixed with the clock is enough to
// tell two runs' names apart.
bool system_random_bits(uint64_t & /*bits*/) {
    return false;
}

bool local_time(long long seconds, struct tm *out) {
    const time_t value = static_cast<time_t>(seconds);
    return localtime_s(out, &value) == 0;
}

char *debug_folder_from_env() {
    const char *location = std::getenv("MORVANE_DEBUG_LOCATION");
    if (location == nullptr || location[0] == '\0')
        location = "%TEMP%";
    auto *expanded = static_cast<char *>(std::calloc(kExpandedLimit, 1));
    if (expanded == nullptr)
        return nullptr;
    const DWORD needed = ExpandEnvironmentStringsA(location, expanded, kExpandedLimit);
    // Too long to expand within the limit: the text as given.
    if (needed == 0 || needed > kExpandedLimit) {
        std::free(expanded);
        return _strdup(location);
    }
    return expanded;
}

}  // namespace morvane::debug
