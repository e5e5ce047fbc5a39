/*
 * Finds the capture application and runs it for one signature. LaunchWithAspectRatio stores a
 * ratio that LaunchCaptureApp consumes. LaunchCaptureApp creates a capture file, locates the
 * application through the registry or else through a properties file under APPDATA, and runs it.
 * It keeps the file's path on the engine only when the run left a non-empty file. Each failure
 * shows a message box or stays silent, discards the capture file and leaves no path, which
 * GetCapturePath then reports as null.
 */
#include "capture_launch.h"

#include <cstdio>
#include <cstring>

#include "launch_command.h"
#include "port.h"

namespace morvane::pdf {

namespace {
constexpr const char *kPropertiesKey = "morvane.kestrune.path";
constexpr const char *kLocateText = "Unable to locate Tandrel Kestrune, please reinstall.";
constexpr const char *kLocateCaption = "Unable to find Tandrel Kestrune";
constexpr const char *kProtectedModeText =
    "Unable to launch Tandrel Kestrune. This can happen if you have Protected Mode enabled. "
    "Please disable Protected Mode and try again.";
constexpr const char *kLaunchFailedText =
    "Unable to launch Tandrel Kestrune, an error occured while trying to start the process.";
constexpr const char *kLaunchCaption = "Unable to launch Tandrel Kestrune.";
// Lines are read up to 4095 characters plus the NUL; a longer line arrives in several pieces, and
// each piece is tested on its own.
constexpr std::size_t kPropertiesRead = 4095;

void show_launch_failure(bool access_denied) {
    port::message_box(access_denied ? kProtectedModeText : kLaunchFailedText, kLaunchCaption, true);
}

// A '\r' is only removed right before a removed '\n': "C:\x\r\n" becomes "C:\x", while a lone
// trailing '\r' stays.
std::string strip_line_end(std::string value) {
    if (!value.empty() && value.back() == '\n') {
        value.pop_back();
        if (!value.empty() && value.back() == '\r') {
            value.pop_back();
        }
    }
    return value;
}
}  // namespace

// Answers the value of the first line whose text before its first '=' equals key exactly. A
// missing file or key gives nothing, and "key=\n" gives an empty string, since only a line ending
// right at '=' is skipped.
std::optional<std::string> ReadPropertyValue(SigEngine *, const std::string &file,
                                             const std::string &key) {
    std::FILE *f = std::fopen(file.c_str(), "rb");
    if (f == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> found;
    char line[kPropertiesRead + 1];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        const char *eq = std::strchr(line, '=');
        if (eq == nullptr) {
            continue;
        }
        std::size_t key_length = static_cast<std::size_t>(eq - line);
        if (key_length != key.size() || std::memcmp(line, key.data(), key_length) != 0 ||
            eq[1] == '\0') {
            continue;
        }
        found = strip_line_end(eq + 1);
        break;
    }
    std::fclose(f);
    return found;
}

std::optional<std::string> app_path_from_property(const std::string &value, bool keep_leading_slash,
                                                  char separator) {
    std::size_t prefix = 0;
    // "file\:/" is the properties-file escape of "file:/".
    if (value.rfind("file\\:/", 0) == 0) {
        prefix = 7;
    } else if (value.rfind("file:/", 0) == 0) {
        prefix = 6;
    } else {
        return std::nullopt;
    }
    std::size_t exe = value.find(".exe", prefix);
    if (value.size() <= 7 || exe == std::string::npos) {
        return std::nullopt;
    }
    // prefix - 1 is the '/' of the scheme. Example: "file\:/C\:/Apps/K.exe", with the slash
    // dropped and '\\' as separator, gives "C:\Apps\K.exe"; "file:/opt/k.exe", with the slash kept
    // and '/', gives "/opt/k.exe". Anything after the first ".exe" is dropped.
    std::size_t start = keep_leading_slash ? prefix - 1 : prefix;
    std::string path;
    for (std::size_t i = start; i < exe + 4; ++i) {
        char c = value[i];
        if (c == '\\') {
            continue;  // escapes of the properties format
        }
        path.push_back(c == '/' ? separator : c);
    }
    return path;
}

std::optional<std::string> LocateCaptureApp(SigEngine *engine) {
    port::RegistryAnswer registry = port::read_install_path();
    // A registry entry wins over the properties file.
    if (registry.key == port::RegistryKey::kPresent) {
        return registry.value;
    }
    std::optional<std::string> appdata = port::environment("APPDATA");
    if (!appdata) {
        return std::nullopt;
    }
    const char sep = port::kPathSeparator;
    std::string file = *appdata + sep + "Morvane" + sep + "kestrune.properties";
    std::optional<std::string> value = ReadPropertyValue(engine, file, kPropertiesKey);
    if (!value) {
        return std::nullopt;
    }
    return app_path_from_property(*value, port::kKeepLeadingSlash, sep);
}

void LaunchWithAspectRatio(SigEngine *engine, double ratio) {
    engine->pending_aspect_ratio = ratio;
    LaunchCaptureApp(engine);
}

// The pointer lives in the engine and stays valid until the next capture run replaces or clears
// the path.
const char *GetCapturePath(SigEngine *engine) {
    return engine->capture_path ? engine->capture_path->c_str() : nullptr;
}

void LaunchCaptureApp(SigEngine *engine) {
    // Cleared first, so that no run that ends early leaves an older capture.
    engine->capture_path.reset();
    // The ratio is used once: zeroing it means a later LaunchCaptureApp without
    // LaunchWithAspectRatio passes 0.
    double ratio = engine->pending_aspect_ratio;
    engine->pending_aspect_ratio = 0;

    std::optional<port::CaptureFile> capture = port::make_capture_file();
    if (!capture) {
        show_launch_failure(false);
        return;
    }
    std::optional<std::string> app = LocateCaptureApp(engine);
    if (!app) {
        port::message_box(kLocateText, kLocateCaption, true);
        port::discard_capture_file(*capture);
        return;
    }
    LaunchCommand command = build_launch_command(*app, capture->path, ratio);
#ifdef _WIN32
    CommandProblem problem = command.windows_problem;
#else
    CommandProblem problem = command.posix_problem;
#endif
    // A bad application path is reported as the application not being found.
    if (problem == CommandProblem::kAppPath) {
        port::message_box(kLocateText, kLocateCaption, true);
        port::discard_capture_file(*capture);
        return;
    }
    if (problem != CommandProblem::kNone) {
        show_launch_failure(false);
        port::discard_capture_file(*capture);
        return;
    }

    port::StartResult started = port::run_and_wait(command);
    if (!started.started) {
        char line[64];
        std::snprintf(line, sizeof line, "Failed to create Kestrune process: %u\n", started.error);
        port::standard_output(line);
        show_launch_failure(port::is_access_denied(started.error));
        port::discard_capture_file(*capture);
        return;
    }

    // A missing or empty capture file is discarded without any message; the caller sees no path,
    // and create_appearance reports it as cancelled.
    std::optional<std::uint64_t> size = port::readable_file_size(capture->path);
    if (!size || *size == 0) {
        port::discard_capture_file(*capture);
        return;
    }
    engine->capture_path = capture->path;
}

}  // namespace morvane::pdf
