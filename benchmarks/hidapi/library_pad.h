// This library's record of one pad: a fresh listing, the pad's record in
// it, opened.
#pragma once

#include <string>

#include "morvane/morvane-device.h"

namespace morvane::bench {

class LibraryPad {
  public:
    LibraryPad() = default;
    ~LibraryPad() { release(); }
    LibraryPad(const LibraryPad &) = delete;
    LibraryPad &operator=(const LibraryPad &) = delete;

    // Lists the pads and finds the record of `node`, unopened.
    bool find(const std::string &node);
    // find, then morvane_open_device.
    bool open(const std::string &node);
    morvane_device *device() const { return device_; }
    // Closes the record when it is still open and frees the listing.
    void release();

  private:
    morvane_device *list_ = nullptr;
    morvane_device *device_ = nullptr;
};

}  // namespace morvane::bench
