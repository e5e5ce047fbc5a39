// The device requests in process, over two simulated pads.
#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <string>
#include <thread>
#include <tuple>
#include <utility>

#include "standalone/server_fixture.h"

namespace morvane::standalone::testing {
namespace {

// Server fixture over two simulated pads; enumerate asks for the device list with sequence number
// 11, which assigns the aliases that later requests name, and returns the reply, recording a
// failure but still returning when none came.
class DeviceRequestsTest : public ServerFixture {
  protected:
    MessagePtr enumerate() {
        MessagePtr reply =
            ask(remote::testing::make_message(MORVANE_MESSAGE_DEVICEENUM_REQUEST, 11));
        EXPECT_NE(reply, nullptr);
        return reply;
    }
};

// An input report with id 1, the tag in byte 1 to tell reports apart, and four fixed bytes.
Bytes coordinate(uint8_t tag) {
    return {1, tag, 0x01, 0x02, 0x03, 0x04};
}

TEST_F(DeviceRequestsTest, EnumerationNamesPadsByAliasInListOrder) {
    MessagePtr reply = enumerate();
    ASSERT_EQ(reply->common.message_id, MORVANE_MESSAGE_DEVICEENUM_RESPONSE);
    EXPECT_EQ(reply->common.seq_num, 11u);
    const auto &r = reply->enum_response;
    // Pads get aliases in list order: the first listed pad, the one at sim:0, is "1" and the
    // second, at sim:1, is "2".
    ASSERT_EQ(r.device_count, 2);
    EXPECT_STREQ(r.device_list[0].path, "1");
    EXPECT_STREQ(r.device_list[1].path, "2");
    EXPECT_EQ(text_of(r.device_list[1].model, r.device_list[1].model_len), "Second Pad");
    EXPECT_EQ(r.device_list[0].vendor_id, 0x1d5f);
    // A second listing keeps the aliases.
    reply = enumerate();
    EXPECT_STREQ(reply->enum_response.device_list[0].path, "1");
    EXPECT_STREQ(reply->enum_response.device_list[1].path, "2");
}

TEST_F(DeviceRequestsTest, ALongListStopsBeforeTheMessageLimit) {
    // Thirty more pads with 150-byte model names make 32 in all, more than one reply can carry.
    for (int i = 0; i < 30; ++i) {
        sim::Profile profile = sim::Profile::default_pad();
        profile.path = "sim:extra" + std::to_string(i);
        profile.model = std::string(150, 'M');
        sim::attach(profile);
    }
    MessagePtr reply = enumerate();
    const uint8_t count = reply->enum_response.device_count;
    // The reply stops somewhere between 11 and 31 entries, stays within 4096 bytes, and logs once
    // how many of the 32 it holds.
    EXPECT_GT(count, 10);
    EXPECT_LT(count, 32);
    EXPECT_LE(sent_sizes().back(), 4096u);
    EXPECT_EQ(log->count("Device list reply is full: " + std::to_string(count) + " of 32"), 1u);
}

// One open request: an optional pad opened first, the path sent, and the expected outcome, either
// a failure text or the alias echoed in the reply.
struct OpenCase {
    const char *name;
    const char *first;  // opened first, or null
    const char *path;   // then this request; null sends no path
    bool success;
    const char *error;  // on failure
    const char *reply_path;
};

void PrintTo(const OpenCase &value, std::ostream *out) {
    *out << value.name;
}

class OpenTest : public DeviceRequestsTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenTest, AnswersWithAliasOrFailureText) {
    const OpenCase &c = GetParam();
    // Enumeration comes first so that the aliases exist before any open.
    enumerate();
    if (c.first != nullptr)
        open(c.first);
    MessagePtr request = remote::testing::make_message(MORVANE_MESSAGE_OPEN_REQUEST, 21);
    // With no path, the request keeps the path fields that make_message gave it.
    if (c.path != nullptr) {
        request->open_request.path = remote::testing::heap_text(c.path);
        request->open_request.path_len = static_cast<uint32_t>(std::strlen(c.path));
    }
    MessagePtr reply = ask(std::move(request));
    ASSERT_NE(reply, nullptr);
    const auto &r = reply->open_response;
    EXPECT_EQ(reply->common.seq_num, 21u);
    EXPECT_EQ(r.success, c.success ? 1 : 0);
    if (c.success) {
        // A successful open answers with the alias even when the request named the local path.
        EXPECT_STREQ(r.path, c.reply_path);
        EXPECT_EQ(r.error_len, 0u);
    } else {
        EXPECT_EQ(r.path_len, 0u);
        EXPECT_STREQ(r.error, c.error);
    }
}

// Failure texts echo the path as sent, alias or local path; with no path the text ends after the
// colon and space. The "Twice" cases fail because c.first has already opened the pad.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenTest,
    ::testing::Values(
        OpenCase{"ByAlias", nullptr, "2", true, nullptr, "2"},
        OpenCase{"ByLocalPath", nullptr, "sim:1", true, nullptr, "2"},
        OpenCase{"Twice", "1", "1", false, "Device is already open in another program: 1", ""},
        OpenCase{"TwiceByLocalPath", "1", "sim:0", false,
                 "Device is already open in another program: sim:0", ""},
        OpenCase{"UnknownAlias", nullptr, "9", false, "Unable to locate device: 9", ""},
        OpenCase{"NoPath", nullptr, nullptr, false, "Unable to locate device: ", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// Each request type reports a pad that is not open in its own fields: close and bulk read carry a
// text naming the path, set_feature fails with no text, get_feature returns no report bytes, and a
// single read puts its text where the report would be.
TEST_F(DeviceRequestsTest, RequestsForAPadThatIsNotOpen) {
    enumerate();
    MessagePtr reply = ask(path_request(MORVANE_MESSAGE_CLOSE_REQUEST, 30, "2"));
    EXPECT_EQ(reply->close_response.success, 0);
    EXPECT_STREQ(reply->close_response.path, "2");
    EXPECT_STREQ(reply->close_response.error, "Unable to find device with path: 2");

    reply = ask(set_feature(31, "2", {100, 0}));
    EXPECT_EQ(reply->common.message_id, MORVANE_MESSAGE_SET_FEATURE_RESPONSE);
    EXPECT_EQ(reply->set_feature_response.success, 0);
    EXPECT_EQ(reply->set_feature_response.error_len, 0u);
    EXPECT_STREQ(reply->set_feature_response.path, "2");

    // Whatever length it asks for: a pad that is not open gets no text.
    for (const uint32_t length : {10u, 5000u}) {
        reply = ask(get_feature(32, "2", 100, length));
        EXPECT_EQ(reply->get_feature_response.success, 0) << length;
        EXPECT_EQ(reply->get_feature_response.report_len, 0u) << length;
    }

    reply = ask(path_request(MORVANE_MESSAGE_READ_REQUEST, 33, "2"));
    EXPECT_EQ(reply->common.seq_num, 33u);
    EXPECT_EQ(reply->read_response.success, 0);
    EXPECT_STREQ(reply->read_response.path, "2");
    EXPECT_EQ(text_of(reply->read_response.report, reply->read_response.report_len),
              "Device does not appear to be open: 2");

    reply = ask(bulk_read(34, "2", 20));
    EXPECT_EQ(reply->read_bulk_resp.success, 0);
    EXPECT_STREQ(reply->read_bulk_resp.error_msg, "Device does not appear to be open: 2");
}

// A requested report length, and whether the server must refuse it without asking the pad.
struct LengthCase {
    uint32_t length;
    bool too_large;
};

void PrintTo(const LengthCase &value, std::ostream *out) {
    *out << value.length;
}

class GetFeatureLengthTest : public DeviceRequestsTest,
                             public ::testing::WithParamInterface<LengthCase> {};

TEST_P(GetFeatureLengthTest, OversizedRepliesAreRefusedBeforeThePad) {
    const LengthCase &c = GetParam();
    enumerate();
    open("1");
    // The pad's count of Gets of report 100 before the request shows whether the pad was asked at
    // all.
    const size_t gets_before = pad0->count(sim::Direction::Get, 100);
    MessagePtr reply = ask(get_feature(40, "1", 100, c.length));
    ASSERT_NE(reply, nullptr);
    const auto &r = reply->get_feature_response;
    EXPECT_EQ(reply->common.seq_num, 40u);
    EXPECT_STREQ(r.path, "1");
    if (c.too_large) {
        EXPECT_EQ(pad0->count(sim::Direction::Get, 100), gets_before);
        EXPECT_EQ(r.success, 0);
        // The refusal text names the length asked for, e.g. "Requested report length 5000 is too
        // large."
        EXPECT_EQ(text_of(r.report, r.report_len),
                  "Requested report length " + std::to_string(c.length) + " is too large.");
    } else if (r.success != 0) {
        EXPECT_EQ(r.report_len, c.length);
    } else {
        EXPECT_GT(r.report_len, 0u);  // the pad's refusal as text
    }
}

// 0, 10 and 2049 must still reach the pad, while 5000 and the largest uint32_t value are refused.
INSTANTIATE_TEST_SUITE_P(Lengths, GetFeatureLengthTest,
                         ::testing::Values(LengthCase{0, false}, LengthCase{10, false},
                                           LengthCase{2049, false}, LengthCase{5000, true},
                                           LengthCase{0xFFFFFFFFu, true}),
                         [](const auto &info) { return std::to_string(info.param.length); });

TEST_F(DeviceRequestsTest, GetAndSetFeatureOfAnOpenPad) {
    enumerate();
    open("1");
    MessagePtr reply = ask(get_feature(41, "1", 100, 10));
    ASSERT_EQ(reply->get_feature_response.success, 1);
    ASSERT_EQ(reply->get_feature_response.report_len, 10u);
    EXPECT_EQ(reply->get_feature_response.report[0], 100);
    // Report 100 echoes its id in byte 0, and the screen width, 240, starts at byte 1.
    EXPECT_EQ(reply->get_feature_response.report[1], 240);  // width, low byte

    reply = ask(set_feature(42, "1", {250}));  // no such report: the pad stalls
    EXPECT_EQ(reply->set_feature_response.success, 0);
    EXPECT_GT(reply->set_feature_response.error_len, 0u);
}

// A SET_OUTPUT request reaches the pad as an output report; one shorter
// than the pad's report is refused by the pad, and its text is the reply's.
TEST_F(DeviceRequestsTest, AShortOutputReportGetsThePadsRefusal) {
    enumerate();
    open("1");
    // The stored report 27 is kept so that the end of the test can show the refused write changed
    // nothing.
    const Bytes serial = pad0->stored(27);
    MessagePtr request = path_request(MORVANE_MESSAGE_SET_OUTPUT_REQUEST, 43, "1");
    request->output_request.report = remote::testing::heap_bytes({27, 0, 0});
    request->output_request.report_len = 3;
    MessagePtr reply = ask(std::move(request));
    ASSERT_EQ(reply->common.message_id, MORVANE_MESSAGE_SET_OUTPUT_RESPONSE);
    EXPECT_EQ(reply->common.seq_num, 43u);
    EXPECT_EQ(reply->output_response.success, 0);
    EXPECT_STREQ(reply->output_response.path, "1");
    EXPECT_STREQ(reply->output_response.error, "Pad refused report 27 of length 3");
    EXPECT_EQ(pad0->stored(27), serial);
}

TEST_F(DeviceRequestsTest, InputReachesABulkReadWithTheAlias) {
    enumerate();
    open("1");
    // deliver sends without waiting, so the bulk read is pending when the input arrives and is
    // answered by it.
    deliver(bulk_read(50, "1", 20));
    pad0->push_input(coordinate(1));
    MessagePtr reply = next_reply();
    ASSERT_NE(reply, nullptr);
    ASSERT_EQ(reply->common.message_id, MORVANE_MESSAGE_READ_BULK_RESPONSE);
    EXPECT_EQ(reply->common.seq_num, 50u);
    EXPECT_STREQ(reply->read_bulk_resp.path, "1");
    EXPECT_EQ(bulk_reports(*reply), std::vector<Bytes>{coordinate(1)});
}

TEST_F(DeviceRequestsTest, CloseAndReopenWithInputInFlight) {
    enumerate();
    open("1");
    deliver(bulk_read(60, "1", 0));  // stays pending until the close
    for (uint8_t tag = 1; tag <= 5; ++tag) pad0->push_input(coordinate(tag));
    MessagePtr reply = ask(path_request(MORVANE_MESSAGE_CLOSE_REQUEST, 61, "1"));
    // The pending read is answered with a failure before the close reply.
    ASSERT_NE(reply, nullptr);
    ASSERT_EQ(reply->common.message_id, MORVANE_MESSAGE_READ_BULK_RESPONSE);
    EXPECT_EQ(reply->common.seq_num, 60u);
    EXPECT_EQ(reply->read_bulk_resp.success, 0);
    reply = next_reply();
    ASSERT_EQ(reply->common.message_id, MORVANE_MESSAGE_CLOSE_RESPONSE);
    EXPECT_EQ(reply->close_response.success, 1);
    // Closing discards what the server had queued from the pad, so nothing from before the close
    // can reach a later read.
    EXPECT_EQ(morvane_list_count(morvane_remote_state()->inputQueue), 0u);

    // The pad's own unread reports are drained as well, so the reopened pad delivers only
    // coordinate 9.
    while (pad0->pop_input()) {
    }
    open("1");
    deliver(bulk_read(62, "1", 20));
    pad0->push_input(coordinate(9));
    reply = next_reply();
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->common.seq_num, 62u);
    ASSERT_EQ(reply->read_bulk_resp.success, 1) << reply->read_bulk_resp.error_msg;
    EXPECT_EQ(bulk_reports(*reply), std::vector<Bytes>{coordinate(9)});
}

// The reply to a read the close drops may find no memory: its turn to send is
// passed all the same, so the close's own reply and every later message go.
TEST_F(DeviceRequestsTest, ADroppedReadWhoseReplyCannotBeBuiltHoldsUpNoLaterMessage) {
    enumerate();
    open("1");
    deliver(bulk_read(60, "1", 0));  // stays pending until the close
    fail_allocations_after(1);       // the close's reply; the dropped read's fails
    // The close is delivered from another thread so that, if its reply waits for ever, this thread
    // can still see that and fail.
    std::thread closer([] { deliver(path_request(MORVANE_MESSAGE_CLOSE_REQUEST, 61, "1")); });
    MessagePtr reply = next_reply();
    // The allocation hook is reset before any assertion, so the code that runs afterwards
    // allocates normally.
    set_allocation_for_testing(nullptr);
    // A close whose reply waits for ever is left behind: the test fails
    // instead of hanging.
    if (reply != nullptr)
        closer.join();
    else
        closer.detach();
    ASSERT_NE(reply, nullptr) << "the close's reply waits for the turn of the read's";
    EXPECT_EQ(reply->common.message_id, MORVANE_MESSAGE_CLOSE_RESPONSE);
    EXPECT_EQ(reply->common.seq_num, 61u);
    EXPECT_EQ(reply->close_response.success, 1);
    // A ping after the close shows that later messages are still sent.
    reply = ask(remote::testing::make_message(MORVANE_MESSAGE_PING, 62));
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->common.message_id, MORVANE_MESSAGE_PONG);
}

TEST_F(DeviceRequestsTest, UnplugAnsweresThePendingReadThenSendsTheLocalPath) {
    enumerate();
    open("1");
    deliver(bulk_read(70, "1", 0));
    // The pad is unplugged, and the detach is reported under its local path, which is how the
    // hotplug callback receives it.
    pad0->unplug();
    morvane_remote_hotplug_callback(MORVANE_HOTPLUG_DETACHED, "sim:0");
    MessagePtr reply = next_reply();
    ASSERT_NE(reply, nullptr);
    ASSERT_EQ(reply->common.message_id, MORVANE_MESSAGE_READ_BULK_RESPONSE);
    EXPECT_EQ(reply->common.seq_num, 70u);
    EXPECT_EQ(reply->read_bulk_resp.success, 0);
    reply = next_reply();
    // After the failed read comes a DEVICE_DETACH with sequence number 0, naming the local path
    // rather than the alias; the pad then leaves the open set.
    ASSERT_EQ(reply->common.message_id, MORVANE_MESSAGE_DEVICE_DETACH);
    EXPECT_EQ(reply->common.seq_num, 0u);
    EXPECT_STREQ(reply->device_detach.path, "sim:0");
    EXPECT_EQ(open_device_count(), 0u);
    // Its alias now names a pad that is not open.
    reply = ask(get_feature(71, "1", 100, 10));
    EXPECT_EQ(reply->get_feature_response.success, 0);
    EXPECT_EQ(reply->get_feature_response.report_len, 0u);
}

}  // namespace
}  // namespace morvane::standalone::testing

namespace morvane::standalone::testing {
namespace {

TEST_F(DeviceRequestsTest, AFailingReadIsQueuedOnceAndItsThreadEnds) {
    enumerate();
    open("1");
    pad0->unplug();  // reads fail while the device stays open
    deliver(bulk_read(80, "1", 20));
    MessagePtr reply = next_reply();
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->common.seq_num, 80u);
    EXPECT_EQ(reply->read_bulk_resp.success, 0);
    EXPECT_STREQ(reply->read_bulk_resp.error_msg, "Device has been unplugged.");
    // The thread has ended (a spinning one would never be joined) and left
    // nothing more: the next read stays pending.
    morvane_remote_server *s = morvane_remote_state();
    // The lookup and the join run with openDevicesMutex held; the join returning at all shows that
    // the reading thread ended.
    morvane_mutex_lock(&s->openDevicesMutex);
    join_read_thread(morvane_lookup_open_device("1"));
    morvane_mutex_unlock(&s->openDevicesMutex);
    EXPECT_EQ(log->count("Device reading thread ended for sim:0"), 1u);
    // With the thread gone, nothing answers the second read: it waits among readHandleMessages and
    // the input queue stays empty, while the pad stays open.
    deliver(bulk_read(81, "1", 20));
    EXPECT_EQ(morvane_list_count(s->inputQueue), 0u);
    EXPECT_EQ(morvane_list_count(s->readHandleMessages), 1u);
    EXPECT_EQ(open_device_count(), 1u);
}

// A flood of bulk reads on a pad with no input is capped as single reads
// are; each read past the cap is refused at once with a bulk reply.
TEST_F(DeviceRequestsTest, AFloodOfBulkReadsOnAnIdlePadIsCapped) {
    enumerate();
    open("1");
    // The replies sent so far, from enumeration and open, are taken away so that only the refusals
    // remain.
    take_sent();
    constexpr uint32_t kOver = 5;
    // The first MORVANE_REMOTE_PENDING_READ_LIMIT reads stay pending; each of the next five is
    // refused at once and in order, so refusal i carries sequence number 1000 plus the limit plus
    // i.
    for (uint32_t i = 0; i < MORVANE_REMOTE_PENDING_READ_LIMIT + kOver; ++i)
        deliver(bulk_read(1000 + i, "1", 20));
    const std::vector<MessagePtr> refused = take_sent();
    ASSERT_EQ(refused.size(), kOver);
    for (uint32_t i = 0; i < kOver; ++i) {
        SCOPED_TRACE("refusal " + std::to_string(i));
        ASSERT_EQ(refused[i]->common.message_id, MORVANE_MESSAGE_READ_BULK_RESPONSE);
        EXPECT_EQ(refused[i]->common.seq_num, 1000 + MORVANE_REMOTE_PENDING_READ_LIMIT + i);
        const auto &r = refused[i]->read_bulk_resp;
        EXPECT_EQ(r.success, 0);
        EXPECT_EQ(text_of(reinterpret_cast<uint8_t *>(r.error_msg), r.error_len),
                  "Too many reads are pending for the device: 1");
    }
    morvane_remote_server *s = morvane_remote_state();
    morvane_mutex_lock(&s->readHandleMutex);
    // Exactly the limit stays pending, counted with readHandleMutex held.
    EXPECT_EQ(morvane_list_count(s->readHandleMessages), MORVANE_REMOTE_PENDING_READ_LIMIT);
    morvane_mutex_unlock(&s->readHandleMutex);
}

// Every request that repeats its path in the reply is answered, however long
// the path, within the protocol's message size: the texts are cut to what
// fits, the failure text first, then the path (a request's path may hold up
// to 4087 bytes, more than a reply has room for beside its other fields).
struct LongPathCase {
    // A request type and the reply type that must answer it.
    morvane_serial_message_types request;
    morvane_serial_message_types reply;
    const char *text;  // the failure text before the path; null: none
};

void PrintTo(const LongPathCase &value, std::ostream *out) {
    *out << "request type " << value.request;
}

// Each parameter pairs a request kind with a path length.
class LongPathTest : public ServerFixture,
                     public ::testing::WithParamInterface<std::tuple<LongPathCase, size_t>> {};

// Builds each request kind with sequence number 20 and the given path; SET_OUTPUT is built like
// SET_FEATURE, with only its type changed.
MessagePtr request_of(morvane_serial_message_types type, const std::string &path) {
    switch (type) {
        case MORVANE_MESSAGE_READ_BULK_REQUEST:
            return bulk_read(20, path, 20);
        case MORVANE_MESSAGE_GET_FEATURE_REQUEST:
            return get_feature(20, path, 100, 10);
        case MORVANE_MESSAGE_SET_FEATURE_REQUEST:
        case MORVANE_MESSAGE_SET_OUTPUT_REQUEST: {
            MessagePtr message = set_feature(20, path, {1, 2});
            message->common.message_id = type;
            return message;
        }
        default:
            return path_request(type, 20, path);
    }
}

// The reply's path and its failure text.
std::pair<std::string, std::string> path_and_text(const morvane_messages &reply) {
    // A single read's and get_feature's texts sit in the report; every other reply type is read
    // through open_response's path and error fields.
    switch (reply.common.message_id) {
        case MORVANE_MESSAGE_READ_RESPONSE:
            return {reply.read_response.path,
                    text_of(reply.read_response.report, reply.read_response.report_len)};
        case MORVANE_MESSAGE_READ_BULK_RESPONSE:
            return {reply.read_bulk_resp.path,
                    text_of(reinterpret_cast<uint8_t *>(reply.read_bulk_resp.error_msg),
                            reply.read_bulk_resp.error_len)};
        case MORVANE_MESSAGE_GET_FEATURE_RESPONSE:
            return {
                reply.get_feature_response.path,
                text_of(reply.get_feature_response.report, reply.get_feature_response.report_len)};
        default:
            return {reply.open_response.path,
                    text_of(reinterpret_cast<uint8_t *>(reply.open_response.error),
                            reply.open_response.error_len)};
    }
}

TEST_P(LongPathTest, APadThatIsNotOpenIsAnsweredWithinTheMessageSize) {
    const auto &[kind, length] = GetParam();
    // No pad is enumerated or opened, so the path of 'p's names no open pad.
    const std::string path(length, 'p');
    deliver(request_of(kind.request, path));
    const std::vector<MessagePtr> sent = take_sent();
    ASSERT_EQ(sent.size(), 1u) << "no reply";
    ASSERT_EQ(sent[0]->common.message_id, kind.reply);
    EXPECT_EQ(sent[0]->common.seq_num, 20u);
    EXPECT_LE(sent_sizes().back(), static_cast<uint32_t>(MORVANE_SERIAL_BUFFER_SIZE));
    const auto [echoed, text] = path_and_text(*sent[0]);
    // Above 4000 bytes even the path cannot fit whole: the text is dropped and the path is cut,
    // leaving a reply that fills the buffer exactly.
    if (length > 4000) {
        // The path itself is cut: the reply is full with the path's start.
        EXPECT_EQ(sent_sizes().back(), static_cast<uint32_t>(MORVANE_SERIAL_BUFFER_SIZE));
        EXPECT_LT(echoed.size(), path.size());
        EXPECT_EQ(echoed, path.substr(0, echoed.size()));
        EXPECT_EQ(text, "");
        return;
    }
    EXPECT_EQ(echoed, path);
    if (kind.text == nullptr) {
        EXPECT_EQ(text, "");
        return;
    }
    // The expected text is the failure text followed by the path, cut to
    // MORVANE_REMOTE_ERROR_TEXT_SIZE - 1 bytes; the reply may cut it further, but must keep at
    // least the failure text.
    const std::string whole = (kind.text + path).substr(0, MORVANE_REMOTE_ERROR_TEXT_SIZE - 1);
    EXPECT_GE(text.size(), std::strlen(kind.text));
    EXPECT_EQ(text, whole.substr(0, text.size()));
    // At 2034 bytes the whole text fits beside the path; from 2035 on it may be cut.
    if (length == 2034) {
        EXPECT_EQ(text, whole);  // all of it fits
    }
}

// Every request kind runs with each path length, from 2034, where everything fits, to 4087, the
// longest path a request may hold.
INSTANTIATE_TEST_SUITE_P(
    Requests, LongPathTest,
    ::testing::Combine(
        ::testing::Values(
            LongPathCase{MORVANE_MESSAGE_READ_REQUEST, MORVANE_MESSAGE_READ_RESPONSE,
                         "Device does not appear to be open: "},
            LongPathCase{MORVANE_MESSAGE_READ_BULK_REQUEST, MORVANE_MESSAGE_READ_BULK_RESPONSE,
                         "Device does not appear to be open: "},
            LongPathCase{MORVANE_MESSAGE_CLOSE_REQUEST, MORVANE_MESSAGE_CLOSE_RESPONSE,
                         "Unable to find device with path: "},
            LongPathCase{MORVANE_MESSAGE_SET_FEATURE_REQUEST, MORVANE_MESSAGE_SET_FEATURE_RESPONSE,
                         nullptr},
            LongPathCase{MORVANE_MESSAGE_SET_OUTPUT_REQUEST, MORVANE_MESSAGE_SET_OUTPUT_RESPONSE,
                         nullptr},
            LongPathCase{MORVANE_MESSAGE_GET_FEATURE_REQUEST, MORVANE_MESSAGE_GET_FEATURE_RESPONSE,
                         nullptr}),
        ::testing::Values(size_t{2034}, size_t{2035}, size_t{4000}, size_t{4083}, size_t{4087})),
    [](const ::testing::TestParamInfo<std::tuple<LongPathCase, size_t>> &info) {
        // The test names join the numeric request type and the path length.
        return "Type" + std::to_string(std::get<0>(info.param).request) + "Path" +
               std::to_string(std::get<1>(info.param));
    });

}  // namespace
}  // namespace morvane::standalone::testing
