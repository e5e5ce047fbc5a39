// Turning a capture file into the text of a PDF content stream: the pen
// strokes scaled into the field's box, an optional filled background, and
// the time-stamp and annotation lines as small text at the bottom.
#ifndef MORVANE_PLUGIN_CAPTURE_RENDER_H
#define MORVANE_PLUGIN_CAPTURE_RENDER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace morvane::pdf {

constexpr std::size_t kRenderSpare = 102400;                    // added to the file size
constexpr std::uint64_t kMaxCaptureFile = 64ull * 1024 * 1024;  // larger files are refused

// Renders capture-file bytes into a zero-filled buffer of `capacity` bytes.
// Only whole records are written (a text block, the drawing preamble, a
// segment, the closing lines); the text is always NUL-terminated within the
// capacity. Null when capacity is 0 or memory is short.
std::unique_ptr<char[]> render_capture(std::string_view bytes, std::uint32_t width,
                                       std::uint32_t height, std::size_t capacity);

// Reads the capture file and renders it with capacity file size + 102400.
// Null when the path names nothing, a folder, an unreadable or too large
// file, or memory is short.
std::unique_ptr<char[]> RenderCaptureFile(const char *path, std::uint32_t width,
                                          std::uint32_t height);

}  // namespace morvane::pdf

#endif
