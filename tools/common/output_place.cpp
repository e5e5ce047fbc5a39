// An output's place; see output_place.h.
#include "output_place.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <utility>
#include <vector>

namespace morvane::tools {

namespace {

// As many links as the system follows in one path.
constexpr int kMostLinks = 40;

// Whether the kernel, protecting shared folders, follows a link owned by
// `link_owner` in `folder`: in a sticky folder that all may write, only a
// link of the follower or of the folder's owner. In one that only its
// owner and group may write, every link.
bool followed_in(const struct stat &folder, uid_t link_owner) {
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || link_owner == geteuid() || link_owner == folder.st_uid;
}

// The walk through a path, one part at a time, from a folder held open.
class Walk {
  public:
    Walk() = default;
    ~Walk() { close_folder(); }
    Walk(const Walk &) = delete;
    Walk &operator=(const Walk &) = delete;

    // Starts again from the root folder, or from the current folder for a
    // relative path; 0 or errno.
    int start(bool from_root) {
        where_.clear();
        if (!from_root) {
            char current[PATH_MAX];
            if (getcwd(current, sizeof current) == nullptr)
                return errno;
            where_ = parts_of(current);
        }
        return enter(open(from_root ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC), {});
    }

    // Puts the parts of `text` before those still ahead; whether `text`
    // names a folder by its end ('/', "." or "..").
    bool put_ahead(const std::string &text) {
        const std::vector<std::string> parts = parts_of(text);
        ahead_.insert(ahead_.begin(), parts.begin(), parts.end());
        const size_t slash = text.rfind('/');
        const std::string last = slash == std::string::npos ? text : text.substr(slash + 1);
        return last.empty() || last == "." || last == "..";
    }

    bool done() const { return ahead_.empty(); }
    bool last() const { return ahead_.size() == 1; }
    const std::string &next() const { return ahead_.front(); }
    int folder() const { return folder_; }

    // Goes into the next part, a folder that is no link (`fd`, opened in
    // the current one); 0 or errno when it could not be opened.
    int step_into(int fd) {
        const std::string part = ahead_.front();
        ahead_.pop_front();
        if (part != "..")
            return enter(fd, part);
        if (!where_.empty())
            where_.pop_back();
        return enter(fd, {});
    }

    // Takes the next part, a link, out: its text then comes in its place.
    void leave_link() { ahead_.pop_front(); }

    // Counts one more link followed; false past the most a path may have.
    bool one_more_link() { return ++links_ <= kMostLinks; }

    // Gives up the folder reached (its path, the next part as the name in
    // it, and its descriptor).
    void finish(std::string &folder_path, std::string &name, int &folder) {
        folder_path.clear();
        for (const std::string &part : where_) folder_path += "/" + part;
        if (folder_path.empty())
            folder_path = "/";
        name = ahead_.front();
        folder = std::exchange(folder_, -1);
    }

  private:
    static std::vector<std::string> parts_of(const std::string &text) {
        std::vector<std::string> parts;
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find('/', start);
            if (end == std::string::npos)
                end = text.size();
            std::string part = text.substr(start, end - start);
            if (!part.empty() && part != ".")
                parts.push_back(std::move(part));
            start = end + 1;
        }
        return parts;
    }

    int enter(int fd, const std::string &part) {
        if (fd < 0)
            return errno;
        close_folder();
        folder_ = fd;
        if (!part.empty())
            where_.push_back(part);
        return 0;
    }

    void close_folder() {
        if (folder_ >= 0)
            close(folder_);
        folder_ = -1;
    }

    int folder_ = -1;
    std::vector<std::string> where_;  // the folder's path, part by part
    std::deque<std::string> ahead_;   // the parts still to walk
    int links_ = 0;
};

// The text of the link `name` in `folder` (owned by `owner`), where the
// rule lets it be followed; 0 or the error why not.
int link_text(int folder, const std::string &name, uid_t owner, std::string &text) {
    struct stat here;
    if (fstat(folder, &here) != 0)
        return errno;
    if (!followed_in(here, owner))
        return EACCES;
    char link[PATH_MAX];
    const ssize_t length = readlinkat(folder, name.c_str(), link, sizeof link);
    if (length < 0)
        return errno;
    if (static_cast<size_t>(length) == sizeof link)
        return ENAMETOOLONG;
    if (length == 0)
        return ENOENT;
    text.assign(link, static_cast<size_t>(length));
    return 0;
}

}  // namespace

OutputPlace::~OutputPlace() {
    if (folder_ >= 0)
        close(folder_);
}

OutputPlace::OutputPlace(OutputPlace &&other) noexcept
    : folder_(std::exchange(other.folder_, -1)),
      folder_path_(std::move(other.folder_path_)),
      name_(std::move(other.name_)) {}

OutputPlace &OutputPlace::operator=(OutputPlace &&other) noexcept {
    if (this != &other) {
        if (folder_ >= 0)
            close(folder_);
        folder_ = std::exchange(other.folder_, -1);
        folder_path_ = std::move(other.folder_path_);
        name_ = std::move(other.name_);
    }
    return *this;
}

int find_output_place(const std::string &path, OutputPlace &place) {
    if (path.empty())
        return ENOENT;
    Walk walk;
    if (const int error = walk.start(path.front() == '/'))
        return error;
    // A path that names a folder has no last part to write: each of its
    // parts is walked as a folder.
    bool names_folder = walk.put_ahead(path);
    while (!walk.done()) {
        const std::string part = walk.next();
        const bool last = walk.last() && !names_folder;
        if (part == "..") {
            if (const int error =
                    walk.step_into(openat(walk.folder(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC)))
                return error;
            continue;
        }
        if (!last) {
            // A folder that is no link is gone into at once; a link is
            // refused here (O_NOFOLLOW) and looked at below.
            const int fd =
                openat(walk.folder(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0) {
                if (const int error = walk.step_into(fd))
                    return error;
                continue;
            }
            if (errno != ENOTDIR && errno != ELOOP)
                return errno;
        }
        struct stat info;
        if (fstatat(walk.folder(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (!last || errno != ENOENT)
                return errno;
        } else if (S_ISLNK(info.st_mode)) {
            if (!walk.one_more_link())
                return ELOOP;
            std::string text;
            if (const int error = link_text(walk.folder(), part, info.st_uid, text))
                return error;
            walk.leave_link();
            if (text.front() == '/')
                if (const int error = walk.start(true))
                    return error;
            // The link's text names a folder where the link was the last part.
            if (walk.put_ahead(text) && last)
                names_folder = true;
            continue;
        } else if (!last) {
            return ENOTDIR;
        }
        OutputPlace found;
        walk.finish(found.folder_path_, found.name_, found.folder_);
        place = std::move(found);
        return 0;
    }
    return EISDIR;
}

}  // namespace morvane::tools
