/*
 * Keeps a HID device only when its vendor matches and its product is not the skipped one; each
 * device seen is logged first, and a rejected one gets one reason line.
 */
#include "device/listing_filter.h"

#include "base/log.h"

namespace morvane::listing {

void log_start(PadIds ids) {
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO,
                "Listing HID devices of vendor 0x%04x (product 0x%04x is skipped)", ids.vendor,
                ids.skipped_product);
}

bool keeps(PadIds ids, const char *path, unsigned vendor, unsigned product) {
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO,
                "Found HID device: path: %s, vendor: 0x%04x, product: 0x%04x", path, vendor,
                product);
    if (vendor != ids.vendor) {
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "Skipping HID device %s: vendor 0x%04x is not 0x%04x",
                    path, vendor, ids.vendor);
        return false;
    }
    // Reached only for the kept vendor, so another vendor's device is reported as a vendor
    // mismatch.
    if (product == ids.skipped_product) {
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO,
                    "Skipping HID device %s: product 0x%04x is the skipped product", path, product);
        return false;
    }
    return true;
}

}  // namespace morvane::listing
