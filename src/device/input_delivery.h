// Readers of a record's attachments. A delivery (parse, then the input
// callbacks) or a parse on its own registers as a reader for its duration:
// it copies the callback list and the button view under the slot lock, and
// while any reader of a record is alive a close leaves the region tables
// for the last reader to free. Callbacks therefore run from a snapshot, may
// unregister themselves or close their device, and never see a table freed
// under them.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "device/device_slots.h"
#include "device/input_parse.h"
#include "morvane/morvane-input.h"

namespace morvane::delivery {

// The input callbacks of a record at the moment a delivery began.
class CallbackSnapshot {
  public:
    void assign(const morvane_list *list);
    bool has_list() const { return has_list_; }
    const morvane_input_callback *begin() const { return data(); }
    const morvane_input_callback *end() const { return data() + count_; }

  private:
    const morvane_input_callback *data() const {
        return spill_.empty() ? inline_.data() : spill_.data();
    }

    std::array<morvane_input_callback, 8> inline_{};
    std::vector<morvane_input_callback> spill_;
    size_t count_ = 0;
    bool has_list_ = false;
};

class Reader {
  public:
    enum Kind { kParseOnly, kWithCallbacks };

    Reader(morvane_device *device, Kind kind);
    ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    const input::RegionView &regions() const { return view_; }
    const CallbackSnapshot &callbacks() const { return callbacks_; }

    // True once a close of the record began after this reader started: the
    // remaining callbacks of the snapshot are then not called.
    bool closed_since_start() const;

    // The innermost reader of `device` on this thread, or null.
    static const Reader *current(const morvane_device *device);

    // Readers of `device` on this thread.
    static int on_this_thread(const morvane_device *device);

  private:
    morvane_device *device_;
    slots::Slot *slot_ = nullptr;
    uint32_t closes_at_start_ = 0;
    input::RegionView view_;
    CallbackSnapshot callbacks_;
    const Reader *outer_;
};

}  // namespace morvane::delivery
