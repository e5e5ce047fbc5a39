// The list of open devices and its recursive lock.
#include <mutex>

#include "base/log.h"
#include "morvane/morvane-device.h"
#include "morvane/morvane-driver.h"
#include "morvane/morvane-event.h"

namespace {

morvane_list *morvane_open_devices = nullptr;

// Created once, also when two threads ask for it at the same moment; never
// destroyed, so a late unlock after shut-down stays valid.
morvane_mutex &open_mutex() {
    static morvane_mutex mutex;
    static std::once_flag open_mutex_init;
    std::call_once(open_mutex_init, [] { morvane_mutex_init(&mutex); });
    return mutex;
}

}  // namespace

extern "C" {

void morvane_lock_open_devices(void) {
    morvane_mutex_lock(&open_mutex());
}

void morvane_unlock_open_devices(void) {
    morvane_mutex_unlock(&open_mutex());
}

morvane_list *morvane_get_open_devices(void) {
    morvane_lock_open_devices();
    morvane_list *list = morvane_open_devices;
    morvane_unlock_open_devices();
    return list;
}

void morvane_set_open_devices(morvane_list *list) {
    morvane_lock_open_devices();
    morvane_open_devices = list;
    morvane_unlock_open_devices();
}

}  // extern "C"
