// Files written by the debug module: the log file and the packet trace.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace morvane::debug {

// Folder, the platform's separator and a file name ("%s%c%s").
std::string join_path(const char *folder, const char *name);

// Says on the standard error that no `what` (such as "debug log") is
// written, and why. The program goes on without that file.
void say_not_written(const char *what, const std::string &why);

// Whether `name`, the file name the environment variable `variable` gave,
// names a file inside `folder`. Joined to the folder, a whole path would
// name a file nobody meant, and a name with a folder part ("../x.log")
// one outside the folder: then the standard error says that no `what`
// (such as "debug log") is written, and why.
bool file_name_fits_folder(const char *what, const char *variable, const char *name,
                           const char *folder);

// A log or trace file opened for writing: its stream, or, when it is not
// opened, why (words for a message).
struct OpenedFile {
    FILE *file = nullptr;
    std::string why;
};

// Opens the file `path` for writing the `what` (such as "debug log"). A file
// that is not there is made, private (mode 0600). A file that is there is
// taken only when it is the effective user's own, or a character device
// (made by root or the system: /dev/null, a terminal); then a regular file
// is emptied and made private, while a device node or a FIFO keeps its
// mode. A symbolic link in the last component, a FIFO nobody reads and a
// socket are refused rather than waited for. Writes wait, as a file's do;
// one that fails (a full disk, a FIFO whose reader has gone) raises no
// signal in the program, and the standard error says once that the `what`
// ends and why, after which the stream drops what it is given. On Windows
// the file is opened as fopen()'s "w" does.
OpenedFile open_private_file(const char *path, const char *what);

// open_private_file(), and when the file cannot be opened, the standard
// error says that no `what` is written, naming the path and the reason.
FILE *open_private_file_or_say_why(const char *what, const std::string &path);

// Says on the standard error that the `what` (such as "debug log") at
// `path` ends: it cannot be written, and why. The stream writes no more.
void say_file_ends(const char *what, const std::string &path, const std::string &why);

// Whole path of the log file while the file handler has it open, else
// empty. Call under a ModuleHold.
std::string open_log_file_path();

// The separator between folder and file name: '/' here, '\\' on Windows.
char path_separator();

// Whether a file name holds more than a name: a whole path, or a folder
// part. A '/' anywhere here; a '\\', a '/' or a drive's ':' on Windows.
bool has_folder_part(const char *name);

// Fills `bits` from the system's random source; false where there is none
// (or it cannot give them now).
bool system_random_bits(uint64_t &bits);

// Local time of a record's seconds; false when it cannot be had.
bool local_time(long long seconds, struct tm *out);

// The log folder when MORVANE_DEBUG_LOCATION names none (or, on Windows,
// that variable with its environment references expanded). New text, freed
// by the caller; null when there is no memory.
char *debug_folder_from_env();

}  // namespace morvane::debug
