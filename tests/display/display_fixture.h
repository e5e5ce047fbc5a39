// Fixtures of the display suite: an opened simulated pad whose record
// carries the default font, as open attaches it.
#pragma once

#include <string>
#include <vector>

#include "morvane/morvane-display.h"
#include "morvane/morvane-fonts.h"
#include "sim/sim_display.h"
#include "support/sim_fixture.h"

namespace morvane::display_test {

class DisplayTest : public sim::SimFixture {
  protected:
    void SetUp() override {
        sim::SimFixture::SetUp();
        if (device != nullptr && device->font == nullptr)
            device->font = const_cast<morvane_enhanced_font *>(&morvane_default);
    }

    std::vector<sim::DisplayChunk> chunks() const { return sim::chunks_of(*pad); }
    size_t chunks_sent() const { return pad->count(sim::Direction::Set, 103); }
};

// A pad of another size and colour depth.
inline sim::Profile pad_profile(uint16_t width, uint16_t height, uint8_t depth) {
    sim::Profile profile;
    profile.path = "sim:display";
    profile.width = width;
    profile.height = height;
    profile.color_depth = depth;
    return profile;
}

// A white bitmap over a buffer of its own.
class OwnedBitmap {
  public:
    OwnedBitmap(int width, int height)
        : buffer_(54 + static_cast<size_t>(((24 * width + 31) / 32) * 4) * height) {
        morvane_bitmap_init(&bitmap_, buffer_.data(), width, height);
    }
    OwnedBitmap(const OwnedBitmap &) = delete;
    OwnedBitmap &operator=(const OwnedBitmap &) = delete;

    morvane_bitmap *get() { return &bitmap_; }
    const morvane_bitmap &operator*() const { return bitmap_; }

  private:
    std::vector<uint8_t> buffer_;
    morvane_bitmap bitmap_{};
};

}  // namespace morvane::display_test
