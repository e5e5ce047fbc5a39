// A remote session end to end: the library with "PIPEVC", the real server
// process, simulated pads behind it.
#include <png.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <thread>

#include "e2e/remote_session.h"
#include "morvane/morvane-driver.h"
#include "morvane/morvane-remote-client.h"
#include "remote/remote_client_internal.h"
#include "sim/sim_driver.h"
#include "support/temp_folder.h"

namespace morvane::e2e {
namespace {

// The limit for the input and hot-plug waits below; those waits stretch it by the runner's
// slowdown factor, so a slow machine gets longer.
constexpr auto kWait = std::chrono::seconds(10);
// Hot-plug notices name the server's first pad by this node, whereas the devices listed through
// PIPEVC have the paths "1", "2" and so on.
constexpr const char *kNode0 = "/dev/hidraw0";
// Length in bytes of every card swipe sent below; the bound on the size of a bulk reply is
// computed from it.
constexpr size_t kCardSwipeLength = 231;

// Dark pixels in a saved picture of the pad's display.
int dark_pixels(const std::string &png) {
    // The simplified libpng reader needs a zeroed record with its version set before begin_read.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    // -1 for a missing or unreadable picture, which fails the EXPECT_GT in the first test.
    if (!png_image_begin_read_from_file(&image, png.c_str()))
        return -1;
    // Asking for gray output makes libpng convert to one byte per pixel, so counting bytes below
    // 128 counts dark pixels.
    image.format = PNG_FORMAT_GRAY;
    // The size is taken after the format is set, so the buffer fits the gray image; the row stride
    // of 0 passed below means tightly packed rows.
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return -1;
    return static_cast<int>(
        std::count_if(pixels.begin(), pixels.end(), [](uint8_t p) { return p < 128; }));
}

// The device identifier the same simulated pad gives to the library
// directly, through the in-process "SIM" driver.
std::vector<uint8_t> local_identifier() {
    // The SIM driver is registered and initialised by hand here; its initialized flag becomes 1
    // only when driver_init returns nonzero.
    morvane_add_device_driver(sim::driver());
    sim::driver()->initialized = sim::driver()->driver_init() != 0 ? 1 : 0;
    // The same profile as the server's simulated pads, so both routes should yield the same
    // identifier.
    sim::attach(sim::Profile::default_pad());
    morvane_device *chain = nullptr;
    morvane_list_devices(&chain);
    std::vector<uint8_t> uuid;
    for (morvane_device *d = chain; d != nullptr; d = d->next) {
        // The chain may also hold the running session's PIPEVC devices; only SIM devices count,
        // and one that fails to open is skipped.
        if (d->driver != sim::driver() || morvane_open_device(d) != MORVANE_CODE_SUCCESS)
            continue;
        // Without an identifier the vector stays empty and the size assertion in the caller fails.
        if (d->uuid != nullptr)
            uuid.assign(d->uuid, d->uuid + 16);
        morvane_close_device(d);
    }
    morvane_free_device_list(chain);
    // Detaching leaves no local simulated pad behind for later listings in this process.
    sim::detach_all();
    return uuid;
}

TEST(RemoteSession, BringUpListOpenReportsDisplayAndCleanEnd) {
    // The process id keeps the pictures of concurrent runs apart.
    const std::string display =
        morvane::testing::temp_folder() + "/e2e-display-" + std::to_string(getpid()) + ".png";
    SessionOptions options;
    options.pads = 2;
    options.save_display = display;
    RemoteSession session(options);
    // Taken while the server already runs; the SIM filter in local_identifier keeps the local pad
    // apart from the remote ones.
    const std::vector<uint8_t> local = local_identifier();
    ASSERT_EQ(local.size(), 16u);

    std::vector<morvane_device *> pads = session.list();
    ASSERT_EQ(pads.size(), 2u);
    const sim::Profile profile = sim::Profile::default_pad();
    for (size_t i = 0; i < pads.size(); ++i) {
        // Remote paths are the 1-based pad numbers as text: pad 0 is listed as "1".
        EXPECT_EQ(std::string(pads[i]->path), std::to_string(i + 1));
        EXPECT_EQ(std::string(pads[i]->model), profile.model);
        EXPECT_EQ(std::string(pads[i]->manufacturer), profile.manufacturer);
        EXPECT_EQ(pads[i]->vendor_id, profile.vendor_id);
        EXPECT_EQ(pads[i]->product_id, profile.product_id);
    }
    morvane_device *pad = pads[0];
    ASSERT_EQ(morvane_open_device(pad), MORVANE_CODE_SUCCESS) << morvane_get_last_error();
    EXPECT_NE(pad->display_info.report_id, 0);
    EXPECT_EQ(pad->display_info.width, profile.width);
    EXPECT_NE(pad->version_info.report_id, 0);
    ASSERT_NE(pad->regions, nullptr);
    // The identifier is the digest of the 2049-byte report 26.
    ASSERT_NE(pad->uuid, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(pad->uuid, pad->uuid + 16), local);

    morvane_hid_feature_general_parameters parameters = morvane_get_general_parameters(pad);
    ASSERT_NE(parameters.report_id, 0) << morvane_get_last_error();
    // Toggling between 7 and 9 makes the set change the value whatever it was: 7 becomes 9, any
    // other value becomes 7.
    parameters.samples = static_cast<uint16_t>(parameters.samples == 7 ? 9 : 7);
    parameters.xy_output_enable = 1;
    ASSERT_EQ(morvane_set_general_parameters(pad, parameters), MORVANE_CODE_SUCCESS)
        << morvane_get_last_error();
    // Reading back confirms that both fields round-trip through the remote protocol.
    const morvane_hid_feature_general_parameters again = morvane_get_general_parameters(pad);
    EXPECT_EQ(again.samples, parameters.samples);
    EXPECT_EQ(again.xy_output_enable, 1);

    // The text leaves dark pixels on the display, which simpad-run saves to the picture checked at
    // the end.
    ASSERT_EQ(morvane_device_draw_text(pad, "Remote", 4, 2, MORVANE_ALIGN_LEFT, 0),
              MORVANE_CODE_SUCCESS)
        << morvane_get_last_error();
    EXPECT_EQ(morvane_close_device(pad), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(session.end(), 0);
    // Checked only after end(), once the peer process has exited.
    EXPECT_GT(dark_pixels(display), 0);
    std::remove(display.c_str());
}

// Reads until `count` reports have arrived in all; false on a failed read.
bool read_until(morvane_device *pad, size_t count, std::vector<size_t> *per_read = nullptr) {
    // Every report a read delivers reaches InputLog through the callback, so the log's size is the
    // running total.
    while (InputLog::taken().size() < count) {
        // The count taken before the read gives how many reports this one read delivered; a bulk
        // read bringing 4 swipes records 4.
        const size_t before = InputLog::taken().size();
        if (morvane_device_read(pad) != MORVANE_CODE_SUCCESS)
            return false;
        if (per_read != nullptr)
            per_read->push_back(InputLog::taken().size() - before);
    }
    return InputLog::taken().size() >= count;
}

TEST(RemoteSession, SingleReadsThenBulkCardSwipesAndPenReportsInOrder) {
    // The client sends its version once a process.
    const bool version_due = remote::morvane_remote_version_sent.load() == 0;
    RemoteSession session;
    morvane_device *pad = session.list().at(0);
    ASSERT_EQ(morvane_open_device(pad), MORVANE_CODE_SUCCESS) << morvane_get_last_error();
    morvane_register_input_callback(pad, InputLog::callback);

    // Before the version exchange a read is a single read: one report each.
    // (Only a machine too slow to open the pad within the first ping
    // period has had the exchange already.)
    const bool before_version = remote::morvane_remote_supports_bulk.load() == 0;
    // Three pen reports tagged 1, 2 and 3.
    for (uint32_t tag = 1; tag <= 3; ++tag)
        session.control(input_command(0, tagged_coordinate(tag)));
    std::vector<size_t> per_read;
    ASSERT_TRUE(read_until(pad, 3, &per_read)) << morvane_get_last_error();
    EXPECT_EQ(InputLog::taken().size(), 3u);
    const std::vector<int> early = session.sent_types();
    if (before_version) {
        // Checked only while bulk reads were still off: each read then asks for one report and
        // delivers one.
        EXPECT_EQ(per_read, (std::vector<size_t>{1, 1, 1}));
        EXPECT_EQ(std::count(early.begin(), early.end(), MORVANE_MESSAGE_READ_REQUEST), 3);
        EXPECT_EQ(std::count(early.begin(), early.end(), MORVANE_MESSAGE_READ_BULK_REQUEST), 0);
    }

    ASSERT_TRUE(session.wait_for_bulk());
    // Clearing keeps the reports of the single reads out of the comparison with the swipes.
    InputLog::clear();
    std::vector<Bytes> swipes;
    for (int i = 0; i < 25; ++i) {
        // Each swipe is filled with its own letter, with byte 0 set to 12 and byte 1 to the index,
        // so any loss, repeat or reordering shows in the comparison.
        Bytes swipe(kCardSwipeLength, static_cast<uint8_t>('A' + i));
        swipe[0] = 12;
        swipe[1] = static_cast<uint8_t>(i);
        swipes.push_back(swipe);
        session.control(input_command(0, swipe));
    }
    per_read.clear();
    ASSERT_TRUE(read_until(pad, swipes.size(), &per_read)) << morvane_get_last_error();
    EXPECT_EQ(InputLog::taken(), swipes);
    for (size_t count : per_read) {
        // Header, path "1", success, count, then id, length and bytes each.
        const size_t reply = 5 + 4 + 1 + 1 + 4 + count * (5 + kCardSwipeLength);
        EXPECT_LE(reply, 4096u) << count << " swipes in one reply";
    }

    InputLog::clear();
    std::vector<Bytes> pen;
    // 300 pen reports, tags 100 to 399, compared in order after the reads.
    for (uint32_t tag = 100; tag < 400; ++tag) {
        pen.push_back(tagged_coordinate(tag));
        session.control(input_command(0, pen.back()));
    }
    ASSERT_TRUE(read_until(pad, pen.size())) << morvane_get_last_error();
    EXPECT_EQ(InputLog::taken(), pen);
    const std::vector<int> all = session.sent_types();
    EXPECT_GT(std::count(all.begin(), all.end(), MORVANE_MESSAGE_READ_BULK_REQUEST), 0);
    // VERSION_INFO appears exactly once if this process had not sent it before the session began,
    // otherwise not at all.
    EXPECT_EQ(std::count(all.begin(), all.end(), MORVANE_MESSAGE_VERSION_INFO),
              version_due ? 1 : 0);
    EXPECT_EQ(morvane_close_device(pad), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(session.end(), 0);
}

TEST(RemoteSession, UnplugEndsTheReadAndReplugGivesAWorkingPad) {
    RemoteSession session;
    morvane_device *pad = session.list().at(0);
    ASSERT_EQ(morvane_open_device(pad), MORVANE_CODE_SUCCESS) << morvane_get_last_error();
    morvane_register_input_callback(pad, InputLog::callback);
    // A report that stays queued on the server when the pad goes away.
    morvane_error_code read_result = MORVANE_CODE_SUCCESS;
    // The reader keeps reading until a read fails; the unplug is expected to end the read in
    // progress with an error.
    std::thread reader([&] {
        while (read_result == MORVANE_CODE_SUCCESS) read_result = morvane_device_read(pad);
    });
    session.control(input_command(0, tagged_coordinate(1)));
    // Waiting for the report makes sure the reader is running and the pad has delivered input
    // before the unplug.
    ASSERT_TRUE(InputLog::wait_for(1, kWait));
    session.control("unplug 0");
    std::vector<Notice> notices = HotplugLog::wait_for(1, kWait);
    // The join comes only after the detach notice, so a read that never ended hangs the test
    // instead of passing it.
    reader.join();
    EXPECT_EQ(read_result, MORVANE_CODE_ERROR);
    // The library has marked the pad closed after the unplug.
    EXPECT_EQ(pad->open, 0);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].type, MORVANE_HOTPLUG_DETACHED);
    EXPECT_EQ(notices[0].path, kNode0);

    session.control("replug 0");
    // The wait returns every notice so far, so the attach is the second one, after the detach.
    notices = HotplugLog::wait_for(2, kWait);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1].type, MORVANE_HOTPLUG_ATTACHED);
    EXPECT_EQ(notices[1].path, kNode0);

    InputLog::clear();
    ASSERT_EQ(morvane_open_device(pad), MORVANE_CODE_SUCCESS) << morvane_get_last_error();
    morvane_register_input_callback(pad, InputLog::callback);
    session.control(input_command(0, tagged_coordinate(2)));
    // One read is enough: the reopened pad should deliver the report tagged 2 and nothing else.
    ASSERT_EQ(morvane_device_read(pad), MORVANE_CODE_SUCCESS) << morvane_get_last_error();
    EXPECT_EQ(InputLog::taken(), std::vector<Bytes>{tagged_coordinate(2)});
    EXPECT_EQ(morvane_close_device(pad), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(session.end(), 0);
}

TEST(RemoteSession, CloseAndReopenWithInputInFlightLosesAndRepeatsNothing) {
    RemoteSession session;
    morvane_device *pad = session.list().at(0);
    ASSERT_EQ(morvane_open_device(pad), MORVANE_CODE_SUCCESS) << morvane_get_last_error();
    morvane_register_input_callback(pad, InputLog::callback);
    // Tags 1 to 5 are read while the pad is open; the log is never cleared, so they stay among the
    // tags compared below.
    for (uint32_t tag = 1; tag <= 5; ++tag)
        session.control(input_command(0, tagged_coordinate(tag)));
    ASSERT_TRUE(read_until(pad, 5));
    // In flight: sent by the pad, not yet asked for by a read.
    for (uint32_t tag = 6; tag <= 10; ++tag)
        session.control(input_command(0, tagged_coordinate(tag)));
    // Closing and reopening while tags 6 to 10 are still on the server.
    ASSERT_EQ(morvane_close_device(pad), MORVANE_CODE_SUCCESS);
    ASSERT_EQ(morvane_open_device(pad), MORVANE_CODE_SUCCESS) << morvane_get_last_error();
    morvane_register_input_callback(pad, InputLog::callback);
    for (uint32_t tag = 11; tag <= 15; ++tag)
        session.control(input_command(0, tagged_coordinate(tag)));
    std::vector<uint32_t> tags;
    // At most 100 reads, stopping once the last report seen is tag 15; the tags are rebuilt from
    // the whole log after each read.
    for (int reads = 0; reads < 100 && (tags.empty() || tags.back() != 15); ++reads) {
        ASSERT_EQ(morvane_device_read(pad), MORVANE_CODE_SUCCESS) << morvane_get_last_error();
        tags.clear();
        for (const Bytes &report : InputLog::taken()) tags.push_back(tag_of(report));
    }
    // Every report read before the close and every one sent after the
    // reopen, once each and in order; of those in flight, whatever the pad
    // still held.
    EXPECT_TRUE(std::is_sorted(tags.begin(), tags.end())) << ::testing::PrintToString(tags);
    // A set as large as the list means that no report arrived twice.
    EXPECT_EQ(std::set<uint32_t>(tags.begin(), tags.end()).size(), tags.size());
    for (uint32_t tag : {1u, 2u, 3u, 4u, 5u, 11u, 12u, 13u, 14u, 15u})
        EXPECT_NE(std::find(tags.begin(), tags.end(), tag), tags.end()) << tag;
    EXPECT_EQ(morvane_close_device(pad), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(session.end(), 0);
}

}  // namespace
}  // namespace morvane::e2e
