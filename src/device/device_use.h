// Stretches of code in which the library still uses a record after calling
// out to the application: a driver's read (the driver looks at the record
// after its delivery) and a delivery. A record that an input callback frees
// inside such a stretch on the same thread is closed and taken off the
// open-device list at once, and freed when the outermost stretch ends, so
// that nothing of the library touches it after it is gone.
#pragma once

#include "morvane/morvane-device.h"

namespace morvane::device_use {

class Scope {
  public:
    explicit Scope(morvane_device *device);
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

  private:
    friend void free_record(morvane_device *device);
    morvane_device *device_;
    const Scope *outer_;
};

// Frees `device` now, or, when this thread is inside a Scope of it, when
// the outermost one ends. The record is closed and off the open-device list.
void free_record(morvane_device *device);

}  // namespace morvane::device_use
