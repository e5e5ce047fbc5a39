// The simulated pad's display: a framebuffer fed by display chunks
// (report 103), the display-content command (report 101) and pixel
// read-back (reports 104 and 105).
//
// Chunks: the rectangle is big-endian in bytes 1 to 8, the depth in byte 9,
// the packed pixels from byte 10, column by column from the left, each
// column from the top down, packing running on across columns:
//   1 bit:    a set bit is a dark pixel, first pixel in the most significant bit;
//   4 and 8:  a four-bit grey level per nibble (0 black, 15 white), first
//             pixel in the low nibble;
//   24:       red, green, blue bytes.
// A chunk with another depth, an empty rectangle, more than 16312 bits of
// pixels or a rectangle outside the display is refused and recorded as a
// protocol violation. Every chunk, refused or not, is kept in arrival order.
//
// Pixel read-back: report 104 sets the start position (byte 1 the x, byte 3
// the y; bytes 2 and 4 must be 0, else a violation). A read of report 105
// answers the pixels from that position in the chunks' order: down the
// column from the start row to the bottom, then on from the top of the next
// column, at most 256 and never past the last pixel of the display (so a
// position near the end gives a short reply, one off the display none).
// Each pixel is a = 255, r, g, b. The position then moves on past the
// pixels answered.
//
// The screen starts white. A dark one-bit pixel shows black, a grey level L
// shows 17 L in each channel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "morvane/morvane-graphics.h"
#include "sim/sim_pad.h"
#include "support/ascii_art.h"
#include "support/png_writer.h"

namespace morvane::sim {

// One chunk as the pad received it.
struct DisplayChunk {
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t bits_per_pixel = 0;
    std::vector<uint8_t> graphic;  // the 2039 graphic bytes
};

// What the display shows, row by row from the top, each row from the left.
struct Screen {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;   // red, green, blue per pixel
    std::vector<uint8_t> grey;  // (red + green + blue) / 3 per pixel: 0 black, 255 white

    uint32_t rgb_at(int x, int y) const;  // 0xRRGGBB
    uint8_t grey_at(int x, int y) const { return grey[static_cast<size_t>(y) * width + x]; }
};

// A copy of the pad's screen.
Screen screen_of(SimPad &pad);

// Every chunk received since the pad was attached (or the last clear).
std::vector<DisplayChunk> chunks_of(SimPad &pad);
void clear_chunks(SimPad &pad);

// Every content selector received through report 101, in order.
std::vector<uint8_t> display_contents_of(SimPad &pad);

// Paints one pixel of the pad's screen (for read-back tests).
void paint_screen_pixel(SimPad &pad, int x, int y, uint8_t red, uint8_t green, uint8_t blue);

// The screen as a morvane_bitmap, for the picture helpers. Owns its buffer;
// not copyable, because `bitmap` points into it.
class ScreenBitmap {
  public:
    explicit ScreenBitmap(const Screen &screen);
    ScreenBitmap(const ScreenBitmap &) = delete;
    ScreenBitmap &operator=(const ScreenBitmap &) = delete;

    const morvane_bitmap &bitmap() const { return bitmap_; }

  private:
    std::vector<uint8_t> buffer_;
    morvane_bitmap bitmap_{};
};

// The rest needs the test-support library (morvane-test-support): only a
// suite that calls these links it.

// The rectangle of the pad's screen as ASCII art: '#' for any pixel that is
// not white, '.' for white, one line per row.
inline std::string screen_ascii(SimPad &pad, int x, int y, int width, int height) {
    const ScreenBitmap picture(screen_of(pad));
    return morvane_test::to_ascii_art(picture.bitmap(), x, y, width, height);
}

// Saves a screen as a PNG file, each pixel a scale x scale square.
inline bool save_screen_png(const Screen &screen, const std::string &path, int scale = 4) {
    const ScreenBitmap picture(screen);
    return morvane_test::write_png(picture.bitmap(), path, scale);
}

// Saves what the pad shows now.
inline bool save_screen_png(SimPad &pad, const std::string &path, int scale = 4) {
    return save_screen_png(screen_of(pad), path, scale);
}

// The same, only when MORVANE_TEST_PICTURES names a folder; returns the
// path written or an empty string.
inline std::string save_screen_png_if_requested(SimPad &pad, const std::string &name,
                                                int scale = 4) {
    const ScreenBitmap picture(screen_of(pad));
    return morvane_test::save_png_if_requested(picture.bitmap(), name, scale);
}

}  // namespace morvane::sim
