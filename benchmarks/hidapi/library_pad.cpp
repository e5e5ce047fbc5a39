// A listed and opened pad of this library; see library_pad.h.
#include "library_pad.h"

#include <cstdio>

namespace morvane::bench {

bool LibraryPad::find(const std::string &node) {
    // Releasing first closes any record this pad opened before and frees its earlier listing, so
    // find can be called again.
    release();
    morvane_list_devices(&list_);
    // The whole list is scanned, so if two records share the path, the last one is kept. device_
    // points into list_ and is valid only until release.
    for (morvane_device *device = list_; device != nullptr; device = device->next)
        if (device->path != nullptr && node == device->path)
            device_ = device;
    if (device_ == nullptr)
        std::fprintf(stderr, "the library lists no pad at %s\n", node.c_str());
    return device_ != nullptr;
}

bool LibraryPad::open(const std::string &node) {
    if (!find(node))
        return false;
    if (morvane_open_device(device_) != MORVANE_CODE_SUCCESS) {
        std::fprintf(stderr, "morvane_open_device: %s\n", morvane_get_last_error());
        // After a failed open, the listing is freed and device() returns null again.
        release();
        return false;
    }
    return true;
}

void LibraryPad::release() {
    // Only an open record is closed. Both pointers are then nulled, so a later release (as in the
    // destructor) does nothing more.
    if (device_ != nullptr && device_->open)
        morvane_close_device(device_);
    morvane_free_device_list(list_);
    list_ = nullptr;
    device_ = nullptr;
}

}  // namespace morvane::bench
