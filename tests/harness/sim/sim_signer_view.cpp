// The simulated pad's own drawing: region frames, button captions and ink.
#include "sim/sim_signer_view.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "morvane/morvane-fonts.h"
#include "sim/sim_legacy_regions.h"
#include "support/byte_helpers.h"

namespace morvane::sim {

namespace {

// Ids 1 and 2 are the pen input reports on_pen accepts; id 23 is the stored coordinate range that
// to_pixel scales by.
constexpr uint8_t kCoordinate = 1;
constexpr uint8_t kExtendedCoordinate = 2;
constexpr uint8_t kCoordinateRange = 23;

// Region record: type in byte 1 (0 container, 1 button), flags in byte 2
// (sim_legacy_regions.h), the inclusive rectangle as little-endian x0, x1,
// y0, y1 from byte 8, the foreground colour (r, g, b, a) from byte 16, a
// container's ink enable in byte 24, the caption from byte 28.
constexpr uint8_t kContainer = 0;
constexpr uint8_t kButton = 1;
constexpr size_t kCaptionOffset = 28;

// Both edges are inclusive: a point on x1 or y1 is inside.
struct Rect {
    int x0, y0, x1, y1;
    bool contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

using test_support::le16;

// The record holds x0, x1, y0, y1 at offsets 8, 10, 12 and 14, while Rect is ordered x0, y0, x1,
// y1, hence the argument order 8, 12, 10, 14.
Rect rect_of(const std::vector<uint8_t> &record) {
    return Rect{le16(record, 8), le16(record, 12), le16(record, 10), le16(record, 14)};
}

// This packs r, g, b into 0xRRGGBBAA with alpha forced to 0xFF, ignoring the record's own alpha
// byte; bytes 0x10, 0x20, 0x30 give 0x102030FF.
morvane_gcolor foreground_of(const std::vector<uint8_t> &record) {
    return static_cast<morvane_gcolor>(record[16]) << 24 |
           static_cast<morvane_gcolor>(record[17]) << 16 |
           static_cast<morvane_gcolor>(record[18]) << 8 | 0xFFu;
}

// Both kVisible and kInUse must be set; an empty record counts as hidden.
bool shown(const std::vector<uint8_t> &record) {
    return !record.empty() && (record[2] & (kVisible | kInUse)) == (kVisible | kInUse);
}

// Regions 1 to region_count of the working layer, in number order; draw order and on_pen's
// first-match order follow it.
std::vector<std::vector<uint8_t>> regions_of(const SimPad &pad) {
    std::vector<std::vector<uint8_t>> regions;
    for (unsigned n = 1; n <= pad.profile().region_count; ++n) {
        auto record = legacy_region(pad, RegionLayer::Working, static_cast<uint8_t>(n));
        if (shown(record))
            regions.push_back(std::move(record));
    }
    return regions;
}

struct Segment {
    int x0, y0, x1, y1;
    morvane_gcolor color;
};

// The ink of one pad: the segments drawn so far and where the pen was.
struct Ink {
    std::vector<Segment> segments;
    std::optional<std::pair<int, int>> last;  // the last inked point, pen down
};

// This maps a pad's address to a weak handle on its ink; the watcher closure holds the shared_ptr,
// so an entry expires once that closure is gone.
std::mutex registry_mutex;
std::map<const SimPad *, std::weak_ptr<Ink>> &registry() {
    // The map is never freed, so it stays usable while statics are destroyed.
    static auto *inks = new std::map<const SimPad *, std::weak_ptr<Ink>>;
    return *inks;
}

// This yields null for a pad that never got ink (no display) or whose ink has expired.
std::shared_ptr<Ink> ink_of(SimPad &pad) {
    std::lock_guard lock(registry_mutex);
    const auto found = registry().find(&pad);
    return found != registry().end() ? found->second.lock() : nullptr;
}

// The display pixel under a digitizer position, scaled by the pad's own
// coordinate range.
std::pair<int, int> to_pixel(const SimPad &pad, int x, int y) {
    // A range shorter than 9 bytes or a zero maximum leaves the coordinate unscaled; on the
    // default pad, x_max 4799 maps x 2400 to 2400 * 240 / 4800 = 120.
    const std::vector<uint8_t> range = pad.stored(kCoordinateRange);
    const int x_max = range.size() > 8 ? le16(range, 3) : 0;
    const int y_max = range.size() > 8 ? le16(range, 7) : 0;
    const Profile &p = pad.profile();
    return {x_max > 0 ? x * p.width / (x_max + 1) : x, y_max > 0 ? y * p.height / (y_max + 1) : y};
}

// A pen report: the pad inks the segment from the last point when the pen
// stays down inside one container that takes ink.
void on_pen(SimPad &pad, Ink &ink, std::span<const uint8_t> report) {
    const bool pen = (report[0] == kCoordinate && report.size() >= 6) ||
                     (report[0] == kExtendedCoordinate && report.size() >= 7);
    if (!pen)
        return;
    const bool down = (report[1] & 1) != 0;
    const auto [x, y] = to_pixel(pad, le16(report, 2), le16(report, 4));
    // last is cleared first, so a lifted pen or a point outside any inking container ends the
    // stroke.
    std::optional<std::pair<int, int>> previous = ink.last;
    ink.last.reset();
    if (!down)
        return;
    // The first container taking ink that holds the point wins; a segment is added only if the
    // previous point lies in that same container, so strokes never bridge containers.
    for (const auto &region : regions_of(pad)) {
        if (region[1] != kContainer || (region[24] & 1) == 0 || !rect_of(region).contains(x, y))
            continue;
        if (previous && rect_of(region).contains(previous->first, previous->second))
            ink.segments.push_back(
                Segment{previous->first, previous->second, x, y, foreground_of(region)});
        ink.last = std::make_pair(x, y);
        return;
    }
}

// Expired entries are pruned before the new one is added, so a new pad at a reused address
// replaces a stale entry.
void install_ink(SimPad &pad) {
    if (!pad.profile().has_display)
        return;
    auto ink = std::make_shared<Ink>();
    {
        std::lock_guard lock(registry_mutex);
        std::erase_if(registry(), [](const auto &entry) { return entry.second.expired(); });
        registry()[&pad] = ink;
    }
    // The watcher runs under the pad's lock, which is why signer_view and clear_ink take
    // pad.mutex() to touch the segments.
    pad.watch_input([&pad, ink](std::span<const uint8_t> report) { on_pen(pad, *ink, report); });
}

const RegisterInstaller register_ink(&install_ink);

// A frame is drawn only with kHasFrame; a button's caption runs from byte 28 to the first zero or
// the record's end, is widened to int32 and zero-terminated, and is centred in the rectangle.
void draw_region(morvane_bitmap &bitmap, const std::vector<uint8_t> &record) {
    const Rect rect = rect_of(record);
    const morvane_gcolor color = foreground_of(record);
    if ((record[2] & kHasFrame) != 0)
        morvane_draw_rectangle(&bitmap, rect.x0, rect.y0, rect.x1, rect.y1, color);
    if (record[1] != kButton)
        return;
    std::vector<int32_t> caption;
    for (size_t i = kCaptionOffset; i < record.size() && record[i] != 0; ++i)
        caption.push_back(record[i]);
    caption.push_back(0);
    enhanced_draw_string_aligned(&bitmap, &morvane_default, caption.data(), rect.x0, rect.y0,
                                 rect.x1, rect.y1, MORVANE_ALIGN_MIDDLE, MORVANE_ALIGN_MIDDLE,
                                 color);
}

}  // namespace

Screen signer_view(SimPad &pad) {
    Screen screen = screen_of(pad);
    if (screen.width == 0 || screen.height == 0)
        return screen;
    // Rows are 24-bit and padded to 4 bytes: width 240 gives 720 bytes, plus 54 bytes ahead of the
    // rows.
    const int row_size = ((24 * screen.width + 31) / 32) * 4;
    std::vector<uint8_t> buffer(54 + static_cast<size_t>(row_size) * screen.height);
    morvane_bitmap bitmap{};
    morvane_bitmap_init(&bitmap, buffer.data(), screen.width, screen.height);
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x)
            morvane_set_pixel(&bitmap, x, y, screen.rgb_at(x, y) << 8 | 0xFFu);

    // Segments are copied under the pad's lock so pen reports can keep arriving while drawing
    // runs.
    std::vector<Segment> segments;
    if (const auto ink = ink_of(pad)) {
        std::lock_guard lock(pad.mutex());
        segments = ink->segments;
    }
    // Layering is host content first, then region frames and captions, then ink on top.
    for (const auto &region : regions_of(pad)) draw_region(bitmap, region);
    // A one-bit display shows no grey, so its ink has no smoothed edges.
    const bool grey_levels = pad.profile().color_depth > 1;
    for (const Segment &s : segments) {
        if (grey_levels)
            morvane_draw_thick_aa_line(&bitmap, s.x0, s.y0, s.x1, s.y1, 1.5f, s.color);
        else
            morvane_draw_thick_line(&bitmap, s.x0, s.y0, s.x1, s.y1, 2.0f, s.color);
    }

    // This reads the composite back into rgb and sets grey to the plain mean of the three
    // channels.
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x) {
            const morvane_gcolor color = morvane_get_pixel(&bitmap, x, y);
            const size_t index = static_cast<size_t>(y) * screen.width + x;
            screen.rgb[index * 3] = static_cast<uint8_t>(color >> 24);
            screen.rgb[index * 3 + 1] = static_cast<uint8_t>(color >> 16);
            screen.rgb[index * 3 + 2] = static_cast<uint8_t>(color >> 8);
            screen.grey[index] = static_cast<uint8_t>(
                (screen.rgb[index * 3] + screen.rgb[index * 3 + 1] + screen.rgb[index * 3 + 2]) /
                3);
        }
    return screen;
}

// Resetting last as well makes the next pen-down point start a fresh stroke instead of joining the
// old one.
void clear_ink(SimPad &pad) {
    if (const auto ink = ink_of(pad)) {
        std::lock_guard lock(pad.mutex());
        ink->segments.clear();
        ink->last.reset();
    }
}

}  // namespace morvane::sim
