// Counts the udev objects the library takes and releases. The test binary
// defines the libudev entry points the driver calls; each forwards to the
// real libudev and counts, so a test can assert that nothing is left.
#pragma once

namespace morvane::hidraw {

struct UdevCounts {
    int contexts = 0;       // udev_new - udev_unref
    int enumerations = 0;   // udev_enumerate_new - udev_enumerate_unref
    int devices = 0;        // new_from_syspath/devnum + monitor_receive_device - udev_device_unref
    int monitors = 0;       // udev_monitor_new_from_netlink - udev_monitor_unref
    int monitors_made = 0;  // ever
};

UdevCounts udev_counts();

// The next monitors cannot be made (udev_monitor_new_from_netlink gives
// null), as on a system without a udev netlink socket.
void refuse_udev_monitors(bool refuse);

}  // namespace morvane::hidraw
