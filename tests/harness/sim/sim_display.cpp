// The simulated pad's display: reports 101, 103, 104 and 105 over a
// framebuffer of the profile's size.
#include "sim/sim_display.h"
#include "support/byte_helpers.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

namespace morvane::sim {

namespace {

// Handles the simulated pad's display reports through one DisplayState per pad. The handlers that
// install_display adds reach it directly, and the test accessors reach it through a registry keyed
// by pad address. Report 103 chunks are stored, checked and then painted column by column into the
// screen. Report 104 sets a read-back position that each read of report 105 answers from and then
// moves on, while report 101 only records its selector byte. The registry holds weak pointers, so
// the state lives as long as the handlers that capture it.
constexpr uint8_t kContentId = 101;
constexpr uint8_t kChunkId = 103;
constexpr uint8_t kPositionId = 104;
constexpr uint8_t kPixelsId = 105;
constexpr size_t kGraphicOffset = 10;
constexpr size_t kGraphicSize = 2039;
// 2039 graphic bytes times 8 bits: a 24-bit chunk of 26 x 26 uses 16224 bits and passes, while 27
// x 26 uses 16848 and is refused.
constexpr long kBitBudget = 16312;
// A full reply puts 256 pixels of 4 bytes each from byte 7, up to byte 1030.
constexpr size_t kMaxReadBack = 256;

// The display's state, owned by the pad's handlers; every access holds the
// pad's lock.
struct DisplayState {
    Screen screen;
    std::vector<DisplayChunk> chunks;
    std::vector<uint8_t> contents;
    int read_x = 0;
    int read_y = 0;
};

// Pad -> its display state. The handlers own the state, so an entry
// expires with its pad; a new pad at the same address replaces it.
std::mutex registry_mutex;
// A function-local static, so the map is built on first use whatever the order of static
// initialisation.
std::map<const SimPad *, std::weak_ptr<DisplayState>> &registry() {
    static std::map<const SimPad *, std::weak_ptr<DisplayState>> states;
    return states;
}

// Null when the pad never got display state or its handlers, and with them the state, are gone.
std::shared_ptr<DisplayState> state_of(SimPad &pad) {
    std::lock_guard lock(registry_mutex);
    const auto found = registry().find(&pad);
    return found != registry().end() ? found->second.lock() : nullptr;
}

// Formats at most 199 characters; longer text is cut.
std::string describe(const char *fmt, unsigned a, unsigned b, unsigned c, unsigned d, unsigned e) {
    char text[200];
    std::snprintf(text, sizeof text, fmt, a, b, c, d, e);
    return text;
}

uint16_t be16(std::span<const uint8_t> bytes, size_t offset) {
    return static_cast<uint16_t>((bytes[offset] << 8) | bytes[offset + 1]);
}

using test_support::put_le16;

// Writes both buffers together, so rgb and grey agree; the grey level truncates, e.g. pure red
// (255, 0, 0) gives 85. There is no bounds check, so callers keep x and y inside the screen.
void set_pixel(Screen &screen, int x, int y, uint8_t red, uint8_t green, uint8_t blue) {
    const size_t index = static_cast<size_t>(y) * screen.width + x;
    screen.rgb[index * 3] = red;
    screen.rgb[index * 3 + 1] = green;
    screen.rgb[index * 3 + 2] = blue;
    screen.grey[index] = static_cast<uint8_t>((red + green + blue) / 3);
}

// A profile without a display gives a 0 x 0 screen with empty buffers, so every chunk then fails
// the bounds check.
Screen blank_screen(const Profile &profile) {
    Screen screen;
    screen.width = profile.has_display ? profile.width : 0;
    screen.height = profile.has_display ? profile.height : 0;
    const size_t pixels = static_cast<size_t>(screen.width) * screen.height;
    screen.rgb.assign(pixels * 3, 0xFF);
    screen.grey.assign(pixels, 0xFF);
    return screen;
}

// The chunk's pixel `index` (column-major within its rectangle) from the
// packed bytes.
void paint_pixel(Screen &screen, const DisplayChunk &chunk, size_t index) {
    // Column-major: with a chunk height of 4, index 9 is column 2, row 1 of the rectangle.
    const int x = chunk.x + static_cast<int>(index / chunk.height);
    const int y = chunk.y + static_cast<int>(index % chunk.height);
    const std::vector<uint8_t> &g = chunk.graphic;
    switch (chunk.bits_per_pixel) {
        case 1: {
            // Index 9 reads byte 1 under mask 0x40.
            const bool dark = (g[index / 8] & (0x80u >> (index % 8))) != 0;
            const uint8_t level = dark ? 0 : 0xFF;
            set_pixel(screen, x, y, level, level, level);
            break;
        }
        case 4:
        case 8: {
            // Both depths take one nibble per pixel: an even index reads the low nibble, an odd
            // one the high nibble of the same byte.
            const unsigned nibble = index % 2 == 0 ? g[index / 2] & 0x0F : g[index / 2] >> 4;
            // Scales 0..15 to 0..255: 15 gives 255, 8 gives 136.
            const auto level = static_cast<uint8_t>(nibble * 17);
            set_pixel(screen, x, y, level, level, level);
            break;
        }
        default:
            // Only depth 24 reaches here, since receive_chunk refuses every other depth before
            // painting.
            set_pixel(screen, x, y, g[index * 3], g[index * 3 + 1], g[index * 3 + 2]);
            break;
    }
}

bool receive_chunk(SimPad &pad, DisplayState &state, std::span<const uint8_t> bytes) {
    DisplayChunk chunk;
    chunk.x = be16(bytes, 1);
    chunk.y = be16(bytes, 3);
    chunk.width = be16(bytes, 5);
    chunk.height = be16(bytes, 7);
    chunk.bits_per_pixel = bytes[9];
    // Copies a fixed 2039 bytes from byte 10, so the report must reach byte 2048.
    chunk.graphic.assign(bytes.begin() + kGraphicOffset,
                         bytes.begin() + kGraphicOffset + kGraphicSize);
    // Kept before any check, so refused chunks still appear in chunks_of.
    state.chunks.push_back(chunk);

    const unsigned depth = chunk.bits_per_pixel;
    // The checks run in this order and only the first failing one is recorded.
    if (depth != 1 && depth != 4 && depth != 8 && depth != 24) {
        pad.violation(describe("display chunk at (%u, %u) of %u x %u with %u bits per pixel",
                               chunk.x, chunk.y, chunk.width, chunk.height, depth));
        return false;
    }
    if (chunk.width == 0 || chunk.height == 0) {
        pad.violation(describe("empty display chunk at (%u, %u) of %u x %u, %u bits per pixel",
                               chunk.x, chunk.y, chunk.width, chunk.height, depth));
        return false;
    }
    const long bits = static_cast<long>(chunk.width) * chunk.height * static_cast<long>(depth);
    if (bits > kBitBudget) {
        pad.violation(
            describe("display chunk at (%u, %u) of %u x %u at %u bits per pixel is "
                     "over the bit budget",
                     chunk.x, chunk.y, chunk.width, chunk.height, depth));
        return false;
    }
    const Screen &screen = state.screen;
    // The uint16 fields are promoted to int before adding, so x = 65535 plus a width cannot wrap
    // round and pass.
    if (chunk.x + chunk.width > screen.width || chunk.y + chunk.height > screen.height) {
        pad.violation(
            describe("display chunk at (%u, %u) of %u x %u (%u bits per pixel) is "
                     "outside the display",
                     chunk.x, chunk.y, chunk.width, chunk.height, depth));
        return false;
    }
    const size_t pixels = static_cast<size_t>(chunk.width) * chunk.height;
    for (size_t index = 0; index < pixels; ++index) paint_pixel(state.screen, chunk, index);
    return true;
}

bool receive_position(SimPad &pad, DisplayState &state, std::span<const uint8_t> bytes) {
    // The violation is recorded, but the position is still taken and the report accepted.
    if (bytes[2] != 0 || bytes[4] != 0) {
        char text[120];
        std::snprintf(text, sizeof text,
                      "pixel read-back position %u %u %u %u: bytes 2 and 4 must be 0", bytes[1],
                      bytes[2], bytes[3], bytes[4]);
        pad.violation(text);
    }
    // Only the low byte of each coordinate is used, so read-back can start only within the first
    // 256 columns and rows.
    state.read_x = bytes[1];
    state.read_y = bytes[3];
    return true;
}

bool answer_pixels(DisplayState &state, std::span<uint8_t> bytes) {
    // Everything after the id byte is cleared, so unused pixel slots read as 0.
    std::fill(bytes.begin() + 1, bytes.end(), uint8_t{0});
    const Screen &screen = state.screen;
    int x = state.read_x;
    int y = state.read_y;
    // The reply echoes the start position little-endian in bytes 1 to 4, with the count in bytes 5
    // and 6.
    put_le16(bytes, 1, static_cast<unsigned>(x));
    put_le16(bytes, 3, static_cast<unsigned>(y));
    size_t count = 0;
    // A start off the display (x at or past the width, or y at or past the height) answers a count
    // of 0 and leaves the position unchanged.
    while (count < kMaxReadBack && x < screen.width && y < screen.height) {
        const uint32_t rgb = screen.rgb_at(x, y);
        uint8_t *pixel = bytes.data() + 7 + 4 * count;
        pixel[0] = 0xFF;
        pixel[1] = static_cast<uint8_t>(rgb >> 16);
        pixel[2] = static_cast<uint8_t>(rgb >> 8);
        pixel[3] = static_cast<uint8_t>(rgb);
        ++count;
        // Reaching the bottom wraps to the top of the next column: starting at row height - 2
        // answers two pixels of column x, then goes on from row 0 of column x + 1.
        if (++y == screen.height) {
            y = 0;
            ++x;
        }
    }
    put_le16(bytes, 5, static_cast<unsigned>(count));
    // The next read continues from here; after the last pixel x equals the width and further reads
    // answer none.
    state.read_x = x;
    state.read_y = y;
    return true;
}

void install_display(SimPad &pad) {
    // A fresh state per install, whose shared ownership goes to the four handlers below.
    auto state = std::make_shared<DisplayState>();
    state->screen = blank_screen(pad.profile());
    {
        std::lock_guard lock(registry_mutex);
        // Drops entries whose pads are gone, and the assignment replaces any entry left at a
        // reused address.
        std::erase_if(registry(), [](const auto &entry) { return entry.second.expired(); });
        registry()[&pad] = state;
    }
    // The first slot is the read handler and the second the write handler: reports 101, 103 and
    // 104 take writes only, and 105 answers reads only.
    pad.install(kContentId, ReportHandler{nullptr, [state](SimPad &, std::span<const uint8_t> b) {
                                              state->contents.push_back(b[1]);
                                              return true;
                                          }});
    pad.install(kChunkId, ReportHandler{nullptr, [state](SimPad &p, std::span<const uint8_t> b) {
                                            return receive_chunk(p, *state, b);
                                        }});
    pad.install(kPositionId, ReportHandler{nullptr, [state](SimPad &p, std::span<const uint8_t> b) {
                                               return receive_position(p, *state, b);
                                           }});
    pad.install(kPixelsId, ReportHandler{[state](SimPad &, std::span<uint8_t> b) {
                                             return answer_pixels(*state, b);
                                         },
                                         nullptr});
}

const RegisterInstaller register_display(&install_display);

}  // namespace

uint32_t Screen::rgb_at(int x, int y) const {
    const size_t index = (static_cast<size_t>(y) * width + x) * 3;
    // Packs the pixel's three bytes as 0xRRGGBB.
    return static_cast<uint32_t>(rgb[index] << 16 | rgb[index + 1] << 8 | rgb[index + 2]);
}

Screen screen_of(SimPad &pad) {
    const auto state = state_of(pad);
    if (state == nullptr)
        return Screen{};
    std::lock_guard lock(pad.mutex());
    return state->screen;
}

std::vector<DisplayChunk> chunks_of(SimPad &pad) {
    const auto state = state_of(pad);
    if (state == nullptr)
        return {};
    std::lock_guard lock(pad.mutex());
    return state->chunks;
}

void clear_chunks(SimPad &pad) {
    const auto state = state_of(pad);
    if (state == nullptr)
        return;
    std::lock_guard lock(pad.mutex());
    state->chunks.clear();
}

std::vector<uint8_t> display_contents_of(SimPad &pad) {
    const auto state = state_of(pad);
    if (state == nullptr)
        return {};
    std::lock_guard lock(pad.mutex());
    return state->contents;
}

void paint_screen_pixel(SimPad &pad, int x, int y, uint8_t red, uint8_t green, uint8_t blue) {
    const auto state = state_of(pad);
    if (state == nullptr)
        return;
    std::lock_guard lock(pad.mutex());
    Screen &screen = state->screen;
    // Coordinates off the screen are ignored.
    if (x < 0 || y < 0 || x >= screen.width || y >= screen.height)
        return;
    set_pixel(screen, x, y, red, green, blue);
}

ScreenBitmap::ScreenBitmap(const Screen &screen) {
    // Each row of 24-bit pixels is padded to a multiple of 4 bytes: width 10 needs 30 bytes and
    // gets 32.
    const int row_size = ((24 * screen.width + 31) / 32) * 4;
    buffer_.assign(54 + static_cast<size_t>(row_size) * screen.height, 0);
    morvane_bitmap_init(&bitmap_, buffer_.data(), screen.width, screen.height);
    // Pixels go in as 0xRRGGBBFF, the colour shifted up with 255 in the low byte.
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x)
            morvane_set_pixel(&bitmap_, x, y, screen.rgb_at(x, y) << 8 | 0xFF);
}

}  // namespace morvane::sim
