// PNG pictures of bitmaps drawn by tests, so that a person can look at them.
#ifndef MORVANE_TEST_PNG_WRITER_H
#define MORVANE_TEST_PNG_WRITER_H

#include <cstdio>
#include <string>

#include "morvane/morvane-graphics.h"

namespace morvane_test {

// The environment variable naming the folder that pictures go to.
inline constexpr const char *kPicturesVariable = "MORVANE_TEST_PICTURES";

// Writes bmp, each pixel as a scale x scale square, to the PNG file `path`.
// Returns false when the file cannot be written (every write and the close
// are checked), with errno saying why where the system said it.
bool write_png(const morvane_bitmap &bmp, const std::string &path, int scale);

// Writes the same picture into the open stream `file`, which the caller then
// flushes and closes (the last bytes may fail only there). Returns false
// when the picture could not be made or a write failed, with errno saying
// why where the system said it.
bool write_png(const morvane_bitmap &bmp, std::FILE *file, int scale);

// Writes bmp as <folder>/<name>.png when MORVANE_TEST_PICTURES names a
// folder, and does nothing otherwise. Returns the path written, or an empty
// string.
std::string save_png_if_requested(const morvane_bitmap &bmp, const std::string &name, int scale);

}  // namespace morvane_test

#endif
