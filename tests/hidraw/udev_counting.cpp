// Counting wrappers of the libudev entry points; see udev_counting.h.
#include "hidraw/udev_counting.h"

#include <dlfcn.h>
#include <libudev.h>

#include <atomic>
#include <cstring>

namespace morvane::hidraw {

namespace {

// contexts, enumerations, devices and monitors go up on each successful create and down on each
// release call, so 0 means balanced. monitors_made only ever goes up. They are atomics because the
// wrapped entry points can be called from any thread.
std::atomic<int> contexts{0}, enumerations{0}, devices{0}, monitors{0}, monitors_made{0};
std::atomic<bool> refuse_monitors{false};

// dlsym with RTLD_NEXT finds the definition that comes after this binary's, which is libudev's
// own. The symbol is turned into a function pointer by memcpy, and the static_assert guarantees
// the two sizes match.
template <typename Fn>
Fn real(const char *name) {
    static_assert(sizeof(Fn) == sizeof(void *));
    void *symbol = dlsym(RTLD_NEXT, name);
    Fn fn;
    std::memcpy(&fn, &symbol, sizeof fn);
    return fn;
}

}  // namespace

// Each counter is loaded on its own, so the result is not one snapshot taken at a single instant
// while other threads are still calling.
UdevCounts udev_counts() {
    return UdevCounts{contexts.load(), enumerations.load(), devices.load(), monitors.load(),
                      monitors_made.load()};
}

void refuse_udev_monitors(bool refuse) {
    refuse_monitors.store(refuse);
}

}  // namespace morvane::hidraw

using morvane::hidraw::contexts;
using morvane::hidraw::devices;
using morvane::hidraw::enumerations;
using morvane::hidraw::monitors;
using morvane::hidraw::monitors_made;
using morvane::hidraw::real;
using morvane::hidraw::refuse_monitors;

extern "C" {

// The static lookup runs once, on the first call. Only a non-null result is counted, so a failed
// creation leaves the counter unchanged.
struct udev *udev_new(void) {
    static auto fn = real<struct udev *(*)(void)>("udev_new");
    struct udev *made = fn();
    if (made != nullptr)
        ++contexts;
    return made;
}

// The count drops once per call with a non-null pointer, whether or not the call frees the object.
// The counts therefore track calls, not live references.
struct udev *udev_unref(struct udev *context) {
    static auto fn = real<struct udev *(*)(struct udev *)>("udev_unref");
    if (context != nullptr)
        --contexts;
    return fn(context);
}

struct udev_enumerate *udev_enumerate_new(struct udev *context) {
    static auto fn = real<struct udev_enumerate *(*)(struct udev *)>("udev_enumerate_new");
    struct udev_enumerate *made = fn(context);
    if (made != nullptr)
        ++enumerations;
    return made;
}

struct udev_enumerate *udev_enumerate_unref(struct udev_enumerate *enumeration) {
    static auto fn =
        real<struct udev_enumerate *(*)(struct udev_enumerate *)>("udev_enumerate_unref");
    if (enumeration != nullptr)
        --enumerations;
    return fn(enumeration);
}

struct udev_device *udev_device_new_from_syspath(struct udev *context, const char *syspath) {
    static auto fn =
        real<struct udev_device *(*)(struct udev *, const char *)>("udev_device_new_from_syspath");
    struct udev_device *made = fn(context, syspath);
    if (made != nullptr)
        ++devices;
    return made;
}

struct udev_device *udev_device_new_from_devnum(struct udev *context, char type, dev_t devnum) {
    static auto fn =
        real<struct udev_device *(*)(struct udev *, char, dev_t)>("udev_device_new_from_devnum");
    struct udev_device *made = fn(context, type, devnum);
    if (made != nullptr)
        ++devices;
    return made;
}

// A device received from a monitor is counted with the devices, because the caller must release it
// with udev_device_unref like any other device.
struct udev_device *udev_monitor_receive_device(struct udev_monitor *monitor) {
    static auto fn =
        real<struct udev_device *(*)(struct udev_monitor *)>("udev_monitor_receive_device");
    struct udev_device *made = fn(monitor);
    if (made != nullptr)
        ++devices;
    return made;
}

struct udev_device *udev_device_unref(struct udev_device *device) {
    static auto fn = real<struct udev_device *(*)(struct udev_device *)>("udev_device_unref");
    if (device != nullptr)
        --devices;
    return fn(device);
}

struct udev_monitor *udev_monitor_new_from_netlink(struct udev *context, const char *name) {
    static auto fn = real<struct udev_monitor *(*)(struct udev *, const char *)>(
        "udev_monitor_new_from_netlink");
    // The refusal comes after the static lookup but before the real call, so no monitor is created
    // and neither counter moves.
    if (refuse_monitors.load())
        return nullptr;
    struct udev_monitor *made = fn(context, name);
    if (made != nullptr) {
        ++monitors;
        ++monitors_made;
    }
    return made;
}

struct udev_monitor *udev_monitor_unref(struct udev_monitor *monitor) {
    static auto fn = real<struct udev_monitor *(*)(struct udev_monitor *)>("udev_monitor_unref");
    if (monitor != nullptr)
        --monitors;
    return fn(monitor);
}

}  // extern "C"
