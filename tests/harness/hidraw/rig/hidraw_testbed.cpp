// The hidraw testbed; see hidraw_testbed.h.
#include "hidraw/rig/hidraw_testbed.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <umockdev.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <span>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "hidraw/rig/report_descriptor.h"
#include "hidraw/rig/stage_stamps.h"
#include "hidraw/rig/sysfs_tree.h"

namespace morvane::hidraw {

namespace {

constexpr unsigned kSetFeatureNr = 0x06;
constexpr unsigned kGetFeatureNr = 0x07;
constexpr uint8_t kSerialReport = 27;
// Reports a hidraw reader's queue holds; one page of the node's pipe each.
constexpr int kNodeQueue = 64;

// g_free'd text owned by a std::string.
std::string take(gchar *text) {
    std::string copy = text != nullptr ? text : "";
    g_free(text);
    return copy;
}

// The serial number the pad reports about itself is its USB serial string.
std::string serial_text(const sim::SimPad &pad) {
    if (!pad.declares(kSerialReport))
        return "";
    const std::vector<uint8_t> report = pad.stored(kSerialReport);
    std::string text;
    for (size_t i = 1; i < report.size() && report[i] != 0 && report[i] != 0xFF; ++i)
        text.push_back(static_cast<char>(report[i]));
    return text;
}

// NULL-terminated name/value array of g_strdup'd texts.
std::vector<gchar *> pairs_of(const NameValues &values) {
    std::vector<gchar *> out;
    for (const auto &[name, value] : values) {
        out.push_back(g_strdup(name.c_str()));
        out.push_back(g_strdup(value.c_str()));
    }
    out.push_back(nullptr);
    return out;
}

std::string add_device(UMockdevTestbed *testbed, const SysfsDevice &device,
                       const std::string &parent) {
    std::vector<gchar *> attributes = pairs_of(device.attributes);
    std::vector<gchar *> properties = pairs_of(device.properties);
    std::string path = take(umockdev_testbed_add_devicev(
        testbed, device.subsystem.c_str(), device.name.c_str(),
        parent.empty() ? nullptr : parent.c_str(), attributes.data(), properties.data()));
    for (gchar *text : attributes) g_free(text);
    for (gchar *text : properties) g_free(text);
    return path;
}

}  // namespace

struct SimNode::State {
    HidrawTestbed *testbed = nullptr;
    UMockdevIoctlBase *handler = nullptr;
    std::string top_syspath;  // the USB (or I2C) device: removing it removes all
    std::string hidraw_syspath;
    std::string fifo_path;
    int fifo_fd = -1;
    std::atomic<bool> unplugged{false};
    std::atomic<bool> refuse_ioctls{false};
    std::atomic<int> inputs{0};
    // A report taken from the pad that found the node full; under
    // NodeFeeding::mutex.
    std::optional<std::vector<uint8_t>> held;
    mutable std::mutex counts_mutex;
    IoctlCounts counts;
    // Held by every handler while it runs on umockdev's worker thread; the
    // testbed takes it once after detaching, so no handler still runs (and
    // the sanitizer sees that: the worker's own locks are not instrumented).
    std::mutex handler_mutex;
};

// What the testbed shares with the pads' input listeners, which may outlive
// it: the lock under which nodes are fed, and the input pump's wake-up.
struct NodeFeeding {
    // Held while a node is fed and while the list of nodes changes.
    std::mutex mutex;
    bool closed = false;  // the testbed and its nodes are gone
    int wakeup = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ~NodeFeeding() { close(wakeup); }
    void wake() const {
        const uint64_t one = 1;
        (void)!write(wakeup, &one, sizeof one);
    }
    void clear() const {
        uint64_t count = 0;
        (void)!read(wakeup, &count, sizeof count);
    }
};

struct HidrawTestbed::Impl {
    UMockdevTestbed *testbed = nullptr;
    std::string root;
    std::shared_ptr<NodeFeeding> feeding = std::make_shared<NodeFeeding>();
    std::vector<SimNode *> pumped;  // the pump's view of nodes_, under feeding->mutex
    std::atomic<bool> stop{false};
    std::thread pump;

    void pump_inputs();
};

namespace {

void complete_error(UMockdevIoctlClient *client, int error) {
    umockdev_ioctl_client_complete(client, -1, error);
}

// Copies `size` bytes of the caller's argument, lets `answer` work on them
// and writes them back; `answer` returns the ioctl result or -errno.
template <typename Answer>
void with_argument(UMockdevIoctlClient *client, size_t size, Answer answer) {
    GError *error = nullptr;
    UMockdevIoctlData *data =
        umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, size, &error);
    if (data == nullptr) {
        g_clear_error(&error);
        complete_error(client, EFAULT);
        return;
    }
    const long result = answer(data->data);
    if (result < 0)
        complete_error(client, static_cast<int>(-result));
    else
        umockdev_ioctl_client_complete(client, result, 0);
    g_object_unref(data);
}

// The bytes a feature read of report `id` into a buffer of `buffer` bytes
// is answered with: like the kernel's hidraw, the report's own bytes when
// the buffer is longer (the ioctl returns their count and leaves the rest
// of the buffer alone), else the buffer's length, which the pad refuses
// when it is shorter than the report.
size_t answer_length(const sim::SimPad &pad, uint8_t id, size_t buffer) {
    const size_t length = pad.report_length(id);
    return length != 0 && buffer > length ? length : buffer;
}

gboolean on_ioctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer user) {
    auto *node = static_cast<SimNode *>(user);
    SimNode::State &state = *node->state_for_handlers();
    std::lock_guard running(state.handler_mutex);
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    auto count = [&](int IoctlCounts::*member) {
        std::lock_guard lock(state.counts_mutex);
        ++(state.counts.*member);
    };
    if (_IOC_TYPE(request) != 'H' || state.refuse_ioctls) {
        count(&IoctlCounts::other);
        return FALSE;  // umockdev answers ENOTTY
    }
    if (state.unplugged) {
        complete_error(client, ENODEV);
        return TRUE;
    }
    const size_t size = _IOC_SIZE(request);
    if (request == HIDIOCGRDESCSIZE) {
        count(&IoctlCounts::descriptor_size);
        with_argument(client, sizeof(int), [&](uint8_t *bytes) {
            const int length = static_cast<int>(node->descriptor().size());
            std::memcpy(bytes, &length, sizeof length);
            return 0L;
        });
        return TRUE;
    }
    if (request == HIDIOCGRDESC) {
        count(&IoctlCounts::descriptor);
        with_argument(client, sizeof(hidraw_report_descriptor), [&](uint8_t *bytes) {
            auto *descriptor = reinterpret_cast<hidraw_report_descriptor *>(bytes);
            if (descriptor->size > HID_MAX_DESCRIPTOR_SIZE)
                return -long{EINVAL};
            const size_t length = std::min<size_t>(descriptor->size, node->descriptor().size());
            std::memcpy(descriptor->value, node->descriptor().data(), length);
            return 0L;
        });
        return TRUE;
    }
    const unsigned number = _IOC_NR(request);
    if (_IOC_DIR(request) == (_IOC_READ | _IOC_WRITE) &&
        (number == kGetFeatureNr || number == kSetFeatureNr)) {
        const bool get = number == kGetFeatureNr;
        count(get ? &IoctlCounts::get_feature : &IoctlCounts::set_feature);
        if (size == 0) {
            complete_error(client, EINVAL);
            return TRUE;
        }
        with_argument(client, size, [&](uint8_t *bytes) {
            const size_t length = get ? answer_length(node->pad(), bytes[0], size) : size;
            const bool ok = get ? node->pad().get_feature(bytes, length)
                                : node->pad().set_feature(bytes, length);
            return ok ? static_cast<long>(length) : -long{EPIPE};  // a pad stalls what it refuses
        });
        return TRUE;
    }
    count(&IoctlCounts::other);
    return FALSE;
}

gboolean on_read(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer user) {
    auto *node = static_cast<SimNode *>(user);
    std::lock_guard running(node->state_for_handlers()->handler_mutex);
    if (!node->unplugged())
        return FALSE;  // the real read of the FIFO
    complete_error(client, EIO);
    return TRUE;
}

gboolean on_write(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer user) {
    auto *node = static_cast<SimNode *>(user);
    std::lock_guard running(node->state_for_handlers()->handler_mutex);
    if (node->unplugged()) {
        complete_error(client, EIO);
        return TRUE;
    }
    UMockdevIoctlData *data = umockdev_ioctl_client_get_arg(client);
    node->pad().set_output(data->data, data->data_len);
    umockdev_ioctl_client_complete(client, static_cast<glong>(data->data_len), 0);
    return TRUE;
}

}  // namespace

namespace {

// The node is a FIFO in packet mode: each write is one report, which one
// read takes whole and alone, as from a hidraw node. Writes every report
// the pad has waiting, as long as the node has room (64 reports, as the
// kernel's queue of a hidraw reader); the rest waits in the pad. Returns
// true when reports still wait for room. Called under NodeFeeding::mutex.
bool feed(SimNode &node) {
    SimNode::State &state = *node.state_for_handlers();
    if (state.unplugged) {
        state.held.reset();
        return false;
    }
    for (;;) {
        if (!state.held) {
            state.held = node.pad().pop_input();
            if (!state.held)
                return false;
            if (state.held->empty()) {
                state.held.reset();
                continue;
            }
        }
        // The write wakes a waiting reader, as the kernel's queue does: its
        // time belongs to the node, not to the rig.
        const int64_t writing = stamp_clock();
        if (write(state.fifo_fd, state.held->data(), state.held->size()) < 0)
            return errno == EAGAIN;
        stamp_at(Stage::NodeWritten, writing, state.held->data(), state.held->size());
        ++state.inputs;
        state.held.reset();
    }
}

// A pad's input reaches its node on the pushing thread, as a device's
// reports reach the kernel's queue: a hand-over to a thread of the rig
// would add that thread's wake-up to every report. The pump takes over
// when the node is full or another thread is feeding.
void feed_on_push(NodeFeeding &feeding, SimNode &node) {
    {
        std::unique_lock lock(feeding.mutex, std::try_to_lock);
        if (lock.owns_lock() && (feeding.closed || !feed(node)))
            return;
    }
    feeding.wake();
}

}  // namespace

// Feeds the nodes whenever a pad's input was left to it or a full node gets
// room.
void HidrawTestbed::Impl::pump_inputs() {
    std::vector<pollfd> waits;
    for (;;) {
        // Cleared before the stop is looked at: a wake-up that comes after
        // this look stays for the poll below.
        feeding->clear();
        if (stop.load())
            return;
        waits.assign(1, pollfd{feeding->wakeup, POLLIN, 0});
        {
            std::lock_guard lock(feeding->mutex);
            for (SimNode *node : pumped)
                if (feed(*node))
                    waits.push_back(pollfd{node->state_for_handlers()->fifo_fd, POLLOUT, 0});
        }
        while (poll(waits.data(), waits.size(), -1) < 0 && errno == EINTR) {
        }
    }
}

HidrawTestbed::HidrawTestbed() : impl_(std::make_unique<Impl>()) {
    impl_->testbed = umockdev_testbed_new();
    // A testbed that cannot be finished is removed with its folder.
    try {
        // Only meaningful after the testbed exists: the answer is cached.
        if (!umockdev_in_mock_environment())
            throw std::runtime_error("the hidraw testbed needs the umockdev preload (LD_PRELOAD)");
        impl_->root = take(umockdev_testbed_get_root_dir(impl_->testbed));
        if (g_mkdir_with_parents((impl_->root + "/dev").c_str(), 0755) != 0)
            throw std::system_error(errno, std::generic_category(),
                                    "mkdir " + impl_->root + "/dev");
        impl_->pump = std::thread([impl = impl_.get()] { impl->pump_inputs(); });
    } catch (...) {
        g_object_unref(impl_->testbed);
        throw;
    }
}

HidrawTestbed::~HidrawTestbed() {
    impl_->stop.store(true);
    impl_->feeding->wake();
    impl_->pump.join();
    {
        std::lock_guard lock(impl_->feeding->mutex);
        impl_->feeding->closed = true;
    }
    for (auto &node : nodes_) {
        umockdev_testbed_detach_ioctl(impl_->testbed, node->path_.c_str(), nullptr);
        { std::lock_guard finished(node->state_->handler_mutex); }
        g_object_unref(node->state_->handler);
        close(node->state_->fifo_fd);
    }
    nodes_.clear();
    g_object_unref(impl_->testbed);
}

std::string HidrawTestbed::root() const {
    return impl_->root;
}

SimNode &HidrawTestbed::attach(std::shared_ptr<sim::SimPad> pad, NodeOptions options) {
    const int index = options.index.value_or(static_cast<int>(nodes_.size()));
    auto node = std::unique_ptr<SimNode>(new SimNode());
    node->state_ = std::make_unique<SimNode::State>();
    SimNode::State &state = *node->state_;
    state.testbed = this;
    node->pad_ = std::move(pad);
    node->path_ = "/dev/hidraw" + std::to_string(index);
    node->descriptor_ =
        options.descriptor ? *options.descriptor : report_descriptor_of(*node->pad_);
    const sim::Profile &profile = node->pad_->profile();

    // Node and handler first: a hot-plug callback may open the node as soon
    // as the "add" event of the sysfs tree arrives.
    state.fifo_path = impl_->root + node->path_;
    if (mkfifo(state.fifo_path.c_str(), 0666) != 0)
        throw std::system_error(errno, std::generic_category(), "mkfifo " + state.fifo_path);
    // A node that cannot be finished leaves nothing behind.
    const auto undo = [&] {
        const int failure = errno;
        if (state.fifo_fd >= 0)
            close(state.fifo_fd);
        if (state.handler != nullptr)
            g_object_unref(state.handler);
        unlink(state.fifo_path.c_str());
        return failure;
    };
    state.fifo_fd = open(state.fifo_path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (state.fifo_fd < 0 || fcntl(state.fifo_fd, F_SETFL, O_RDWR | O_NONBLOCK | O_DIRECT) != 0 ||
        fcntl(state.fifo_fd, F_SETPIPE_SZ, kNodeQueue * 4096) < 0)
        throw std::system_error(undo(), std::generic_category(),
                                "packet mode of " + state.fifo_path);
    state.handler = umockdev_ioctl_base_new();
    g_signal_connect(state.handler, "handle-ioctl", G_CALLBACK(on_ioctl), node.get());
    g_signal_connect(state.handler, "handle-read", G_CALLBACK(on_read), node.get());
    g_signal_connect(state.handler, "handle-write", G_CALLBACK(on_write), node.get());
    GError *error = nullptr;
    if (!umockdev_testbed_attach_ioctl(impl_->testbed, node->path_.c_str(), state.handler,
                                       &error)) {
        std::string why = error != nullptr ? error->message : "unknown";
        g_clear_error(&error);
        undo();
        throw std::runtime_error("attach_ioctl " + node->path_ + ": " + why);
    }

    PadIdentity identity;
    identity.index = index;
    // Sysfs names are never reused: a replugged pad is a new USB device.
    identity.sequence = static_cast<int>(nodes_.size());
    identity.vendor_id = options.vendor_id.value_or(profile.vendor_id);
    identity.product_id = options.product_id.value_or(profile.product_id);
    identity.manufacturer = profile.manufacturer;
    identity.product = profile.model;
    identity.serial = serial_text(*node->pad_);
    identity.devnode = node->path_;
    identity.report_descriptor = node->descriptor_;
    identity.usb_parent = options.usb_parent;
    identity.vendor_attribute = options.vendor_attribute;
    std::string parent;
    std::string hid_name;
    for (SysfsDevice &device : sysfs_chain(identity)) {
        parent = add_device(impl_->testbed, device, parent);
        if (device.subsystem == "hid")
            hid_name = device.name;
        if (state.top_syspath.empty())
            state.top_syspath = parent;
        if (device.has_report_descriptor)
            umockdev_testbed_set_attribute_binary(
                impl_->testbed, parent.c_str(), "report_descriptor", device.binary_attribute.data(),
                static_cast<gint>(device.binary_attribute.size()));
    }
    state.hidraw_syspath = parent;
    // hidraw/hidrawN/device: the HID device, two levels up.
    umockdev_testbed_set_attribute_link(impl_->testbed, parent.c_str(), "device",
                                        ("../../../" + hid_name).c_str());

    SimNode &added = *node;
    {
        std::lock_guard lock(impl_->feeding->mutex);
        impl_->pumped.push_back(node.get());
        nodes_.push_back(std::move(node));
    }
    added.pad_->watch_input([](std::span<const uint8_t> report) {
        stamp(Stage::PadQueued, report.data(), report.size());
    });
    added.pad_->on_input_queued(
        [feeding = impl_->feeding, node = &added] { feed_on_push(*feeding, *node); });
    impl_->feeding->wake();  // input pushed before the pad was attached
    return added;
}

void HidrawTestbed::refuse_ioctls(SimNode &node) {
    node.state_->refuse_ioctls = true;
}

void HidrawTestbed::announce(SimNode &node) {
    umockdev_testbed_uevent(impl_->testbed, node.state_->hidraw_syspath.c_str(), "add");
}

void HidrawTestbed::unplug(SimNode &node) {
    SimNode::State &state = *node.state_;
    if (state.unplugged.exchange(true))
        return;
    node.pad_->unplug();
    // A node that has lost its last link is unplugged for the readers that
    // read it directly (node_read_shim.cpp), so the link goes first.
    unlink(state.fifo_path.c_str());
    // Wakes a reader blocked on the node; its read then fails with EIO.
    const uint8_t wake = 0;
    (void)!write(state.fifo_fd, &wake, 1);
    // The event is built from the sysfs tree, so it goes before the removal.
    umockdev_testbed_uevent(impl_->testbed, state.hidraw_syspath.c_str(), "remove");
    umockdev_testbed_remove_device(impl_->testbed, state.top_syspath.c_str());
}

SimNode &HidrawTestbed::replug(SimNode &node) {
    unplug(node);
    // The new node's handler takes the path over from the old one.
    umockdev_testbed_detach_ioctl(impl_->testbed, node.path_.c_str(), nullptr);
    NodeOptions options;
    options.index = std::stoi(node.path_.substr(std::string("/dev/hidraw").size()));
    // Removing the device leaves its class, number and node links behind;
    // the new node needs those names.
    const std::string name = "hidraw" + std::to_string(*options.index);
    unlink((impl_->root + "/sys/class/hidraw/" + name).c_str());
    unlink((impl_->root + "/dev/.node/" + name).c_str());
    unlink((impl_->root + "/sys/dev/char/247:" + std::to_string(*options.index)).c_str());
    auto fresh = std::make_shared<sim::SimPad>(node.pad().profile());
    // The same pad comes back, with its serial number.
    if (fresh->declares(kSerialReport))
        fresh->store(kSerialReport, node.pad().stored(kSerialReport));
    return attach(fresh, options);
}

SimNode::~SimNode() = default;

IoctlCounts SimNode::ioctls() const {
    std::lock_guard lock(state_->counts_mutex);
    return state_->counts;
}

bool SimNode::unplugged() const {
    return state_->unplugged.load();
}

int SimNode::inputs_delivered() const {
    return state_->inputs.load();
}

}  // namespace morvane::hidraw
