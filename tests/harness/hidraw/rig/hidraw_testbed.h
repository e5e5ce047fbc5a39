// A umockdev testbed that presents simulated pads as hidraw nodes, so the
// real driver talks to them through real libudev and real descriptors:
//
//   sysfs   the kernel's tree of a USB HID device (sysfs_tree.h): usb
//           device -> usb interface -> hid device (with its
//           report_descriptor) -> hidraw/hidrawN (/dev/hidrawN), with the
//           attributes and uevent properties the kernel writes
//   node    a FIFO in packet mode; ioctls (report descriptor, get and set
//           feature) and writes are answered by the SimPad, reads see the
//           FIFO, into which the pad's input queue is written as soon as
//           reports arrive (on the pushing thread; a pump thread only when
//           the node was full), each read one whole report, at most 64
//           waiting (the rest wait in the pad); reads go to the FIFO directly
//           (node_read_shim.cpp), fstat of it reports the character device
//           (node_stat_shim.cpp)
//   events  add on attach, remove on unplug
//
// The process must run under the umockdev preload (preload.h). Children
// started later inherit the testbed through UMOCKDEV_DIR and LD_PRELOAD.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/sim_pad.h"

namespace morvane::hidraw {

struct NodeOptions {
    // Override of the USB identity; the profile's by default.
    std::optional<uint16_t> vendor_id;
    std::optional<uint16_t> product_id;
    // Replaces the descriptor built from the pad's report table.
    std::optional<std::vector<uint8_t>> descriptor;
    // false: the hidraw node hangs off an I2C device, as a touchpad's does.
    bool usb_parent = true;
    // false: the USB device has no idVendor attribute.
    bool vendor_attribute = true;
    // Node number N of /dev/hidrawN; the next free one by default.
    std::optional<int> index;

    static NodeOptions without_usb_parent() {
        NodeOptions options;
        options.usb_parent = false;
        return options;
    }
    static NodeOptions without_vendor_attribute() {
        NodeOptions options;
        options.vendor_attribute = false;
        return options;
    }
    static NodeOptions with_descriptor(std::vector<uint8_t> bytes) {
        NodeOptions options;
        options.descriptor = std::move(bytes);
        return options;
    }
};

// What reached a node's ioctl handler.
struct IoctlCounts {
    int descriptor_size = 0;
    int descriptor = 0;
    int get_feature = 0;
    int set_feature = 0;
    int other = 0;
    int features() const { return get_feature + set_feature; }
    int hid_requests() const { return descriptor_size + descriptor + features(); }
};

class SimNode;

class HidrawTestbed {
  public:
    HidrawTestbed();
    ~HidrawTestbed();
    HidrawTestbed(const HidrawTestbed &) = delete;
    HidrawTestbed &operator=(const HidrawTestbed &) = delete;

    // Presents `pad` as the next hidraw node (hidraw0, hidraw1, ...).
    SimNode &attach(std::shared_ptr<sim::SimPad> pad, NodeOptions options = {});

    // Pulls the pad out: reads fail with EIO and ioctls with ENODEV at once
    // (a blocked poll wakes), then the "remove" event, then the sysfs tree
    // and the node disappear.
    void unplug(SimNode &node);

    // From now on the node answers no ioctl (ENOTTY), like a device that is
    // no HID device at all.
    void refuse_ioctls(SimNode &node);

    // Sends another "add" event for a node that is present.
    void announce(SimNode &node);

    // Plugs an unplugged node's pad back in: a fresh pad of the same
    // profile on the same node path, announced with an "add" event.
    SimNode &replug(SimNode &node);

    const std::vector<std::unique_ptr<SimNode>> &nodes() const { return nodes_; }
    std::string root() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<std::unique_ptr<SimNode>> nodes_;
};

class SimNode {
  public:
    ~SimNode();
    SimNode(const SimNode &) = delete;
    SimNode &operator=(const SimNode &) = delete;

    const std::string &path() const { return path_; }  // "/dev/hidrawN"
    sim::SimPad &pad() const { return *pad_; }
    std::shared_ptr<sim::SimPad> shared_pad() const { return pad_; }
    IoctlCounts ioctls() const;
    bool unplugged() const;
    // Input reports written into the node so far.
    int inputs_delivered() const;
    const std::vector<uint8_t> &descriptor() const { return descriptor_; }

    // The umockdev handlers' view of the node.
    struct State;
    State *state_for_handlers() const { return state_.get(); }

  private:
    friend class HidrawTestbed;
    SimNode() = default;

    std::string path_;
    std::shared_ptr<sim::SimPad> pad_;
    std::vector<uint8_t> descriptor_;
    std::unique_ptr<State> state_;
};

}  // namespace morvane::hidraw
