// Device regions of the pad's own display content model (report 152): the
// wire codec and the list reader that also tells how many records it read.
//
// A device-region report is C + 34 bytes, C the pad's caption length. Its
// common part differs from the legacy record's (other flag bits, nine
// reserved bytes, other offsets), so it has field tables of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "morvane/morvane-content.h"
#include "morvane/morvane-export.h"

namespace morvane::content {

inline constexpr uint8_t kDeviceRegionReport = 152;
inline constexpr size_t kDeviceRegionFixedLength = 34;
inline constexpr size_t kCaptionOffset = 33;

constexpr size_t device_region_length(uint8_t caption_length) {
    return caption_length + kDeviceRegionFixedLength;
}

// Decodes a whole report (`report.size()` bytes, byte 0 the id) into
// `region`, which is zero-filled first. Only offsets inside the report are
// read, whatever the caption length; a caption takes at most
// min(C, 99) bytes and is always terminated, and a button's resource
// numbers are read only as far as the C-byte caption field reaches.
// `report_id` is set to 152.
void decode_device_region(std::span<const uint8_t> report, uint8_t caption_length,
                          morvane_hid_feature_region *region);

// Encodes `region` into a zeroed report (`report.size()` bytes) under id
// 152. Only offsets inside the report are written, the byte after the
// caption field always 0; the caption contributes its first min(C, 100)
// bytes.
void encode_device_region(const morvane_hid_feature_region &region, uint8_t caption_length,
                          std::span<uint8_t> report);

// Reads a two-byte index or number report (140, 150, 160, 171): byte 1, or
// -1 when the read failed.
int read_index_register(morvane_device *device, uint8_t report_id);

}  // namespace morvane::content

extern "C" {
// morvane_get_device_regions that also stores in `*count` how many records
// the array holds (0 on failure). For the bindings, which need the count.
MORVANE_API morvane_hid_feature_region *morvane_get_device_regions_counted(morvane_device *device,
                                                                           size_t *count);
}
