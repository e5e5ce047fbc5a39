// The client operations against a server that behaves.
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>

#include "remote/remote_client_internal.h"
#include "remote_client/client_fixture.h"
#include "support/each_test_reset.h"

namespace morvane::remote::testing {
namespace {

// Both logs are static and outlive a single test, so each is emptied before every test; a count in
// one test then never includes calls from the one before.
const morvane::testing::ResetBeforeEachTest reset_input_log(&InputLog::reset);
const morvane::testing::ResetBeforeEachTest reset_hotplug_log(&HotplugLog::reset);

using morvane::testing::extended;

// Builds a server VERSION_INFO announcement with sequence 0, laid out like the client's own (total
// 4, version 2.0.0), whose last field is the bulk flag that decides between single and bulk reads.
MessagePtr version(uint8_t supports_bulk) {
    MessagePtr message = make_message(MORVANE_MESSAGE_VERSION_INFO, 0);
    message->version = {{MORVANE_MESSAGE_VERSION_INFO, 0}, 4, 2, 0, 0, supports_bulk};
    return message;
}

// A device list reply of `count` pads: aliases "1", "2", ..., product ids
// 0xA1, 0xA2, ..., models "Pad A", "Pad B", ...
MessagePtr listing(uint32_t seq_num, int count) {
    // The reply and every text it points at are heap blocks, so the MessagePtr's deleter can free
    // the whole listing; for count 2 the aliases are "1" and "2", the product ids 0xA1 and 0xA2,
    // and the models "Pad A" and "Pad B".
    MessagePtr reply = make_message(MORVANE_MESSAGE_DEVICEENUM_RESPONSE, seq_num);
    auto &r = reply->enum_response;
    r.device_count = static_cast<uint32_t>(count);
    // calloc zeroes every device, so any field the loop leaves unset goes out as zero or null.
    r.device_list = static_cast<morvane_message_device *>(
        std::calloc(static_cast<size_t>(count), sizeof(morvane_message_device)));
    for (int i = 0; i < count; ++i) {
        auto &d = r.device_list[i];
        const std::string alias = std::to_string(i + 1);
        const std::string model = std::string("Pad ") + static_cast<char>('A' + i);
        d.path_len = static_cast<uint32_t>(alias.size());
        d.path = heap_text(alias);
        d.product_id = static_cast<uint16_t>(0x00A1 + i);
        d.vendor_id = 0x1D5F;
        d.model_len = static_cast<uint32_t>(model.size());
        d.model = reinterpret_cast<uint8_t *>(heap_text(model));
        // The length 7 matches "Morvane", which heap_text copies with its zero byte behind it.
        d.manufacturer_len = 7;
        d.manufacturer = reinterpret_cast<uint8_t *>(heap_text("Morvane"));
    }
    return reply;
}

// The server answers the list request with an OPEN_RESPONSE; the client refuses it, leaves the
// list null, and quotes in its text the number of the type that arrived.
TEST_F(ClientTest, ListWithAReplyOfAnotherTypeFails) {
    server_->on(MORVANE_MESSAGE_DEVICEENUM_REQUEST, [this](const morvane_messages &request) {
        server_->reply_status(request, MORVANE_MESSAGE_OPEN_RESPONSE, 1, nullptr);
    });
    morvane_device *devices = nullptr;
    EXPECT_EQ(driver()->list_devices(driver(), &devices), MORVANE_CODE_ERROR);
    EXPECT_EQ(devices, nullptr);
    EXPECT_STREQ(morvane_get_last_error(), "Recieved invalid message type back: 4\n");
}

TEST_F(ClientTest, EmptyListIsASuccess) {
    // A non-null value is planted first, so the check below proves list_devices writes null on an
    // empty list instead of leaving the pointer alone.
    morvane_device *devices = reinterpret_cast<morvane_device *>(1);
    EXPECT_EQ(driver()->list_devices(driver(), &devices), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(devices, nullptr);
    // The barrier's list request is the only message, and it carries the first sequence number,
    // 10.
    EXPECT_EQ(server_->received(), std::vector<std::string>{"type 1 seq 10"});
}

// The server's aliases become the devices' paths, in the order listed; each device points back at
// the listing driver and starts closed.
TEST_F(ClientTest, ListedDevicesCarryTheServersAliases) {
    server_->on(MORVANE_MESSAGE_DEVICEENUM_REQUEST, [this](const morvane_messages &request) {
        server_->send(*listing(request.common.seq_num, 2));
    });
    morvane_device *devices = nullptr;
    ASSERT_EQ(driver()->list_devices(driver(), &devices), MORVANE_CODE_SUCCESS);
    ASSERT_NE(devices, nullptr);
    ASSERT_NE(devices->next, nullptr);
    EXPECT_EQ(devices->next->next, nullptr);
    EXPECT_STREQ(devices->path, "1");
    EXPECT_STREQ(devices->next->path, "2");
    EXPECT_EQ(devices->product_id, 0x00A1);
    EXPECT_EQ(devices->next->product_id, 0x00A2);
    EXPECT_EQ(devices->vendor_id, 0x1D5F);
    EXPECT_STREQ(devices->model, "Pad A");
    EXPECT_STREQ(devices->next->model, "Pad B");
    EXPECT_STREQ(devices->next->manufacturer, "Morvane");
    EXPECT_EQ(devices->driver, driver());
    EXPECT_EQ(devices->open, 0);
    morvane_free_device_list(devices);
}

// The first read goes out before any version, one goes out after bulk is announced and one after
// it is withdrawn; the expected texts show a single read, then a bulk read, then a single read
// again.
TEST_F(ClientTest, ReadsAreBulkOnlyWhileTheServerSupportsIt) {
    server_->on(MORVANE_MESSAGE_READ_REQUEST, [this](const morvane_messages &request) {
        server_->reply_read(request, 1, extended(0, 1, 1, 0));
    });
    server_->on(MORVANE_MESSAGE_READ_BULK_REQUEST, [this](const morvane_messages &request) {
        server_->reply_bulk(request, {extended(0, 1, 1, 0)});
    });
    RemoteRecord record;
    auto announce = [this](uint8_t bulk) {
        server_->send(*version(bulk));
        // A version that reached the read thread is in force once the
        // client has answered a later ping.
        const size_t pongs = server_->count(MORVANE_MESSAGE_PONG);
        server_->send(*make_message(MORVANE_MESSAGE_PING, 0));
        // Waiting for one more PONG than were counted before the PING keeps an earlier PONG from
        // ending the wait too soon.
        server_->wait_for(MORVANE_MESSAGE_PONG, pongs + 1);
    };
    EXPECT_EQ(driver()->device_read(record.get()), MORVANE_CODE_SUCCESS);
    announce(1);
    EXPECT_EQ(driver()->device_read(record.get()), MORVANE_CODE_SUCCESS);
    announce(0);
    EXPECT_EQ(driver()->device_read(record.get()), MORVANE_CODE_SUCCESS);
    // rfind(prefix, 0) == 0 is a starts-with test; the space after the number keeps "type 7 " from
    // matching a type such as 71.
    std::vector<std::string> reads;
    for (const std::string &text : server_->received())
        if (text.rfind("type 7 ", 0) == 0 || text.rfind("type 19 ", 0) == 0)
            reads.push_back(text);
    // Each request takes the next sequence number (10, 11, 12), whichever kind it is.
    EXPECT_EQ(reads, (std::vector<std::string>{"type 7 seq 10 path 1[31]",
                                               "type 19 seq 11 path 1[31] maximum 20",
                                               "type 7 seq 12 path 1[31]"}));
    // Each of the three reads returns one report, so three callbacks fire, whether the read was
    // bulk or not.
    EXPECT_EQ(InputLog::taken().size(), 3u);
}

TEST_F(ClientTest, BulkReportsReachTheCallbacksInOrderOnTheCallersThread) {
    morvane_messages bulk_on = *version(1);
    server_->send(bulk_on);
    server_->send(*make_message(MORVANE_MESSAGE_PING, 0));
    // The PONG proves the version was handled, so the bulk flag is in force before the read below.
    server_->wait_for(MORVANE_MESSAGE_PONG, 1);
    const Bytes down = extended(1, 100, 10, 1);
    const Bytes move = extended(1, 102, 11, 1);
    const Bytes lift = extended(0, 102, 11, 1);
    server_->on(MORVANE_MESSAGE_READ_BULK_REQUEST, [&](const morvane_messages &request) {
        server_->reply_bulk(request, {down, move, lift});
    });
    RemoteRecord record({MORVANE_REGION_TYPE_BUTTON});
    EXPECT_EQ(driver()->device_read(record.get()), MORVANE_CODE_SUCCESS);
    const auto calls = InputLog::taken();
    ASSERT_EQ(calls.size(), 3u);
    // Down, move and press of button 1, synthesised from the region table.
    EXPECT_EQ(calls[0].id, 250);
    EXPECT_EQ(calls[1].id, 251);
    EXPECT_EQ(calls[2].id, 253);
    EXPECT_EQ(calls[0].raw, down);
    EXPECT_EQ(calls[2].raw, lift);
    // Callbacks run on the thread that called device_read, not on the dispatch's read thread.
    for (const InputCall &call : calls) EXPECT_EQ(call.thread, std::this_thread::get_id());
}

// An application may list with a table of its own that the library never
// registered (its input_report slot stays empty): the read still parses
// the reports and calls the device's callbacks.
TEST_F(ClientTest, ReportsReachTheCallbacksOfADeviceListedWithAnUnregisteredTable) {
    // A private copy of the listed table with its callback slots cleared; the library never
    // registered it.
    morvane_device_driver own = *driver();
    own.get_hotplug_callbacks = nullptr;
    own.report_error = nullptr;
    own.debug = nullptr;
    own.input_report = nullptr;
    server_->on(MORVANE_MESSAGE_DEVICEENUM_REQUEST, [this](const morvane_messages &request) {
        server_->send(*listing(request.common.seq_num, 1));
    });
    const Bytes down = extended(1, 100, 10, 0);
    const Bytes lift = extended(0, 101, 11, 0);
    server_->on(MORVANE_MESSAGE_READ_REQUEST,
                [&](const morvane_messages &request) { server_->reply_read(request, 1, down); });
    server_->on(MORVANE_MESSAGE_READ_BULK_REQUEST, [&](const morvane_messages &request) {
        server_->reply_bulk(request, {down, lift});
    });
    morvane_device *devices = nullptr;
    // Listing through this table makes it the driver of every device returned, as the check below
    // shows.
    ASSERT_EQ(morvane_remote_list_devices(pipevc::dispatch(), &own, &devices),
              MORVANE_CODE_SUCCESS);
    ASSERT_NE(devices, nullptr);
    EXPECT_EQ(devices->driver, &own);
    morvane_free_device_list(devices);

    RemoteRecord record;
    record.get()->driver = &own;
    // Bulk is still off here, so this read is a single one and delivers the down report alone.
    EXPECT_EQ(morvane_remote_device_read(pipevc::dispatch(), record.get()), MORVANE_CODE_SUCCESS);
    server_->send(*version(1));
    server_->send(*make_message(MORVANE_MESSAGE_PING, 0));
    server_->wait_for(MORVANE_MESSAGE_PONG, 1);
    // With bulk on, this read returns down and lift, which follow the first down in the log: three
    // calls in all.
    EXPECT_EQ(morvane_remote_device_read(pipevc::dispatch(), record.get()), MORVANE_CODE_SUCCESS);
    const auto calls = InputLog::taken();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].raw, down);
    EXPECT_EQ(calls[1].raw, down);
    EXPECT_EQ(calls[2].raw, lift);
    // Every report gets the same id here, since this record is opened without a region table.
    for (const InputCall &call : calls) EXPECT_EQ(call.id, 2);
}

// A callback that closes its device on the first report.
void close_on_first(morvane_device *device, morvane_input_report *report, uint8_t id,
                    uint8_t *buffer, uint32_t length) {
    // Records the call like InputLog, then closes the device while the read is still delivering
    // its reports.
    InputLog::callback(device, report, id, buffer, length);
    morvane_close_device(device);
}

TEST_F(ClientTest, ReportsStopOnceTheDeviceIsClosed) {
    server_->on(MORVANE_MESSAGE_READ_BULK_REQUEST, [this](const morvane_messages &request) {
        server_->reply_bulk(request,
                            {extended(1, 1, 1, 0), extended(1, 2, 2, 0), extended(0, 3, 3, 0)});
    });
    MessagePtr bulk_on = version(1);
    server_->send(*bulk_on);
    server_->send(*make_message(MORVANE_MESSAGE_PING, 0));
    server_->wait_for(MORVANE_MESSAGE_PONG, 1);
    RemoteRecord record;
    morvane_unregister_input_callback(record.get(), InputLog::callback);
    morvane_register_input_callback(record.get(), close_on_first);
    EXPECT_EQ(driver()->device_read(record.get()), MORVANE_CODE_SUCCESS);
    // Of the three reports in the bulk reply, only the first gets through: the close ends delivery
    // of the rest.
    EXPECT_EQ(InputLog::taken().size(), 1u);
    EXPECT_EQ(record.get()->open, 0);
}

TEST_F(ClientTest, AReportThatDoesNotParseReachesNoCallback) {
    server_->on(MORVANE_MESSAGE_READ_REQUEST, [this](const morvane_messages &request) {
        // A report beginning with 0x77 does not parse; the read still counts as a success, but no
        // callback fires.
        server_->reply_read(request, 1, {0x77, 1, 2});
    });
    RemoteRecord record;
    EXPECT_EQ(driver()->device_read(record.get()), MORVANE_CODE_SUCCESS);
    EXPECT_TRUE(InputLog::taken().empty());
}

TEST_F(ClientTest, AFailedReadClosesTheDeviceOnce) {
    server_->on(MORVANE_MESSAGE_READ_REQUEST, [this](const morvane_messages &request) {
        // A reply with success 0 carries the failure text "gone", which the client quotes in its
        // error.
        server_->reply_read(request, 0, {'g', 'o', 'n', 'e'});
    });
    RemoteRecord record;
    EXPECT_EQ(driver()->device_read(record.get()), MORVANE_CODE_ERROR);
    EXPECT_EQ(record.get()->open, 0);
    // The barrier makes sure the CLOSE_REQUEST sent by the failed read has reached the server
    // before it is counted.
    barrier();
    EXPECT_EQ(server_->count(MORVANE_MESSAGE_CLOSE_REQUEST), 1u);
    // The close's own text came after the read's; the read reported first.
    EXPECT_EQ(morvane_get_last_error(), std::string("Remote device read failed: gone\n"));
}

TEST_F(ClientTest, AReadEndedByItsDevicesCloseDoesNotCloseAgain) {
    RemoteRecord record;
    // A known last-error text is set first, so any text reported later would replace it and fail
    // the check below.
    morvane_report_error_internal("%s", "earlier text");
    // No script answers READ_REQUEST, so this read blocks until the device is closed from the test
    // thread.
    auto read = std::async(std::launch::async, [&] { return driver()->device_read(record.get()); });
    // Waiting for the request makes sure the read is already pending when the close is made.
    server_->wait_for(MORVANE_MESSAGE_READ_REQUEST, 1);
    EXPECT_EQ(morvane_close_device(record.get()), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(read.get(), MORVANE_CODE_ERROR);
    barrier();
    // Only the test's own close reached the server; the ended read sent none.
    EXPECT_EQ(server_->count(MORVANE_MESSAGE_CLOSE_REQUEST), 1u);
    // No second close was tried, not even one the core refused.
    EXPECT_STREQ(morvane_get_last_error(), "earlier text");
}

TEST_F(ClientTest, TwoPingsGiveTwoPongsAndOneVersion) {
    // Both PINGs carry sequence 1, and a nonzero sequence asks for a version; the version goes out
    // once per process (SetUp clears that flag).
    server_->send(*make_message(MORVANE_MESSAGE_PING, 1));
    server_->send(*make_message(MORVANE_MESSAGE_PING, 1));
    server_->wait_for(MORVANE_MESSAGE_PONG, 2);
    barrier();
    const auto received = server_->received();
    // In order: pong, version, pong, and the barrier's list request.
    ASSERT_EQ(received.size(), 4u);
    // Each pong carries the driver's own number, the same both times.
    EXPECT_EQ(received[0].rfind("type 18 seq ", 0), 0u);
    EXPECT_EQ(received[1], "type 21 seq 0 total 4 version 2.0.0 bulk 1");
    EXPECT_EQ(received[2], received[0]);
    EXPECT_EQ(received[3], "type 1 seq 10");
}

// What a client dispatch writes, as one byte string.
Bytes written;
// A plain function is needed for write_func, so it appends to the global buffer instead of a
// captured one.
morvane_error_code keep_written(const uint8_t *bytes, uint32_t length) {
    written.insert(written.end(), bytes, bytes + length);
    return MORVANE_CODE_SUCCESS;
}

TEST(ClientPong, CarriesTheDriversPongNumber) {
    // Two numbers check that each of the four bytes lands in its place, the all-ones-but-one value
    // included.
    for (const uint32_t number : {0x01020304u, 0xFFFFFFFEu}) {
        DispatchPtr dispatch = make_dispatch();
        dispatch->write_func = keep_written;
        // The buffer is global, so each pass starts it empty.
        written.clear();
        // A PING numbered 0 asks for no version: the PONG is all.
        morvane_remote_handle_other_message(
            dispatch.get(), make_message(MORVANE_MESSAGE_PING, 0).release(), number);
        // The PONG is its type byte and the number in little-endian order: 0x01020304 is written
        // as 04 03 02 01.
        const Bytes pong = {MORVANE_MESSAGE_PONG, static_cast<uint8_t>(number),
                            static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number >> 16),
                            static_cast<uint8_t>(number >> 24)};
        EXPECT_EQ(written, pong);
    }
}

// Being active depends on the table's address being in the driver list, not on its initialized
// flag.
TEST_F(ClientTest, OnlyATableInTheDriverListIsActive) {
    // A copy of the listed table: the same flag, but not a listed driver.
    morvane_device_driver stranger = *driver();
    ASSERT_EQ(stranger.initialized, 1);
    EXPECT_EQ(morvane_remote_driver_active(&stranger), 0);
    // Clearing an unlisted table does nothing: its flag stays 1 and the listed driver stays
    // active.
    morvane_remote_driver_set_active(&stranger, 0);
    EXPECT_EQ(stranger.initialized, 1);
    EXPECT_EQ(morvane_remote_driver_active(driver()), 1);
}

// A length of 0 leaves no byte for the report id: nothing is sent, the
// result is 0 and the last-error text stays.
TEST_F(ClientTest, AGetFeatureOfLengthZeroSendsNothing) {
    // Were a request sent, it would be answered.
    server_->on(MORVANE_MESSAGE_GET_FEATURE_REQUEST, [this](const morvane_messages &request) {
        // This reply would mark success, so a request that got through would make the call
        // succeed.
        MessagePtr reply =
            make_message(MORVANE_MESSAGE_GET_FEATURE_RESPONSE, request.common.seq_num);
        reply->get_feature_response.success = 1;
        server_->send(*reply);
    });
    RemoteRecord record;
    // The first byte is the report id and the others are markers that must survive the call.
    uint8_t buffer[4] = {0x1F, 0xEE, 0xEE, 0xEE};
    morvane_report_error_internal("%s", "earlier text");
    EXPECT_EQ(morvane_remote_hid_get_feature_report(pipevc::dispatch(), record.get(), buffer, 0),
              MORVANE_CODE_ERROR);
    EXPECT_STREQ(morvane_get_last_error(), "earlier text");
    // The buffer keeps every byte, the id included.
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{0x1F, 0xEE, 0xEE, 0xEE}));
    barrier();
    // Only the barrier's list request reached the server.
    EXPECT_EQ(server_->received(), std::vector<std::string>{"type 1 seq 10"});
}

// A PING numbered 0 gets a PONG and nothing else: the server sees the PONG and the barrier's list
// request, two messages.
TEST_F(ClientTest, APingWithSequenceZeroGivesNoVersion) {
    server_->send(*make_message(MORVANE_MESSAGE_PING, 0));
    server_->wait_for(MORVANE_MESSAGE_PONG, 1);
    barrier();
    EXPECT_EQ(server_->count(MORVANE_MESSAGE_VERSION_INFO), 0u);
    EXPECT_EQ(server_->received().size(), 2u);
}

TEST_F(ClientTest, DetachIsDeliveredOffTheReadThread) {
    MessagePtr detach = make_message(MORVANE_MESSAGE_DEVICE_DETACH, 0);
    // 12 is the length of "/dev/hidraw3".
    detach->device_detach.path_len = 12;
    detach->device_detach.path = heap_text("/dev/hidraw3");
    server_->send(*detach);
    const auto calls = HotplugLog::wait_for(1);
    EXPECT_EQ(calls[0].type, MORVANE_HOTPLUG_DETACHED);
    EXPECT_EQ(calls[0].path, "/dev/hidraw3");
    // The hot-plug callback runs on a thread other than the dispatch's read thread, which
    // HotplugLog checks with pthread_equal.
    EXPECT_FALSE(calls[0].on_read_thread);
}

TEST_F(ClientTest, AShortGetFeatureReplyFillsOnlyItsOwnLength) {
    server_->on(MORVANE_MESSAGE_GET_FEATURE_REQUEST, [this](const morvane_messages &request) {
        MessagePtr reply =
            make_message(MORVANE_MESSAGE_GET_FEATURE_RESPONSE, request.common.seq_num);
        // The reply holds 3 bytes for an 8-byte buffer.
        reply->get_feature_response.path_len = 1;
        reply->get_feature_response.path = heap_text("1");
        reply->get_feature_response.success = 1;
        reply->get_feature_response.report_len = 3;
        reply->get_feature_response.report = heap_bytes({0x1F, 0x01, 0x02});
        server_->send(*reply);
    });
    RemoteRecord record;
    // Filled with 0xEE so that bytes the reply does not cover stay visible; the first byte is
    // report id 0x1F.
    uint8_t buffer[8];
    std::memset(buffer, 0xEE, sizeof buffer);
    buffer[0] = 0x1F;
    EXPECT_EQ(driver()->get_feature_report(record.get(), buffer, sizeof buffer),
              MORVANE_CODE_SUCCESS);
    // Only the reply's 3 bytes are copied; the other 5 keep 0xEE.
    EXPECT_EQ(Bytes(buffer, buffer + 8), (Bytes{0x1F, 0x01, 0x02, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
    // The request carries the id from the buffer's first byte (0x1F is 31) and the buffer's full
    // length, 8.
    EXPECT_EQ(server_->received().at(0), "type 13 seq 10 path 1[31] id 31 length 8");
}

TEST_F(ClientTest, SetFeatureSendsTheReport) {
    server_->on(MORVANE_MESSAGE_SET_FEATURE_REQUEST, [this](const morvane_messages &request) {
        server_->reply_status(request, MORVANE_MESSAGE_SET_FEATURE_RESPONSE, 1, nullptr);
    });
    RemoteRecord record;
    uint8_t report[] = {0x16, 0x01, 0x02};
    EXPECT_EQ(driver()->set_feature_report(record.get(), report, sizeof report),
              MORVANE_CODE_SUCCESS);
    // The report goes out byte for byte, id included, with its length 3.
    EXPECT_EQ(server_->received().at(0), "type 11 seq 10 path 1[31] report 3[16 01 02]");
}

// No message is sent for an output report, yet the call reports success.
TEST_F(ClientTest, SetOutputSendsNothing) {
    RemoteRecord record;
    uint8_t report[] = {0x05, 0xAA};
    EXPECT_EQ(driver()->set_output_report(record.get(), report, sizeof report),
              MORVANE_CODE_SUCCESS);
    barrier();
    EXPECT_EQ(server_->received(), std::vector<std::string>{"type 1 seq 10"});
}

TEST_F(ClientTest, OpenAndItsFailureText) {
    // Atomic because the script reads it on the server's read thread while the test thread changes
    // it.
    std::atomic<bool> succeed{true};
    server_->on(MORVANE_MESSAGE_OPEN_REQUEST, [&](const morvane_messages &request) {
        server_->reply_status(request, MORVANE_MESSAGE_OPEN_RESPONSE, succeed ? 1 : 0,
                              succeed ? nullptr : "busy %s %n");
    });
    RemoteRecord record;
    EXPECT_EQ(driver()->open_device(record.get()), MORVANE_CODE_SUCCESS);
    succeed = false;
    EXPECT_EQ(driver()->open_device(record.get()), MORVANE_CODE_ERROR);
    // Text from the wire is never a format.
    EXPECT_STREQ(morvane_get_last_error(), "Remote device open failed: busy %s %n\n");
}

// A text copy takes its length from the wire. Where size_t is 32 bits, the
// largest length and its terminator do not fit: no copy, instead of a
// zero-byte block written past its end.
TEST(CopyText, TheLargestWireLengthIsRefusedWhereSizeTIs32Bits) {
    // Where size_t is 64 bits, UINT32_MAX plus a terminator fits, so there is nothing to test.
    if (sizeof(size_t) > sizeof(uint32_t))
        GTEST_SKIP() << "size_t holds every wire length and its terminator";
    // On 32 bits UINT32_MAX + 1 wraps to 0, so the copy is refused and null is returned.
    EXPECT_EQ(copy_text(nullptr, UINT32_MAX), nullptr);
    char *text = copy_text("abc", 3);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "abc");
    std::free(text);
}

// The driver's destroy waits for the peer process it started.
TEST(PeerProcess, DestroyWaitsForExactlyThatProcess) {
    // Debug and trace stay off, as in the fixture, because this test runs without it.
    for (const char *name : {"MORVANE_DEBUG", "MORVANE_TRACE"}) ::unsetenv(name);
    morvane_init();
    // cat writes back every byte it reads, so each request returns to the client as its own reply.
    const char *const argv[] = {"/bin/cat", nullptr};
    const pid_t pid = pipevc::use_peer_process(argv);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(pipevc::connect(), MORVANE_CODE_SUCCESS);
    // cat sends the request back: the client gets a reply of the wrong type.
    morvane_device *devices = nullptr;
    // The echoed request arrives as the reply, and its type number, 1, is quoted in the error.
    EXPECT_EQ(pipevc::driver()->list_devices(pipevc::driver(), &devices), MORVANE_CODE_ERROR);
    EXPECT_STREQ(morvane_get_last_error(), "Recieved invalid message type back: 1\n");
    morvane_destroy();
    errno = 0;
    // kill with signal 0 still finds a zombie, so ESRCH proves destroy waited for the process as
    // well as ending it.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

}  // namespace
}  // namespace morvane::remote::testing
