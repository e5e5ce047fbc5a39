// Linux distribution text of the start-up fingerprint, with the files it
// reads passed in so that other files can stand in for the system's.
#pragma once

#include <span>
#include <string>

namespace morvane::debug {

// The files the distribution text is read from on a running system.
inline constexpr const char *kKeyValueReleaseFiles[] = {"/etc/os-release", "/usr/lib/os-release",
                                                        "/etc/lsb-release"};
inline constexpr const char *kRedhatReleaseFile = "/etc/redhat-release";

// The value of the first "PRETTY_NAME" or "DISTRIB_DESCRIPTION" line of the
// first key/value file that has one; else the first line of the redhat file
// when it is not empty; else "Linux (Unknown)".
std::string distribution_from(std::span<const char *const> key_value_files,
                              const char *redhat_file);

// First line of the file without its line end; empty when the file cannot be
// read or the line is empty.
std::string first_line_of(const char *path);

}  // namespace morvane::debug
