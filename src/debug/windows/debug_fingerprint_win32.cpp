// The start-up fingerprint of the process on Windows: program path,
// architectures and the system's version, and the process and thread ids of
// every record.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "debug/windows_version_name.h"
#include "morvane/morvane-debug.h"

namespace morvane::debug {
namespace {

constexpr DWORD kProgramPathLimit = 1023;

const char *architecture_name(WORD architecture) {
    switch (architecture) {
        case PROCESSOR_ARCHITECTURE_INTEL:
            return "INTEL (x64)";
        case PROCESSOR_ARCHITECTURE_ARM:
            return "ARM";
        case PROCESSOR_ARCHITECTURE_IA64:
            return "IA64 (Itanium)";
        case PROCESSOR_ARCHITECTURE_AMD64:
            return "AMD64 (x64)";
        case 12:  // ARM64, missing from older headers
            return "ARM64";
        default:
            return "Unknown";
    }
}

// The true version: GetVersionEx answers 6.2 to a program without a
// manifest, RtlGetVersion does not.
WindowsVersion system_version() {
    WindowsVersion version{};
    using RtlGetVersionFunc = LONG(WINAPI *)(OSVERSIONINFOEXW *);
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    auto get_version = ntdll != nullptr
                           ? reinterpret_cast<RtlGetVersionFunc>(
                                 reinterpret_cast<void *>(GetProcAddress(ntdll, "RtlGetVersion")))
                           : nullptr;
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (get_version == nullptr || get_version(&info) != 0)
        return version;
    version.available = true;
    version.major = info.dwMajorVersion;
    version.minor = info.dwMinorVersion;
    version.workstation = info.wProductType == VER_NT_WORKSTATION;
    version.server_r2 = GetSystemMetrics(SM_SERVERR2) != 0;
    version.suite_mask = info.wSuiteMask;
    return version;
}

}  // namespace
}  // namespace morvane::debug

extern "C" {

uint32_t morvane_debug_get_current_process_id(void) {
    return static_cast<uint32_t>(GetCurrentProcessId());
}

uint32_t morvane_debug_get_current_thread_id(void) {
    return static_cast<uint32_t>(GetCurrentThreadId());
}

char *morvane_debug_get_current_process_name(void) {
    auto *path = static_cast<char *>(std::calloc(morvane::debug::kProgramPathLimit + 1, 1));
    if (path == nullptr)
        return nullptr;
    const DWORD length = GetModuleFileNameA(nullptr, path, morvane::debug::kProgramPathLimit + 1);
    // A cut path is dropped rather than handed out unterminated.
    if (length == 0 || length > morvane::debug::kProgramPathLimit)
        path[0] = '\0';
    return path;
}

const char *morvane_debug_get_native_architecture(void) {
    SYSTEM_INFO info{};
    GetNativeSystemInfo(&info);
    return morvane::debug::architecture_name(info.wProcessorArchitecture);
}

const char *morvane_debug_get_process_architecture(void) {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return morvane::debug::architecture_name(info.wProcessorArchitecture);
}

const char *morvane_debug_get_operating_system(void) {
    static const char *const name =
        morvane::debug::windows_version_name(morvane::debug::system_version());
    return name;
}

}  // extern "C"
