#include "windows/e2e/session_fixture.h"

#include <algorithm>

#include "remote/remote_client_internal.h"
#include "support/message_types.h"
#include "support/pad_commands.h"

namespace morvane::wine {

void SessionFixture::SetUp() {
    // The host starts before the library so that MORVANE_TEST_CHANNEL_PORT is set before any
    // channel is opened.
    ASSERT_TRUE(host.start()) << host.error();
    ASSERT_TRUE(standin.loaded());
    // Runs before `morvane_init`, so switches set here are in force when the library starts.
    before_start();
    Received::clear();  // what the callbacks of the test before received
    morvane_debug_init("ordavis");
    log.start(MORVANE_DEBUG_LEVEL_INFO);
    morvane_init();
    // Registered after `morvane_init`, so devices found while starting produce no notice; tests
    // count only later changes.
    morvane_register_hotplug_callback(Received::hotplug);
}

void SessionFixture::TearDown() {
    // `destroyed` keeps a test that already called `destroy` from shutting down a second time.
    if (!destroyed)
        destroy_within(kDestroyLimit);
    log.stop();
    morvane_debug_destroy();
}

void SessionFixture::destroy() {
    destroyed = true;
    destroy_within(kDestroyLimit);
}

std::vector<Notice> SessionFixture::pad_notices() {
    std::vector<Notice> notices = Received::notices();
    // Keeps only notices whose path is "1", the remote pad's path.
    std::erase_if(notices, [](const Notice &n) { return n.path != "1"; });
    return notices;
}

std::string SessionFixture::problems() const {
    std::string text;
    for (const morvane::sim::LogLine &line : log.lines())
        if (line.level >= MORVANE_DEBUG_LEVEL_WARNING)
            text += line.message + "\n";
    return text;
}

void exercise_remote_pad(SessionFixture &session, ChannelHost &host, const StandinSwitches &standin,
                         const char *driver) {
    Listing listing;
    const std::vector<morvane_device *> pads = listing.of(driver);
    ASSERT_EQ(pads.size(), 1u) << session.problems();
    morvane_device *pad = pads[0];
    EXPECT_EQ(std::string(pad->path), "1");
    EXPECT_EQ(std::string(pad->model), host.model());
    EXPECT_EQ(std::string(pad->manufacturer), host.manufacturer());
    ASSERT_EQ(morvane_open_device(pad), MORVANE_CODE_SUCCESS) << morvane_get_last_error();
    morvane_register_input_callback(pad, Received::input);

    // The version exchange (after the server's first ping) turns on bulk reads.
    ASSERT_TRUE(eventually([] { return remote::morvane_remote_supports_bulk.load() != 0; }, kWait));
    std::vector<Bytes> sent;
    // All 40 tagged reports are queued through the host before any read, then compared in order.
    for (uint32_t tag = 1; tag <= 40; ++tag) {
        sent.push_back(morvane::testing::tagged_coordinate(tag));
        ASSERT_TRUE(host.control(morvane::testing::input_command(0, sent.back())));
    }
    // Reads until as many reports arrived as were sent; every read must succeed.
    while (Received::inputs().size() < sent.size())
        ASSERT_EQ(morvane_device_read(pad), MORVANE_CODE_SUCCESS) << morvane_get_last_error();
    EXPECT_EQ(Received::inputs(), sent);
    const std::vector<int> types = morvane::testing::message_types(standin.received());
    // Exactly one version exchange is expected, and at least one bulk read response.
    EXPECT_EQ(std::count(types.begin(), types.end(), MORVANE_MESSAGE_VERSION_INFO), 1);
    EXPECT_GT(std::count(types.begin(), types.end(), MORVANE_MESSAGE_READ_BULK_RESPONSE), 0);

    morvane_hid_feature_general_parameters parameters = morvane_get_general_parameters(pad);
    ASSERT_NE(parameters.report_id, 0) << morvane_get_last_error();
    // Toggles between 7 and 9 so the write is always a change: 7 becomes 9, anything else becomes
    // 7.
    parameters.samples = static_cast<uint16_t>(parameters.samples == 7 ? 9 : 7);
    ASSERT_EQ(morvane_set_general_parameters(pad, parameters), MORVANE_CODE_SUCCESS)
        << morvane_get_last_error();
    EXPECT_EQ(morvane_get_general_parameters(pad).samples, parameters.samples);

    // Indexing from the earlier count picks the first notice raised after the unplug.
    const size_t before = Received::notices().size();
    ASSERT_TRUE(host.control("unplug 0"));
    ASSERT_TRUE(Received::wait_for_notices(before + 1, kWait));
    const Notice notice = Received::notices()[before];
    EXPECT_EQ(notice.type, MORVANE_HOTPLUG_DETACHED);
    EXPECT_EQ(notice.path, "/dev/hidraw0");
}

}  // namespace morvane::wine
