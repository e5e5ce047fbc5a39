// POSIX bodies of the platform port.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "port.h"

// Passed to posix_spawn so that the child inherits the host's environment.
extern char **environ;

namespace morvane::pdf::port {

namespace detail {
// Writes the line as given, with no newline added.
void default_debugger(const char *line) {
    std::fputs(line, stderr);
}

// No desktop here: the box becomes one line on standard error.
void default_message_box(const char *text, const char *caption, bool warning_icon) {
    std::fprintf(stderr, "[message box] icon=%s caption=%s text=%s\n",
                 warning_icon ? "warning" : "none", caption != nullptr ? caption : "(none)", text);
}

}  // namespace detail

namespace {
// What read_install_path answers. Its default is an absent key with no value.
RegistryAnswer g_registry;
}  // namespace

const char kPathSeparator = '/';
const bool kKeepLeadingSlash = true;

RegistryAnswer read_install_path() {
    return g_registry;
}
void set_registry_for_tests(const RegistryAnswer &answer) {
    g_registry = answer;
}

// An unset variable gives nothing, and a set but empty one gives an empty string.
std::optional<std::string> environment(const char *name) {
    const char *value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

std::optional<CaptureFile> make_capture_file() {
    const char *tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    std::string folder = base + "/morvane-capture-XXXXXX";
    // mkdtemp fills in the XXXXXX in place and creates the folder with mode 0700.
    if (mkdtemp(folder.data()) == nullptr) {
        return std::nullopt;
    }
    std::string path = folder + "/MORVANEXXXXXX";
    // mkstemp creates the file empty. Only its path is needed, so the descriptor is closed at
    // once.
    int fd = mkstemp(path.data());
    if (fd < 0) {
        // Removes the new folder so that a failed call leaves nothing behind.
        rmdir(folder.c_str());
        return std::nullopt;
    }
    close(fd);
    return CaptureFile{folder, path};
}

void discard_capture_file(const CaptureFile &file) {
    // The file goes first, because rmdir removes only an empty folder.
    unlink(file.path.c_str());
    rmdir(file.folder.c_str());
}

StartResult run_and_wait(const LaunchCommand &command) {
    std::vector<char *> argv;
    for (const std::string &arg : command.argv) {
        // These pointers stay valid only while command is alive, which covers the whole call.
        argv.push_back(const_cast<char *>(arg.c_str()));
    }
    // posix_spawn expects the vector to end in a null pointer.
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // Nothing of the host process beyond the standard descriptors reaches
    // the child, and it starts with the default signal handling.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    // posix_spawn takes argv[0] as the program path with no PATH search, and returns an errno
    // value instead of setting errno.
    int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        return StartResult{false, static_cast<unsigned>(rc)};
    }
    int status = 0;
    // The wait is retried after a signal. The exit status is never read, so the result only tells
    // whether the program started.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            break;  // ECHILD: someone else reaped it; it has ended
        }
    }
    return StartResult{true, 0};
}

bool is_access_denied(unsigned error) {
    return error == EACCES;
}

std::optional<std::uint64_t> readable_file_size(const std::string &path) {
    // O_CLOEXEC keeps the descriptor from leaking into a child spawned at the same moment.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat st {};
    // Only regular files count, so a directory at the path gives nothing.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    if (!ok) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(st.st_size);
}

bool delete_file(const std::string &path) {
    return unlink(path.c_str()) == 0;
}

// The mode, not access(): a process running as root may write anything.
bool is_read_only(const std::string &display_text) {
    struct stat st {};
    // A path that cannot be examined counts as not read-only.
    if (stat(display_text.c_str(), &st) != 0) {
        return false;
    }
    // True only when nobody has a write bit: mode 0444 gives true, and 0644 gives false.
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace morvane::pdf::port
