// What the display shows (report 101) and chunks of pixels (report 103).
#include <cstring>

#include "base/log.h"
#include "morvane/morvane-display.h"
#include "morvane/morvane-status.h"
#include "reports/report_catalog.h"
#include "reports/report_family.h"

namespace morvane::display {

namespace {

// Number of polls handed to wait_for_interlock; when the wait returns false, both setters below
// return MORVANE_CODE_ERROR without sending anything.
constexpr int kDisplayInterlockPolls = 100;

constexpr uint8_t kChunkId = 103;
// The 10 header bytes plus the graphic: the static_assert in encode_chunk ties this to sizeof
// chunk.graphic, so a change to either breaks the build instead of the report.
constexpr size_t kChunkLength = 2049;
constexpr size_t kChunkGraphicOffset = 10;

// The chunk's rectangle is the one big-endian field group of the pad.
void put_be16(uint8_t *buffer, size_t offset, uint16_t value) {
    buffer[offset] = static_cast<uint8_t>(value >> 8);
    buffer[offset + 1] = static_cast<uint8_t>(value & 0xFF);
}

// Builds the report as byte 0 id, bytes 1-8 x, y, width and height (each big-endian), byte 9 bits
// per pixel, then the graphic from byte 10; the whole buffer is zeroed first, so any bytes past
// those fields are 0.
void encode_chunk(const morvane_hid_feature_display_chunk &chunk, report::Buffer &buffer) {
    buffer.fill(0);
    buffer[0] = kChunkId;
    put_be16(buffer.data(), 1, chunk.x);
    put_be16(buffer.data(), 3, chunk.y);
    put_be16(buffer.data(), 5, chunk.width);
    put_be16(buffer.data(), 7, chunk.height);
    buffer[9] = chunk.bits_per_pixel;
    static_assert(kChunkGraphicOffset + sizeof chunk.graphic == kChunkLength);
    std::memcpy(buffer.data() + kChunkGraphicOffset, chunk.graphic, sizeof chunk.graphic);
}

}  // namespace

}  // namespace morvane::display

using namespace morvane;

extern "C" {

morvane_error_code morvane_set_display_content(morvane_device *device,
                                               morvane_hid_feature_display_content content) {
    MORVANE_FUNCTION_SCOPE();
    if (!wait_for_interlock(device, display::kDisplayInterlockPolls, INTERLOCK_DISPLAY))
        return MORVANE_CODE_ERROR;
    return report::set_record(device, morvane::layouts::display_content, content);
}

morvane_error_code morvane_set_display_chunk(morvane_device *device,
                                             morvane_hid_feature_display_chunk chunk) {
    MORVANE_FUNCTION_SCOPE();
    report::Buffer buffer;
    // The report is built before the interlock wait, so nothing else runs between the wait
    // clearing and the send.
    display::encode_chunk(chunk, buffer);
    if (!wait_for_interlock(device, display::kDisplayInterlockPolls, INTERLOCK_DISPLAY))
        return MORVANE_CODE_ERROR;
    // Only a return of 1 from the send counts as success; every other value becomes
    // MORVANE_CODE_ERROR.
    return morvane_hid_set_feature_report(device, buffer.data(), display::kChunkLength) == 1
               ? MORVANE_CODE_SUCCESS
               : MORVANE_CODE_ERROR;
}

}  // extern "C"
