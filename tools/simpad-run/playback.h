// Recorded input of a pad: one raw input report per line, as hexadecimal
// bytes separated by blanks ("02 01 e8 03 58 02 01"; see parse_report for
// the other ways to write them). Blank lines and text after '#' are
// ignored. Each line is a whole input report the pad sends (a known report
// id, the length of that report).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace morvane::simpad {

using Report = std::vector<uint8_t>;

// One whole input report of the pad written as hexadecimal bytes: blank-
// separated bytes ("02 01 e8"), unseparated pairs of digits ("0201e8") or a
// mix of both. Nothing (with `error` set) when the text is not hexadecimal
// bytes, is empty, or is not an input report the pad sends with its length.
std::optional<Report> parse_report(const std::string &text, std::string &error);

// The reports of a recording, or nothing (with `error` set) when the file
// cannot be read, is not a regular file (a folder, a FIFO, a device) or is
// not the user's own to write alone (own_input.h), a line is longer than
// BoundedLines::kLongestLine bytes, is not hexadecimal bytes or not a whole
// input report of the pad, or the file holds no report. Paths and lines in
// `error` are shown as tools::shown() gives them.
std::optional<std::vector<Report>> load_playback(const std::string &path, std::string &error);

}  // namespace morvane::simpad
