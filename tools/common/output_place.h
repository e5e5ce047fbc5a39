// Where a write to a path lands: its folder, found once part by part and
// held open, and the name in it. Every symbolic link on the way (in a
// folder part as in the last part) is followed only where the kernel would
// follow it with its protection of shared folders on: in a sticky folder
// that all may write (/tmp), only a link of this user (its effective id) or
// of the folder's owner, so that a link another user planted there leads
// nowhere. A write made through the held folder cannot be led elsewhere by
// a link planted after the folder was found, and it reaches the folder
// itself, not a place that a preload taking paths by their text (the
// simulation's /dev and /sys) puts in its stead.
#pragma once

#include <string>

namespace morvane::tools {

class OutputPlace {
  public:
    OutputPlace() = default;
    ~OutputPlace();
    OutputPlace(OutputPlace &&other) noexcept;
    OutputPlace &operator=(OutputPlace &&other) noexcept;
    OutputPlace(const OutputPlace &) = delete;
    OutputPlace &operator=(const OutputPlace &) = delete;

    // The folder, opened only as a place (O_PATH) for the *at() calls; -1
    // until found.
    int folder() const { return folder_; }
    // The folder as an absolute path through no link, as it was walked.
    const std::string &folder_path() const { return folder_path_; }
    // The name in the folder, which was no link when it was found: a file,
    // or nothing yet.
    const std::string &name() const { return name_; }

  private:
    friend int find_output_place(const std::string &path, OutputPlace &place);

    int folder_ = -1;
    std::string folder_path_;
    std::string name_;
};

// Finds where a write to `path` lands (see above) and sets `place` to it.
// Gives 0; EACCES for a link the rule does not follow; ELOOP past as many
// links as the system follows in one path; EISDIR for a path that names a
// folder (ending in '/', ".", ".." or being "/"); else the error of the
// part that could not be reached (ENOENT for a missing folder, ENOTDIR for
// a part that is no folder, ...).
int find_output_place(const std::string &path, OutputPlace &place);

}  // namespace morvane::tools
