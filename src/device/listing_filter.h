// What a local driver's listing keeps, HID devices of the maker's vendor
// except one product, and the log lines that tell a user whose pad is not
// listed which devices were seen and why each was left out. The Linux and
// the Windows listing share them, so both logs read the same.
#pragma once

namespace morvane::listing {

// The ids a listing keeps: devices of `vendor`, except `skipped_product`.
struct PadIds {
    unsigned vendor;
    unsigned skipped_product;
};

// Logs at level 400 the vendor a listing keeps and the product it skips.
void log_start(PadIds ids);

// Whether the HID device at `path`, with these ids, is one of the pads.
// Logs at level 400 the device seen and, when it is left out, why.
bool keeps(PadIds ids, const char *path, unsigned vendor, unsigned product);

}  // namespace morvane::listing
