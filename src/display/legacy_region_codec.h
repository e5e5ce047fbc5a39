// The wire form of one legacy region record: a common part (number, type,
// flags, rectangle, colours), four type-specific bytes and, for buttons,
// the caption. A record is C + 29 bytes, C the pad's caption length.
// Tables (reports 110, 111), the set-region report (112) and the device
// region records of the newer model share this form.
#pragma once

#include <cstddef>
#include <cstdint>

#include "morvane/morvane-regions.h"

namespace morvane::regions {

inline constexpr size_t kRecordFixedLength = 29;
inline constexpr size_t kTypeSpecificOffset = 24;
inline constexpr size_t kCaptionOffset = 28;

constexpr size_t record_length(uint8_t caption_length) {
    return caption_length + kRecordFixedLength;
}

// Decodes one record into `region`, which is zero-filled first so members
// the type does not carry read 0. A caption takes at most
// min(caption_length, 99) bytes and is always terminated.
void decode_region(const uint8_t *wire, uint8_t caption_length, morvane_device_region_info *region);

// Encodes one record into `wire` (record_length(caption_length) bytes,
// zeroed by the caller). Flags go out as 0 or 1 and multi-bit fields
// masked. The 16-bit reserved value of the type-specific part goes out as
// its low byte with byte 27 left 0 (what the pad's firmware expects).
// A caption is cut to caption_length bytes and never read past its member.
void encode_region(const morvane_device_region_info &region, uint8_t caption_length, uint8_t *wire);

}  // namespace morvane::regions

extern "C" {
// Decodes a report-110 or report-111 buffer (records from byte 1) into
// `region_count` records.
void morvane_parse_regions(const uint8_t *buffer, morvane_device_region_info *regions,
                           uint8_t region_count, uint8_t caption_length);
}
