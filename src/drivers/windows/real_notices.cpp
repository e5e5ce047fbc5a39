// Device-interface notices of the hidden window: which ones concern our
// pads, and what an arrival or a removal does.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/log.h"
#include "build_config.h"
#include "device/hotplug_callbacks.h"
#include "drivers/windows/real_driver.h"
#include "morvane/morvane-driver.h"
#include "morvane/morvane-input.h"

namespace morvane::windows {
namespace {

// Lowers ASCII letters; each char goes through unsigned char so std::tolower gets no negative
// value.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Lower-case four-digit hex, for example 0x2a gives "vid_002a"; it is matched against the lowered
// path, so any letter case matches.
std::string vendor_marker() {
    char text[16];
    std::snprintf(text, sizeof text, "vid_%04x", static_cast<unsigned>(MORVANE_USB_VENDOR_ID));
    return text;
}

// Upper-case hex, matched against the path as given, so only that spelling is found; the "Col02"
// test is exact in the same way.
std::string skipped_product_marker() {
    char text[16];
    std::snprintf(text, sizeof text, "PID_%04X", static_cast<unsigned>(MORVANE_SKIPPED_PRODUCT_ID));
    return text;
}

}  // namespace

bool notice_concerns_pads(const char *path) {
    if (path == nullptr)
        return false;
    if (lower(path).find(vendor_marker()) == std::string::npos)
        return false;
    if (std::strstr(path, "Col02") != nullptr)
        return false;
    return std::strstr(path, skipped_product_marker().c_str()) == nullptr;
}

bool same_path(const char *a, const char *b) {
    // A null on either side compares unequal.
    return a != nullptr && b != nullptr && lower(a) == lower(b);
}

void handle_device_change(bool arrival, const char *path) {
    MORVANE_FUNCTION_SCOPE();
    // Without registered callbacks even a removal does nothing here, open records included.
    if (!hotplug::has_callbacks() || !notice_concerns_pads(path))
        return;
    if (arrival) {
        hotplug::notify(MORVANE_HOTPLUG_ATTACHED, path);
        return;
    }
    // The notice may spell the path in another letter case than the listing
    // did: every open record of that interface is told by its own path.
    std::vector<std::string> unplugged;
    morvane_lock_open_devices();
    if (morvane_list *open_devices = morvane_get_open_devices()) {
        for (morvane_list_item *item = open_devices->first; item != nullptr; item = item->next) {
            auto *device = static_cast<morvane_device *>(item->ptr);
            if (same_path(device->path, path))
                unplugged.emplace_back(device->path);
        }
    }
    morvane_unlock_open_devices();
    // Sorting and dropping duplicates means each distinct spelling is unplugged only once.
    std::sort(unplugged.begin(), unplugged.end());
    unplugged.erase(std::unique(unplugged.begin(), unplugged.end()), unplugged.end());
    // When no open record matches, the notice's own path is unplugged.
    if (unplugged.empty())
        morvane_handle_device_unplug(path);
    for (const std::string &own : unplugged) morvane_handle_device_unplug(own.c_str());
    // Callbacks hear of the removal only after the unplug handling, with the notice's spelling of
    // the path.
    hotplug::notify(MORVANE_HOTPLUG_DETACHED, path);
}

}  // namespace morvane::windows
