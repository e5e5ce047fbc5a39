// Windows bodies of the platform port, and the load hook of the library.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "host_tables.h"
#include "port.h"

namespace morvane::pdf::port {

namespace detail {
void default_debugger(const char *line) {
    OutputDebugStringA(line);
}

void default_message_box(const char *text, const char *caption, bool warning_icon) {
    MessageBoxA(nullptr, text, caption, MB_OK | (warning_icon ? MB_ICONWARNING : 0));
}

}  // namespace detail

namespace {
// Opened under HKEY_LOCAL_MACHINE in read_install_path.
constexpr const char *kRegistryKey = "SOFTWARE\\Morvane Corporation\\Kestrune";
constexpr const char *kRegistryValue = "InstallPath";
// Bytes, NUL included.
constexpr DWORD kRegistryBuffer = 2048;
}  // namespace

const char kPathSeparator = '\\';
const bool kKeepLeadingSlash = false;

// A text value of at most 2047 bytes with its NUL; an expandable one is
// expanded. Anything else counts as no value.
RegistryAnswer read_install_path() {
    RegistryAnswer answer;
    HKEY key = nullptr;
    // Opened for querying only. Failing to open it is the only way to get kAbsent.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRegistryKey, 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS) {
        return answer;
    }
    // From here on the key counts as present, even if the value is then rejected.
    answer.key = RegistryKey::kPresent;
    std::vector<char> data(kRegistryBuffer, '\0');
    DWORD type = 0;
    // On input this is the buffer size. On return it is the number of bytes the value holds.
    DWORD size = kRegistryBuffer;
    LONG rc = RegQueryValueExA(key, kRegistryValue, nullptr, &type,
                               reinterpret_cast<BYTE *>(data.data()), &size);
    // Closed before the data is examined, so that no return path below has to close it.
    RegCloseKey(key);
    // A value too long for the buffer fails here. Other value types leave a present key with no
    // value.
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return answer;
    }
    std::string text;
    DWORD nul = 0;
    // Finds the first NUL within the bytes returned.
    while (nul < size && data[nul] != '\0') {
        ++nul;
    }
    // With a NUL, the text is cut there. Without one, the text is taken whole only if it is
    // shorter than 2048 bytes. A full 2048 bytes with no NUL is rejected.
    if (nul < size) {
        text.assign(data.data(), nul);
    } else if (size < kRegistryBuffer) {
        text.assign(data.data(), size);  // stored without its NUL
    } else {
        return answer;
    }
    if (type == REG_EXPAND_SZ) {
        std::vector<char> expanded(kRegistryBuffer, '\0');
        // Returns the size needed, NUL included. 0 means failure, and a size above the buffer
        // means the expansion did not fit.
        DWORD n = ExpandEnvironmentStringsA(text.c_str(), expanded.data(), kRegistryBuffer);
        if (n == 0 || n > kRegistryBuffer) {
            return answer;
        }
        text.assign(expanded.data());
    }
    answer.value = text;
    return answer;
}

// Does nothing on Windows, so tests always read the real registry.
void set_registry_for_tests(const RegistryAnswer &) {}

std::optional<std::string> environment(const char *name) {
    char small[1];
    // With a zero-size buffer the call returns the size needed, NUL included. 0 means the variable
    // is not set.
    DWORD n = GetEnvironmentVariableA(name, small, 0);
    if (n == 0) {
        return std::nullopt;
    }
    std::vector<char> buf(n, '\0');
    DWORD got = GetEnvironmentVariableA(name, buf.data(), n);
    // On success the call returns the length without the NUL. A value at least n long means the
    // variable grew between the two calls.
    if (got == 0 || got >= n) {
        return std::nullopt;
    }
    return std::string(buf.data(), got);
}

std::optional<CaptureFile> make_capture_file() {
    char folder[MAX_PATH + 1] = {};
    DWORD n = GetTempPathA(sizeof folder, folder);
    // A length above MAX_PATH means the path did not fit in the buffer.
    if (n == 0 || n > MAX_PATH) {
        return std::nullopt;
    }
    char path[MAX_PATH + 1] = {};
    // With a unique number of 0, the call creates an empty file under a new name. Only the first
    // three characters of the prefix are used.
    if (GetTempFileNameA(folder, "MORVANE", 0, path) == 0) {
        return std::nullopt;
    }
    // folder is the shared temp folder itself, so discard_capture_file deletes only the file.
    return CaptureFile{folder, path};
}

void discard_capture_file(const CaptureFile &file) {
    DeleteFileA(file.path.c_str());
}

StartResult run_and_wait(const LaunchCommand &command) {
    // CreateProcessA may write into its command-line buffer, so it gets a writable, NUL-terminated
    // copy.
    std::vector<char> line(command.command_line.begin(), command.command_line.end());
    line.push_back('\0');
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // With no application name, the first token of the line names the program. No handles are
    // inherited.
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
        return StartResult{false, static_cast<unsigned>(GetLastError())};
    }
    // Waits with no time limit and never reads the exit code.
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return StartResult{true, 0};
}

bool is_access_denied(unsigned error) {
    return error == ERROR_ACCESS_DENIED;
}

std::optional<std::uint64_t> readable_file_size(const std::string &path) {
    // FILE_SHARE_READ alone makes the open fail while another handle holds the file for writing,
    // so such a file gives nothing.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    LARGE_INTEGER size{};
    BOOL ok = GetFileSizeEx(h, &size);
    CloseHandle(h);
    if (!ok) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

bool delete_file(const std::string &path) {
    return DeleteFileA(path.c_str()) != 0;
}

bool is_read_only(const std::string &display_text) {
    // The host's "/C/dir/f.pdf" form becomes "C:/dir/f.pdf" before the lookup.
    DWORD attributes = GetFileAttributesA(drive_path_from_display_text(display_text).c_str());
    // A file that cannot be found counts as not read-only.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

}  // namespace morvane::pdf::port

// Load hook: no per-thread notifications; the module handle is kept until
// PlugInMain replaces it with the one the host gives.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        // Stores the loader's handle, which PlugInMain may later replace.
        DisableThreadLibraryCalls(instance);
        morvane::pdf::host().module_instance = instance;
    }
    return TRUE;
}
