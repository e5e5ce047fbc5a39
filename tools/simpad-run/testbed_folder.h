// The folder the testbed goes into: a folder of simpad-run's own, made in
// TMPDIR (/tmp where it is unset), in which the umockdev testbed makes its
// own. Its path is known before anything is put in it, so all of it can be
// removed whenever the testbed fails, also half made.
#pragma once

#include <memory>
#include <string>

namespace morvane::simpad {

class TestbedFolder {
  public:
    // Makes the folder, once what a testbed of `pads` pads needs is found
    // there: room for its files (blocks and inodes, with a margin), a path
    // short enough for its sockets, and descriptors under the limit of open
    // files. Says what is missing on the standard error and gives null when
    // something is. A relative TMPDIR is made absolute (the program sees it
    // so too), as the testbed's paths are used from other folders.
    static std::unique_ptr<TestbedFolder> make(int pads);

    // Removes the folder and everything in it.
    ~TestbedFolder();
    TestbedFolder(const TestbedFolder &) = delete;
    TestbedFolder &operator=(const TestbedFolder &) = delete;

    // The folder's absolute path.
    const std::string &path() const { return path_; }
    // Where it was made, as messages name it: "TMPDIR=/x" or "/tmp".
    const std::string &where() const { return where_; }

    // Makes this folder the one GLib gives as its temporary folder, which
    // umockdev makes its testbed in: GLib reads TMPDIR once, at its first
    // call for it, which this is (TMPDIR names this folder only during
    // it, and keeps its own value for the program). Call it before the
    // testbed is made, while the process has no other thread.
    void take_glib_tmpdir() const;

  private:
    TestbedFolder(std::string path, std::string where, std::string tmpdir)
        : path_(std::move(path)), where_(std::move(where)), tmpdir_(std::move(tmpdir)) {}

    std::string path_;
    std::string where_;
    std::string tmpdir_;  // TMPDIR's own value; empty where it was unset
};

// Removes `path` and everything under it, holding one descriptor at a time
// and calling only the kernel (no allocation, no lock, no wrapper of the
// testbed's preload), so that it may run from a fatal error's handler with
// the descriptors used up. `path` is a writable buffer of PATH_MAX bytes
// holding the path; it is given back as it came. Gives whether all went.
bool remove_tree(char *path);

}  // namespace morvane::simpad
