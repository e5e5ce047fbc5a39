// Paths of the build's Windows programs and files, relative to the folder
// of the running test program (the build passes them in).
#pragma once

#include <windows.h>

#include <string>

namespace morvane::windows_programs::testing {

// `relative` (forward slashes are fine) resolved against the folder of this
// test program.
inline std::string beside_test_program(const char *relative) {
    char own[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, own, sizeof own);
    std::string folder(own, length);
    const size_t slash = folder.find_last_of("\\/");
    folder.resize(slash == std::string::npos ? 0 : slash + 1);
    return folder + relative;
}

}  // namespace morvane::windows_programs::testing
