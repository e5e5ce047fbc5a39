// Opening a pad through its hidraw node, the report map, and feature
// reports through the ioctls.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "device/feature_access.h"
#include "drivers/linux/real_driver.h"
#include "hidraw/hidraw_fixture.h"
#include "hidraw/rig/report_descriptor.h"

namespace morvane::hidraw {
namespace {

// Descriptors of this process open on the node's FIFO, besides the rig's
// own (the FIFO may already be unlinked: "... (deleted)").
int node_descriptors(const HidrawTestbed &testbed, const SimNode &node) {
    // The node's FIFO lives under the testbed root, so descriptors are matched by that full path
    // as a prefix. The prefix match also counts a target with " (deleted)" appended.
    const std::string fifo = testbed.root() + node.path();
    int count = 0;
    // Each entry of /proc/self/fd is a symbolic link to what that descriptor refers to; entries
    // such as "." and ".." fail readlink and are skipped.
    if (DIR *dir = opendir("/proc/self/fd"); dir != nullptr) {
        while (dirent *entry = readdir(dir)) {
            char target[4096];
            const std::string link = std::string("/proc/self/fd/") + entry->d_name;
            // One byte is kept back for the terminator, because readlink does not write one.
            const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
            if (length <= 0)
                continue;
            target[length] = '\0';
            if (std::string(target).rfind(fifo, 0) == 0)
                ++count;
        }
        closedir(dir);
    }
    // The rig itself holds one descriptor on the FIFO, which is subtracted. A result of 0 means
    // the library holds none, and 1 means it holds exactly one.
    return count - 1;
}

class OpenTest : public HidrawTest {};

// After open, the report map must mark exactly the pad's input report ids plus every nonzero id
// its descriptor declares. The descriptor's size and content are each read once, and at least one
// feature report is fetched while opening.
TEST_F(OpenTest, OpensThroughTheNodeAndMapsTheDeclaredReports) {
    SimNode &node = attach();
    morvane_device *device = open(node);
    ASSERT_NE(device, nullptr);

    EXPECT_EQ(device->open, 1);
    EXPECT_NE(device->uuid, nullptr);
    EXPECT_EQ(device->display_info.width, node.pad().profile().width);
    EXPECT_EQ(device->parameters.readUntilDoneThread, pthread_t{});
    EXPECT_EQ(device->parameters.interrupted, 0);
    for (int id = 0; id < MORVANE_HID_REPORT_MAP_SIZE; ++id) {
        const bool input = std::any_of(std::begin(kPadInputReports), std::end(kPadInputReports),
                                       [&](const InputReport &r) { return r.id == id; });
        // Id 0 is expected only as an input report id; a declared id 0 alone does not make it
        // expected in the map.
        const bool expected = input || (id != 0 && node.pad().declares(static_cast<uint8_t>(id)));
        EXPECT_EQ(device->parameters.hid_report_map[id], expected ? 1 : 0) << id;
    }
    EXPECT_EQ(node.ioctls().descriptor_size, 1);
    EXPECT_EQ(node.ioctls().descriptor, 1);
    EXPECT_GT(node.ioctls().get_feature, 0);
}

TEST_F(OpenTest, TheNodeIsOpenedCloseOnExec) {
    morvane_device *device = open(attach());
    ASSERT_NE(device, nullptr);
    // With FD_CLOEXEC set, the node's descriptor is closed in any program the host process
    // executes, so a child does not inherit it.
    const int flags = fcntl(device->parameters.handle, F_GETFD);
    ASSERT_GE(flags, 0);
    EXPECT_NE(flags & FD_CLOEXEC, 0);
}

TEST_F(OpenTest, CloseReleasesTheNodeAndTheRecordOpensAgain) {
    SimNode &node = attach();
    const std::vector<morvane_device *> records = list();
    ASSERT_EQ(records.size(), 1u);
    morvane_device *device = records[0];
    // Opening must hold exactly one descriptor on the node beyond the rig's own.
    ASSERT_EQ(morvane_open_device(device), MORVANE_CODE_SUCCESS) << morvane_get_last_error();
    EXPECT_EQ(node_descriptors(*testbed, node), 1);

    // Closing must drop that descriptor and reset the handle to -1. The same record can then be
    // opened again, and that second open reads the descriptor anew.
    EXPECT_EQ(morvane_close_device(device), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(node_descriptors(*testbed, node), 0);
    EXPECT_EQ(device->parameters.handle, -1);

    EXPECT_EQ(morvane_open_device(device), MORVANE_CODE_SUCCESS) << morvane_get_last_error();
    EXPECT_EQ(node.ioctls().descriptor, 2);  // the map is read again
}

TEST_F(OpenTest, AMissingNodeFailsWithTheSystemsReason) {
    SimNode &node = attach();
    const std::vector<morvane_device *> records = list();
    ASSERT_EQ(records.size(), 1u);
    testbed->unplug(node);  // the node goes, the listed record stays

    // The node was removed after listing, so open meets the system's ENOENT, and the message
    // carries errno 2 with its text. The record stays closed and no descriptor is left behind.
    EXPECT_EQ(morvane_open_device(records[0]), MORVANE_CODE_ERROR);
    EXPECT_STREQ(morvane_get_last_error(),
                 "Problem opening device (2): No such file or directory\n");
    EXPECT_EQ(records[0]->open, 0);
    EXPECT_EQ(node_descriptors(*testbed, node), 0);
}

TEST_F(OpenTest, ANodeWhoseDescriptorCannotBeReadIsClosedAgain) {
    SimNode &node = attach();
    const std::vector<morvane_device *> records = list();
    ASSERT_EQ(records.size(), 1u);
    // A device that answers no ioctl at all (ENOTTY from the testbed).
    testbed->refuse_ioctls(node);

    // Calls the real driver directly. The descriptor-size ioctl is the first to fail, and the node
    // already opened must be closed again before returning, with no feature request sent.
    EXPECT_EQ(morvane_real_open_device(records[0]), MORVANE_CODE_ERROR);
    EXPECT_THAT(morvane_get_last_error(),
                ::testing::StartsWith("Unable to get HID report descriptor size ("));
    EXPECT_EQ(node_descriptors(*testbed, node), 0);
    EXPECT_EQ(node.ioctls().features(), 0);
}

// Each case starts from an open pad whose descriptor also declares id 255. The pad's log is
// cleared and the feature counter noted after open, so requests made while opening do not count.
class FeatureTest : public HidrawTest {
  protected:
    void SetUp() override {
        HidrawTest::SetUp();
        // The pad also declares id 255 in its descriptor; the driver must
        // still refuse it.
        sim::SimPad probe;
        // with_feature adds report id 255 to the descriptor a default pad reports, and the
        // attached node serves that extended descriptor.
        node_ = &attach(sim::Profile::default_pad(), NodeOptions::with_descriptor(with_feature(
                                                         report_descriptor_of(probe), 255, 8)));
        device_ = open(*node_);
        ASSERT_NE(device_, nullptr);
        node_->pad().clear_log();
        features_before_ = node_->ioctls().features();
    }

    // Counts feature ioctls made since SetUp, leaving out those done while opening.
    int features_sent() const { return node_->ioctls().features() - features_before_; }

    SimNode *node_ = nullptr;
    morvane_device *device_ = nullptr;
    int features_before_ = 0;
};

TEST_F(FeatureTest, GetAndSetReachThePadThroughTheIoctls) {
    // The get request goes out in a buffer of the pad's length for report 22, with the id in byte
    // 0. On success the buffer holds what the pad stores for that id.
    std::vector<uint8_t> version(node_->pad().report_length(22), 0);
    version[0] = 22;
    ASSERT_EQ(morvane_hid_get_feature_report(device_, version.data(), version.size()),
              MORVANE_CODE_SUCCESS);
    EXPECT_EQ(version, node_->pad().stored(22));

    // Flipping the last bit gives a value the pad can only hold if the set request really reached
    // it.
    std::vector<uint8_t> bytes = node_->pad().stored(10);
    ASSERT_FALSE(bytes.empty());
    bytes.back() ^= 1;
    ASSERT_EQ(morvane_hid_set_feature_report(device_, bytes.data(), bytes.size()),
              MORVANE_CODE_SUCCESS);
    EXPECT_EQ(node_->pad().stored(10), bytes);
    // One get and one set make exactly two feature ioctls.
    EXPECT_EQ(features_sent(), 2);
}

TEST_F(FeatureTest, AFailingRequestCarriesTheReportIdAndTheSystemsReason) {
    // The pad is told to fail a get of report 22 and later a set of report 10. Each error text
    // names the report id and the system's errno, here 32 with its text.
    node_->pad().fail_nth_get(22, 1);
    std::vector<uint8_t> version(node_->pad().report_length(22), 0);
    version[0] = 22;
    EXPECT_EQ(morvane_hid_get_feature_report(device_, version.data(), version.size()),
              MORVANE_CODE_ERROR);
    EXPECT_STREQ(morvane_get_last_error(), "Problem getting HID report 22 (32): Broken pipe\n");

    node_->pad().fail_nth_set(10, 1);
    std::vector<uint8_t> bytes = node_->pad().stored(10);
    EXPECT_EQ(morvane_hid_set_feature_report(device_, bytes.data(), bytes.size()),
              MORVANE_CODE_ERROR);
    EXPECT_STREQ(morvane_get_last_error(), "Problem sending HID report 10 (32): Broken pipe\n");
}

TEST_F(FeatureTest, RequestsThatCannotBeSoundNeverReachThePad) {
    struct Case {
        const char *what;
        bool use_buffer;
        uint8_t id;
        size_t length;
        const char *error;
    };
    // Each refusal is checked for both get and set, before any ioctl: id 255 (refused even though
    // declared), the undeclared id 77, a null buffer, length 0, and a length over 16383.
    const Case cases[] = {
        {"id 255", true, 255, 8, "Report id 255 isn't supported by this device.\n"},
        {"undeclared id", true, 77, 8, "Report id 77 isn't supported by this device.\n"},
        {"null buffer", false, 22, 8, "HID report buffer was null or empty.\n"},
        {"length 0", true, 22, 0, "HID report buffer was null or empty.\n"},
        {"length above 16383", true, 22, 16384,
         "HID report of 16384 bytes is longer than the 16383 bytes a request can carry.\n"},
    };
    ASSERT_FALSE(node_->pad().declares(77));
    // One buffer large enough for the longest case; its first byte is rewritten with each case's
    // id.
    std::vector<uint8_t> buffer(16384, 0);
    for (const Case &c : cases) {
        for (bool get : {true, false}) {
            buffer[0] = c.id;
            uint8_t *bytes = c.use_buffer ? buffer.data() : nullptr;
            const morvane_error_code result =
                get ? morvane_real_hid_get_feature_report(device_, bytes, c.length)
                    : morvane_real_hid_set_feature_report(device_, bytes, c.length);
            EXPECT_EQ(result, MORVANE_CODE_ERROR) << c.what;
            EXPECT_STREQ(morvane_get_last_error(), c.error) << c.what;
        }
    }
    // None of the ten refused requests reached the node or the pad. Id 254 stays marked in the
    // map, so the refusal is for 255 alone.
    EXPECT_EQ(features_sent(), 0);
    EXPECT_TRUE(node_->pad().log().empty());
    EXPECT_EQ(device_->parameters.hid_report_map[254], 1);
}

TEST_F(FeatureTest, OutputReportsAreNotSent) {
    // Sending an output report returns success, yet the pad's log stays empty: the driver accepts
    // output reports without sending them.
    uint8_t bytes[4] = {5, 1, 2, 3};
    EXPECT_EQ(morvane_real_hid_set_output_report(device_, bytes, sizeof bytes),
              MORVANE_CODE_SUCCESS);
    EXPECT_TRUE(node_->pad().log().empty());
}

TEST_F(FeatureTest, ARecordClosedByAnotherPathSendsNothing) {
    // The real driver is closed directly, so the record's open flag still reads 1 while the handle
    // is gone. The driver refuses the get as not open, and a second close fails with EBADF (9).
    ASSERT_EQ(morvane_real_close_device(device_), MORVANE_CODE_SUCCESS);
    std::vector<uint8_t> version(node_->pad().report_length(22), 0);
    version[0] = 22;
    EXPECT_EQ(morvane_real_hid_get_feature_report(device_, version.data(), version.size()),
              MORVANE_CODE_ERROR);
    EXPECT_STREQ(morvane_get_last_error(), "Device is not open.\n");
    EXPECT_EQ(morvane_real_close_device(device_), MORVANE_CODE_ERROR);
    EXPECT_STREQ(morvane_get_last_error(), "Problem closing device (9): Bad file descriptor\n");
    EXPECT_EQ(features_sent(), 0);
    device_->open = 0;  // the driver was closed under the library's feet
}

}  // namespace
}  // namespace morvane::hidraw
