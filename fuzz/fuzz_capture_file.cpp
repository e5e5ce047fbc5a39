// libFuzzer target for the capture-file renderer: the first five bytes give
// the box (width, height) and the capacity, the rest is the capture file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "capture_render.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 5) {
        return 0;
    }
    std::uint32_t width = static_cast<std::uint32_t>(data[0] | (data[1] << 8));
    std::uint32_t height = static_cast<std::uint32_t>(data[2] | (data[3] << 8));
    std::size_t rest = size - 5;
    // 0: the capacity the plug-in uses; otherwise a small one, so that cuts happen.
    std::size_t capacity = data[4] == 0 ? rest + morvane::pdf::kRenderSpare : data[4] * 16u + 1;
    std::string_view bytes(reinterpret_cast<const char *>(data + 5), rest);

    auto out = morvane::pdf::render_capture(bytes, width, height, capacity);
    if (!out) {
        std::abort();
    }
    const char *text = out.get();
    std::size_t length = strnlen(text, capacity);
    if (length >= capacity) {
        std::abort();  // not NUL-terminated within the capacity
    }
    std::string_view s(text, length);
    // Only the capture's own text lines may carry these letters.
    std::size_t at = 0;
    while (at < s.size()) {
        std::size_t end = s.find('\n', at);
        std::string_view line = s.substr(at, end == std::string_view::npos ? s.npos : end - at);
        bool operand_line = !line.empty() && line.front() != '(' && line.find("Tj") == line.npos;
        if (operand_line && (line.find("nan") != line.npos || line.find("inf") != line.npos)) {
            std::abort();
        }
        if (end == std::string_view::npos) {
            break;
        }
        at = end + 1;
    }
    return 0;
}
