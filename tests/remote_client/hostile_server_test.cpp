// The client against a server that misbehaves: duplicate and late replies,
// absent error texts, floods of notices, silence, and a channel that ends
// in the middle of a message.
#include <sys/socket.h>

#include <atomic>
#include <future>
#include <set>

#include "remote_client/client_fixture.h"

namespace morvane::remote::testing {
namespace {

// The open script answers one request three times: success, then a failure with the same seq_num,
// then a failure whose seq_num is changed to 9999. The first open must still report success, so
// only the first reply that matches the request decides the call. The second open also succeeds,
// so neither stray failure is kept and handed to the next request.
TEST_F(ClientTest, DuplicateAndLateRepliesAreIgnored) {
    server_->on(MORVANE_MESSAGE_OPEN_REQUEST, [this](const morvane_messages &request) {
        server_->reply_status(request, MORVANE_MESSAGE_OPEN_RESPONSE, 1, nullptr);
        server_->reply_status(request, MORVANE_MESSAGE_OPEN_RESPONSE, 0, "again");
        morvane_messages late = request;
        // With this seq_num the reply is not expected to match any request the client has open, so
        // the client has to drop it rather than fail a call.
        late.common.seq_num = 9999;
        server_->reply_status(late, MORVANE_MESSAGE_OPEN_RESPONSE, 0, "late");
    });
    RemoteRecord record;
    EXPECT_EQ(driver()->open_device(record.get()), MORVANE_CODE_SUCCESS);
    barrier();
    EXPECT_EQ(driver()->open_device(record.get()), MORVANE_CODE_SUCCESS);
}

// Every reply that can carry an error text, failing with none.
struct AbsentText {
    // Used as the test name suffix, both by PrintTo and by the name generator of the instantiation
    // below.
    const char *name;
    morvane_serial_message_types request;
    // The exact last-error text expected: each prefix is followed by an empty error text and then
    // the newline.
    const char *text;
};

// Lets gtest print the case by its short name instead of dumping the struct's bytes.
void PrintTo(const AbsentText &c, std::ostream *out) {
    *out << c.name;
}

class AbsentErrorText : public ClientTest, public ::testing::WithParamInterface<AbsentText> {};

TEST_P(AbsentErrorText, IsReportedAsEmpty) {
    // The client sends a READ_BULK_REQUEST only after the server has advertised bulk support. The
    // version message goes first, then a PING. Waiting for the PONG shows the client has read past
    // the PING, and therefore past the version message before it, before the read starts.
    const bool bulk = GetParam().request == MORVANE_MESSAGE_READ_BULK_REQUEST;
    if (bulk) {
        MessagePtr version = make_message(MORVANE_MESSAGE_VERSION_INFO, 0);
        version->version.supports_bulk = 1;
        server_->send(*version);
        server_->send(*make_message(MORVANE_MESSAGE_PING, 0));
        server_->wait_for(MORVANE_MESSAGE_PONG, 1);
    }
    server_->on(GetParam().request, [this](const morvane_messages &request) {
        // Length 0 everywhere: OPEN and CLOSE responses and READ_RESPONSE
        // decode it as no text at all.
        const auto reply_type =
            static_cast<morvane_serial_message_types>(request.common.message_id + 1);
        // The reply keeps the request's seq_num so the client matches it to the waiting call. Its
        // other fields are left as make_message built them, so success is 0 and the text length is
        // 0.
        MessagePtr reply = make_message(reply_type, request.common.seq_num);
        server_->send(*reply);
    });
    RemoteRecord record;
    // Byte 0 is taken as the report id for the feature calls; the other three bytes stay zero.
    uint8_t buffer[4] = {0x1F};
    morvane_error_code result = MORVANE_CODE_SUCCESS;
    switch (GetParam().request) {
        case MORVANE_MESSAGE_OPEN_REQUEST:
            result = driver()->open_device(record.get());
            break;
        case MORVANE_MESSAGE_CLOSE_REQUEST:
            result = driver()->close_device(record.get());
            break;
        case MORVANE_MESSAGE_SET_FEATURE_REQUEST:
            result = driver()->set_feature_report(record.get(), buffer, sizeof buffer);
            break;
        case MORVANE_MESSAGE_GET_FEATURE_REQUEST:
            result = driver()->get_feature_report(record.get(), buffer, sizeof buffer);
            break;
        // Both the Read and ReadBulk cases come here. Which request goes on the wire depends only
        // on whether bulk support was advertised above.
        default:
            result = driver()->device_read(record.get());
            break;
    }
    EXPECT_EQ(result, MORVANE_CODE_ERROR);
    EXPECT_EQ(std::string(morvane_get_last_error()), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    EveryReply, AbsentErrorText,
    ::testing::Values(
        AbsentText{"Open", MORVANE_MESSAGE_OPEN_REQUEST, "Remote device open failed: \n"},
        AbsentText{"Close", MORVANE_MESSAGE_CLOSE_REQUEST, "Remote device close failed: \n"},
        AbsentText{"SetFeature", MORVANE_MESSAGE_SET_FEATURE_REQUEST,
                   "Remote set feature report failed: \n"},
        AbsentText{"GetFeature", MORVANE_MESSAGE_GET_FEATURE_REQUEST,
                   "Remote get feature report failed: \n"},
        AbsentText{"Read", MORVANE_MESSAGE_READ_REQUEST, "Remote device read failed: \n"},
        AbsentText{"ReadBulk", MORVANE_MESSAGE_READ_BULK_REQUEST, "Remote device read failed: \n"}),
    [](const auto &info) { return std::string(info.param.name); });

// Even indices send attaches and odd ones detaches, each with a path of its own, so the order of
// the hotplug calls can be checked one by one.
TEST_F(ClientTest, AThousandNoticesArriveInOrderOnOneThread) {
    constexpr size_t kNotices = 1000;
    for (size_t i = 0; i < kNotices; ++i) {
        const std::string path = "/dev/hidraw" + std::to_string(i);
        MessagePtr notice = make_message(
            i % 2 == 0 ? MORVANE_MESSAGE_DEVICE_ATTACH : MORVANE_MESSAGE_DEVICE_DETACH, 0);
        notice->device_attach.path_len = static_cast<uint32_t>(path.size());
        notice->device_attach.path = heap_text(path);
        server_->send(*notice);
    }
    // Waits until the hotplug log holds the given number of calls and returns them in the order
    // they were made.
    const auto calls = HotplugLog::wait_for(kNotices);
    ASSERT_EQ(calls.size(), kNotices);
    std::set<std::thread::id> threads;
    for (size_t i = 0; i < kNotices; ++i) {
        EXPECT_EQ(calls[i].path, "/dev/hidraw" + std::to_string(i));
        EXPECT_EQ(calls[i].type, i % 2 == 0 ? MORVANE_HOTPLUG_ATTACHED : MORVANE_HOTPLUG_DETACHED);
        // No hotplug callback may run on the client's read thread.
        EXPECT_FALSE(calls[i].on_read_thread);
        threads.insert(calls[i].thread);
    }
    // All 1000 callbacks ran on one and the same thread.
    EXPECT_EQ(threads.size(), 1u);
}

// The server has no OPEN script, so it never answers the open.
TEST_F(ClientTest, ASilentServerTimesTheOpenOutAndGetsAClose) {
    RemoteRecord record;
    // A known last-error text is set first, so the test can show that the time-out leaves it
    // untouched.
    morvane_report_error_internal("%s", "earlier text");
    auto open = std::async(std::launch::async, [&] { return driver()->open_device(record.get()); });
    server_->wait_for(MORVANE_MESSAGE_OPEN_REQUEST, 1);
    // After 4 clock units and a watchdog scan the open is still waiting. One more unit, 5 in
    // total, and a second scan end it with an error.
    advance_clock(4);
    watchdog_scan(pipevc::dispatch());
    EXPECT_EQ(open.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    advance_clock(1);
    watchdog_scan(pipevc::dispatch());
    EXPECT_EQ(open.get(), MORVANE_CODE_ERROR);
    // After the time-out the client sends a CLOSE for the device. The server answers it with
    // success by default.
    server_->wait_for(MORVANE_MESSAGE_CLOSE_REQUEST, 1);
    const auto received = server_->received();
    // The open carries seq_num 10 and the close 11, and both carry the same path text.
    EXPECT_EQ(received.at(0), "type 3 seq 10 path 1[31]");
    EXPECT_EQ(received.at(1), "type 5 seq 11 path 1[31]");
    // The answer to that close goes nowhere; the time-out set no text.
    barrier();
    EXPECT_STREQ(morvane_get_last_error(), "earlier text");
}

TEST_F(ClientTest, AChannelEndingMidMessageFailsEveryWaitingCall) {
    RemoteRecord record;
    auto read = std::async(std::launch::async, [&] { return driver()->device_read(record.get()); });
    auto open = std::async(std::launch::async, [&] { return driver()->open_device(record.get()); });
    // Both calls must be waiting on the server before the channel breaks.
    server_->wait_for(MORVANE_MESSAGE_READ_REQUEST, 1);
    server_->wait_for(MORVANE_MESSAGE_OPEN_REQUEST, 1);
    // Half an OPEN_RESPONSE, then the server is gone.
    server_->send_bytes(hex("04 0B 00 00 00 00 00"));
    server_->hang_up();
    // The same 5 clock units and scan used in the silent-server test end the open with an error.
    advance_clock(5);
    watchdog_scan(pipevc::dispatch());
    EXPECT_EQ(open.get(), MORVANE_CODE_ERROR);
    // The read has no time-out: closing its device ends it.
    EXPECT_EQ(morvane_close_device(record.get()), MORVANE_CODE_ERROR);
    EXPECT_EQ(read.get(), MORVANE_CODE_ERROR);
    morvane_device *devices = nullptr;
    // Listing devices also fails once the server is gone.
    EXPECT_EQ(driver()->list_devices(driver(), &devices), MORVANE_CODE_ERROR);
}

TEST_F(ClientTest, CallsAfterTheDriverStoppedFailWithoutSending) {
    RemoteRecord record;
    // The driver is destroyed and marked inactive before any call. Both calls below must then fail
    // without the server being scripted to answer anything.
    ASSERT_EQ(driver()->driver_destroy(driver()), MORVANE_CODE_SUCCESS);
    morvane_remote_driver_set_active(driver(), 0);
    EXPECT_EQ(driver()->open_device(record.get()), MORVANE_CODE_ERROR);
    EXPECT_EQ(driver()->device_read(record.get()), MORVANE_CODE_ERROR);
}

}  // namespace
}  // namespace morvane::remote::testing
