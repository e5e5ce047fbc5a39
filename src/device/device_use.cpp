// Freeing a record at once, or at the end of the outermost stretch of code
// on this thread that still uses it.
#include "device/device_use.h"

#include <algorithm>
#include <vector>

#include "device/device_record.h"
#include "morvane/morvane-driver.h"

namespace morvane::device_use {

namespace {

thread_local const Scope *innermost = nullptr;
thread_local std::vector<morvane_device *> *frees_pending = nullptr;

bool pending(const morvane_device *device) {
    return frees_pending != nullptr &&
           std::find(frees_pending->begin(), frees_pending->end(), device) != frees_pending->end();
}

void free_now(morvane_device *device) {
    // The driver's free_device releases the library's part too; doing it
    // here first means a driver that forgets leaves nothing behind.
    release_record(device);
    device->driver->free_device(device);
}

}  // namespace

Scope::Scope(morvane_device *device) : device_(device), outer_(innermost) {
    innermost = this;
}

Scope::~Scope() {
    innermost = outer_;
    for (const Scope *scope = outer_; scope != nullptr; scope = scope->outer_)
        if (scope->device_ == device_)
            return;
    if (!pending(device_))
        return;
    std::erase(*frees_pending, device_);
    if (frees_pending->empty()) {
        delete frees_pending;
        frees_pending = nullptr;
    }
    free_now(device_);
}

void free_record(morvane_device *device) {
    for (const Scope *scope = innermost; scope != nullptr; scope = scope->outer_) {
        if (scope->device_ != device)
            continue;
        if (frees_pending == nullptr)
            frees_pending = new std::vector<morvane_device *>;
        if (!pending(device))
            frees_pending->push_back(device);
        return;
    }
    free_now(device);
}

}  // namespace morvane::device_use
