// Small helpers shared by the plug-in's test suites.
#ifndef MORVANE_PDF_STANDIN_TEST_SUPPORT_H
#define MORVANE_PDF_STANDIN_TEST_SUPPORT_H

#include <string>
#include <vector>

namespace morvane::pdf::standin {

// A temp folder, removed with everything in it at the end.
class TempDir {
  public:
    // A new folder morvane-pdf-test-XXXXXX in the temporary folder (TMPDIR,
    // else /tmp: support/temp_folder.h), or in `folder`; raises
    // std::system_error when it cannot be made.
    TempDir();
    explicit TempDir(const std::string &folder);
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Raises std::system_error when a write or the close fails.
void write_file(const std::string &path, const std::string &content);
std::string read_file(const std::string &path);
bool exists(const std::string &path);
void make_dirs(const std::string &path);
// Entries of a folder (names only), empty when it is gone.
std::vector<std::string> list_dir(const std::string &path);

// Copies the stand-in capture application into `folder` (made when
// missing) and answers its path; raises std::filesystem::filesystem_error
// or std::system_error when it cannot.
std::string install_capture_app(const std::string &folder);
// Points APPDATA at `appdata` and writes the properties file there that
// names `app` (as "file:" + app).
void use_properties_for(const std::string &appdata, const std::string &app);

// Runs of the stand-in capture application, each as its argv.
std::vector<std::vector<std::string>> read_argv_log(const std::string &path);

}  // namespace morvane::pdf::standin

#endif
