// The testbed's folder; see testbed_folder.h.
#include "testbed_folder.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <glib.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/shown_text.h"

namespace morvane::simpad {

namespace {

// What a testbed takes, measured with a margin: each pad's sysfs tree, node
// and socket are some 55 files holding 150 KiB on a tmpfs (a folder takes a
// block of its own elsewhere); the testbed's own folders a few more.
constexpr uint64_t kBytesPerPad = 256 * 1024;
constexpr uint64_t kBytesBase = 64 * 1024;
constexpr uint64_t kFilesPerPad = 64;
constexpr uint64_t kFilesBase = 32;
// Descriptors: each pad's node and socket, and at most some 20 more at once
// (the testbed's sockets, the signals, the program's start, the picture,
// the removal of the testbed's deepest folders), with a margin.
constexpr uint64_t kDescriptorsPerPad = 2;
constexpr uint64_t kDescriptorsBase = 24;
// The testbed's longest socket path below this folder:
// "/umockdev.XXXXXX/ioctl/dev/hidraw15", and this folder's own name.
constexpr size_t kSocketTail = 35;
constexpr const char *kName = "/simpad-XXXXXX";

std::string pads_text(int pads) {
    return "the testbed of " + std::to_string(pads) + (pads == 1 ? " pad" : " pads");
}

// Open descriptors now under `limit` (those inherited take room too).
uint64_t open_descriptors(rlim_t limit) {
    DIR *folder = opendir("/proc/self/fd");
    if (folder == nullptr)
        return 3;
    uint64_t count = 0;
    while (const dirent *entry = readdir(folder))
        if (entry->d_name[0] != '.' && std::strtoull(entry->d_name, nullptr, 10) < limit)
            ++count;
    closedir(folder);
    return count > 0 ? count - 1 : 0;  // the listing's own
}

// What a testbed of `pads` pads needs and `folder` lacks, said after "cannot
// make the testbed in ...: "; empty when nothing.
std::string room_missing(const std::string &folder, int pads) {
    // (A folder that cannot be looked at is said by the making of the
    // folder.)
    struct statvfs64 room {};
    if (statvfs64(folder.c_str(), &room) != 0)
        return "";
    // Root may use what the file system keeps for it.
    const bool root = geteuid() == 0;
    const uint64_t blocks = root ? room.f_bfree : room.f_bavail;
    const uint64_t files = root ? room.f_ffree : room.f_favail;
    const uint64_t bytes_needed = kBytesBase + kBytesPerPad * static_cast<uint64_t>(pads);
    const uint64_t files_needed = kFilesBase + kFilesPerPad * static_cast<uint64_t>(pads);
    const uint64_t free_bytes = blocks * room.f_frsize;
    // A file system that counts no blocks or no inodes (f_blocks or f_files
    // 0) has no such limit to check.
    if (room.f_blocks != 0 && free_bytes < bytes_needed)
        return std::string(std::strerror(ENOSPC)) + ": " + std::to_string(free_bytes / 1024) +
               " KiB free, " + pads_text(pads) + " needs " + std::to_string(bytes_needed / 1024) +
               " KiB";
    if (room.f_files != 0 && files < files_needed)
        return std::string(std::strerror(ENOSPC)) + ": room for " + std::to_string(files) +
               " more files, " + pads_text(pads) + " needs " + std::to_string(files_needed);
    const size_t longest = sizeof(sockaddr_un{}.sun_path) - 1;
    if (folder.size() + std::strlen(kName) + kSocketTail > longest)
        return "the path is too long for the testbed's sockets (" +
               std::to_string(longest - std::strlen(kName) - kSocketTail) + " bytes at most)";
    return "";
}

// Whether descriptors are left for a testbed of `pads` pads; says why not.
bool descriptors_enough(int pads) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return true;
    const uint64_t needed = open_descriptors(limit.rlim_cur) + kDescriptorsBase +
                            kDescriptorsPerPad * static_cast<uint64_t>(pads);
    if (limit.rlim_cur >= needed)
        return true;
    std::fprintf(stderr,
                 "simpad-run: too many open files: %s needs %llu descriptors, the limit is %llu\n",
                 pads_text(pads).c_str(), static_cast<unsigned long long>(needed),
                 static_cast<unsigned long long>(limit.rlim_cur));
    return false;
}

// The kernel's own calls, which the testbed's preload does not wrap.
int raw_open_folder(int at, const char *path) {
    return static_cast<int>(
        syscall(SYS_openat, at, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}
int raw_unlink(int at, const char *path, int flags) {
    return static_cast<int>(syscall(SYS_unlinkat, at, path, flags));
}

struct Entry64 {
    uint64_t inode;
    int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

// Removes what the folder `path` (`length` bytes long, in a buffer of
// PATH_MAX bytes) holds; see remove_tree().
bool remove_contents(char *path, size_t length) {
    for (;;) {
        const int fd = raw_open_folder(AT_FDCWD, path);
        if (fd < 0)
            return errno == ENOENT || errno == ENOTDIR || errno == ELOOP;
        // Files go at once; a folder is removed (with the descriptor
        // closed) before the listing starts anew.
        bool folder_found = false;
        alignas(8) char listing[2048];
        long got = 0;
        while (!folder_found && (got = syscall(SYS_getdents64, fd, listing, sizeof listing)) > 0) {
            for (long at = 0; at < got;) {
                const auto *entry = reinterpret_cast<const Entry64 *>(listing + at);
                at += entry->length;
                const char *name = entry->name;
                if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                    continue;
                if (entry->type != DT_DIR &&
                    (raw_unlink(fd, name, 0) == 0 || (errno != EISDIR && errno != EPERM)))
                    continue;
                const size_t name_length = std::strlen(name);
                if (length + 1 + name_length >= PATH_MAX)
                    continue;
                path[length] = '/';
                std::memcpy(path + length + 1, name, name_length + 1);
                folder_found = true;
                break;
            }
        }
        syscall(SYS_close, fd);
        if (!folder_found)
            return true;
        const bool gone = remove_tree(path);
        path[length] = '\0';
        if (!gone)
            return false;
    }
}

}  // namespace

bool remove_tree(char *path) {
    const size_t length = std::strlen(path);
    // A thread of the testbed may still add to it: what it added meanwhile
    // is removed on another try.
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (!remove_contents(path, length))
            return false;
        if (raw_unlink(AT_FDCWD, path, AT_REMOVEDIR) == 0 || errno == ENOENT)
            return true;
        if (errno == ENOTDIR)
            return raw_unlink(AT_FDCWD, path, 0) == 0;
        if (errno != ENOTEMPTY && errno != EEXIST)
            return false;
        const timespec moment{0, 5'000'000};
        syscall(SYS_nanosleep, &moment, nullptr);
    }
    return false;
}

std::unique_ptr<TestbedFolder> TestbedFolder::make(int pads) {
    const char *tmpdir = std::getenv("TMPDIR");
    const bool given = tmpdir != nullptr && *tmpdir != '\0';
    std::string folder = given ? tmpdir : "/tmp";
    const auto refuse = [&](const std::string &reason) {
        std::fprintf(stderr, "simpad-run: cannot make the testbed in %s%s: %s\n",
                     given ? "TMPDIR=" : "", tools::shown(folder).c_str(), reason.c_str());
        return nullptr;
    };
    if (folder.front() != '/') {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
        if (error)
            return refuse(error.message());
        folder = absolute.lexically_normal().string();
        setenv("TMPDIR", folder.c_str(), 1);
    }
    if (const std::string missing = room_missing(folder, pads); !missing.empty())
        return refuse(missing);
    if (!descriptors_enough(pads))
        return nullptr;
    std::string made = folder + kName;
    if (mkdtemp(made.data()) == nullptr)
        return refuse(std::strerror(errno));
    return std::unique_ptr<TestbedFolder>(new TestbedFolder(
        made, (given ? "TMPDIR=" : "") + tools::shown(folder), given ? folder : ""));
}

TestbedFolder::~TestbedFolder() {
    char path[PATH_MAX];
    std::snprintf(path, sizeof path, "%s", path_.c_str());
    remove_tree(path);
}

void TestbedFolder::take_glib_tmpdir() const {
    setenv("TMPDIR", path_.c_str(), 1);
    g_get_tmp_dir();
    if (tmpdir_.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", tmpdir_.c_str(), 1);
}

}  // namespace morvane::simpad
