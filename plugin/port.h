// Services of the operating system the plug-in uses, with one body for
// POSIX (port_posix.cpp) and one for Windows (port_win32.cpp).
#ifndef MORVANE_PLUGIN_PORT_H
#define MORVANE_PLUGIN_PORT_H

#include <cstdint>
#include <optional>
#include <string>

#include "launch_command.h"

namespace morvane::pdf::port {

// Debugger output; goes through a hook so that tests can read it
// (standard error by default on POSIX).
using LineHook = void (*)(const char *line);
void debugger_output(const char *line);
void set_debugger_hook(LineHook hook);  // nullptr restores the default

// A message box with no owner window and an OK button. A null caption means
// the system's default one.
void message_box(const char *text, const char *caption, bool warning_icon);
using MessageBoxHook = void (*)(const char *text, const char *caption, bool warning_icon);
void set_message_box_hook(MessageBoxHook hook);  // nullptr restores the default

// One line on standard output, flushed at once.
void standard_output(const char *line);

// The "InstallPath" value under the plug-in's registry key.
enum class RegistryKey { kAbsent, kPresent };
struct RegistryAnswer {
    RegistryKey key = RegistryKey::kAbsent;
    std::optional<std::string> value;  // only with a present key
};
RegistryAnswer read_install_path();
// POSIX has no registry: tests decide what it answers (absent by default).
void set_registry_for_tests(const RegistryAnswer &answer);

std::optional<std::string> environment(const char *name);
// Separator between folder and file name in paths the plug-in forms.
extern const char kPathSeparator;
// Properties-file values name the application with a leading "/" (POSIX).
extern const bool kKeepLeadingSlash;

// A fresh, empty capture file in a temp folder.
struct CaptureFile {
    std::string folder;  // POSIX: a private folder made for this run
    std::string path;
};
std::optional<CaptureFile> make_capture_file();
// Deletes the file (and on POSIX its private folder).
void discard_capture_file(const CaptureFile &file);

// Starts the capture application and waits for it to end.
struct StartResult {
    bool started = false;
    unsigned error = 0;  // system error number when not started
};
StartResult run_and_wait(const LaunchCommand &command);
bool is_access_denied(unsigned error);

// Size of a file opened for reading, or nothing when it is gone or unreadable.
std::optional<std::uint64_t> readable_file_size(const std::string &path);
bool delete_file(const std::string &path);

// Whether the document at the host's display text is read-only on disk.
bool is_read_only(const std::string &display_text);

namespace detail {
// Platform bodies behind the hooks.
void default_debugger(const char *line);
void default_message_box(const char *text, const char *caption, bool warning_icon);
}  // namespace detail

}  // namespace morvane::pdf::port

#endif
