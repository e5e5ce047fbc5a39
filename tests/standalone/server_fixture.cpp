// The in-process server fixture; see server_fixture.h.
#include "standalone/server_fixture.h"

#include "base/sleep_hook.h"
#include "morvane/morvane-device.h"
#include "morvane/morvane-driver.h"

namespace morvane::standalone::testing {

// The fake clock in milliseconds, starting at 1000; it is static so that the plain function
// pointers handed to the library (fake_tick and advance) can reach it.
std::atomic<uint32_t> ServerFixture::clock_{1000};

sim::Profile ServerFixture::second_profile() const {
    sim::Profile profile = sim::Profile::default_pad();
    profile.path = "sim:1";
    profile.model = "Second Pad";
    return profile;
}

void ServerFixture::SetUp() {
    log = std::make_unique<remote::testing::LogCapture>(MORVANE_DEBUG_LEVEL_FINE);
    morvane_init();
    morvane_add_device_driver(sim::driver());
    sim::driver()->initialized = sim::driver()->driver_init() != 0 ? 1 : 0;
    pad0 = sim::attach(sim::Profile::default_pad());
    pad1 = sim::attach(second_profile());
    // From here on, a library pause of 250000 microseconds moves the clock 250 ms at once, and the
    // tick source reads that same counter.
    morvane::set_sleep_hook(&ServerFixture::advance);
    set_tick_source_for_testing(&ServerFixture::fake_tick);
    // The capture goes in before the pump thread starts, so each message the server sends from
    // then on is decoded and kept.
    install_capture();
    start_pump_thread();
}

void ServerFixture::TearDown() {
    // Closes whatever is open and ends its read threads.
    morvane_timeout_cleanup();
    // Drops what the cleanup sent, so it does not linger in the capture queue.
    take_sent();
    // Both hooks are cleared before morvane_destroy.
    morvane::set_sleep_hook(nullptr);
    set_tick_source_for_testing(nullptr);
    morvane_destroy();
    sim::detach_all();
}

MessagePtr ServerFixture::ask(MessagePtr request) {
    deliver(std::move(request));
    return next_reply();
}

void ServerFixture::open(const std::string &path) {
    // Sequence number 50 is fixed; only the reply's success flag and error text are checked.
    MessagePtr reply = ask(path_request(MORVANE_MESSAGE_OPEN_REQUEST, 50, path));
    ASSERT_NE(reply, nullptr);
    ASSERT_EQ(reply->open_response.success, 1) << path << ": " << reply->open_response.error;
}

}  // namespace morvane::standalone::testing
