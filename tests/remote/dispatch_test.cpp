// The dispatch over a socket pair: the test plays the peer on one end, the
// dispatch's input and read threads serve the other.
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "remote/dispatch_internal.h"
#include "remote/remote_test_support.h"

namespace morvane::remote::testing {
namespace {

// The dispatch's end of the socket pair. The read and write hooks below are plain functions that
// take no context argument, so SetUp stores the end here for them to use.
int dispatch_end = -1;

// Installed as the dispatch's write_func, so every request the dispatch encodes goes out on the
// socket, where peer_read picks it up from the other end.
morvane_error_code socket_write(const uint8_t *bytes, uint32_t length) {
    return write_all(dispatch_end, bytes, length);
}

// Installed as read_func: the dispatch pulls incoming bytes from the socket through this, and the
// peer's writes arrive here.
morvane_error_code socket_read(uint8_t *buffer, uint32_t capacity, uint32_t *count) {
    return read_some(dispatch_end, buffer, capacity, count);
}

// The clock installed for the dispatch starts at 1000, and tests move it with +=. It is atomic
// because requester threads read it through fake_clock while the test thread advances it.
std::atomic<time_t> fake_now{1000};
time_t fake_clock() {
    return fake_now.load();
}

// What a requester thread ends with: the send's result code and the describe() text of its reply.
// The text stays empty when no reply came back.
struct Outcome {
    morvane_error_code result;
    std::string reply;
};

class DispatchTest : public ::testing::Test {
  protected:
    // The socket pair, the clock and every dispatch hook are in place before the read thread is
    // started. That way the thread never runs with the library's clock or an unset function.
    void SetUp() override {
        int ends[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        dispatch_end = ends[0];
        peer_ = ends[1];
        set_clock_for_testing(fake_clock);
        // The fixture holds the dispatch as a raw pointer and frees it only through
        // morvane_message_destroy_dispatch in destroy(), not through the DispatchPtr deleter.
        dispatch_ = make_dispatch().release();
        dispatch_->write_func = socket_write;
        dispatch_->read_func = socket_read;
        // Decoded messages that match no pending request go here. Tests read them back with
        // Collected::wait_for, wait_for_text and texts.
        dispatch_->unhandled_func = Collected::take;
        morvane_message_create_dispatch_read_thread(dispatch_);
    }

    // The dispatch is destroyed before the socket ends are closed. The clock and the outcome hook
    // are then reset, so the next test starts without the hooks this one installed.
    void TearDown() override {
        destroy();
        ::close(dispatch_end);
        ::close(peer_);
        set_clock_for_testing(nullptr);
        set_outcome_taken_hook_for_testing(nullptr);
    }

    // Ends the channel first, as an owner does, then the dispatch.
    void destroy() {
        // This guard covers tests that call destroy() themselves, such as
        // DestroyReleasesWaitingRequesters, so TearDown does not destroy the dispatch a second
        // time.
        if (dispatch_ == nullptr)
            return;
        ::shutdown(dispatch_end, SHUT_RDWR);
        morvane_message_destroy_dispatch(dispatch_);
        dispatch_ = nullptr;
    }

    // Sends a request on another thread and waits there for its reply.
    std::future<Outcome> request(morvane_serial_message_types type, const char *path,
                                 uint8_t timeout) {
        // The send blocks until a reply, a failure or a timeout arrives, so it runs on its own
        // thread while the test plays the peer. The path pointer is captured as is, and the
        // callers pass string literals.
        return std::async(std::launch::async, [this, type, path, timeout] {
            // The message is built with seq 0. The number that goes out on the wire is still 10,
            // 11 and so on (see RequestsAreNumberedFromTen). The path is written through
            // open_request whatever the type; the golden table shows the same path-only layout for
            // the read requests used here.
            MessagePtr message = make_message(type, 0);
            message->open_request.path_len = static_cast<uint32_t>(std::strlen(path));
            message->open_request.path = heap_text(path);
            morvane_messages *reply = nullptr;
            Outcome outcome{
                morvane_serial_send_get_message(dispatch_, message.get(), &reply, path, timeout),
                ""};
            // reply stays null when the send fails. Otherwise the requester owns it and frees it
            // once it has been described.
            if (reply != nullptr) {
                outcome.reply = describe(*reply);
                morvane_free_message(reply);
            }
            return outcome;
        });
    }

    // Reads until n bytes have arrived, or until end of file or an error. A short read comes back
    // as a shorter vector, so callers can check the size.
    Bytes peer_read(size_t n) {
        Bytes bytes(n);
        size_t got = 0;
        while (got < n) {
            const ssize_t part = ::read(peer_, bytes.data() + got, n - got);
            if (part <= 0)
                break;
            got += static_cast<size_t>(part);
        }
        bytes.resize(got);
        return bytes;
    }

    // Reads a path request for a one-character path; returns its seq.
    uint32_t peer_take_request() {
        // The request is ten bytes: a type byte, a four-byte seq, a four-byte path length (00 00
        // 00 01) and the path character.
        const Bytes bytes = peer_read(10);
        EXPECT_EQ(bytes.size(), 10u);
        // The seq is little-endian in bytes 1 to 4, so 0A 00 00 00 gives 10. A short read yields
        // 0, a value the numbering never hands out, since it runs from 10 and wraps back to 10.
        return bytes.size() == 10 ? bytes[1] | bytes[2] << 8 | bytes[3] << 16 | bytes[4] << 24 : 0;
    }

    void peer_send(const Bytes &bytes) {
        ASSERT_EQ(::write(peer_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // An OPEN_RESPONSE for path `path` with the sequence number.
    void peer_reply(uint32_t seq, char path) {
        // Fifteen bytes are sent: type 4, the little-endian seq, the path length 00 00 00 01, the
        // path byte, success 1 and an empty error length 00 00 00 00. For example, peer_reply(10,
        // '1') sends 04 0A 00 00 00 00 00 00 01 31 01 00 00 00 00.
        peer_send({4, static_cast<uint8_t>(seq), static_cast<uint8_t>(seq >> 8),
                   static_cast<uint8_t>(seq >> 16), static_cast<uint8_t>(seq >> 24), 0, 0, 0, 1,
                   static_cast<uint8_t>(path), 1, 0, 0, 0, 0});
    }

    // Answers `seq`, then sends a stranger (seq 99), and waits until the
    // stranger has reached the unhandled handler: the read thread handles
    // messages in order, so the answer has been handled by then too.
    void peer_reply_and_settle(uint32_t seq) {
        peer_reply(seq, '1');
        peer_reply(99, '9');
        EXPECT_TRUE(Collected::wait_for_text(reply_text(99, '9'), std::chrono::seconds(10)));
    }

    // Matches describe() for the kind of reply peer_reply sends. The path byte is shown in hex,
    // and the missing error text is shown as "null".
    static std::string reply_text(uint32_t seq, char path) {
        return "type 4 seq " + std::to_string(seq) + " path 1[" +
               to_hex(reinterpret_cast<const uint8_t *>(&path), 1) + "] success 1 error 0null";
    }

    // Whether the pending request with this seq exists and has failed.
    bool pending_failed(uint32_t seq) {
        // The list is walked under dispatch_mutex because the read thread and the watchdog change
        // it. If no record has this seq, the result stays false.
        bool failed = false;
        morvane_mutex_lock(&dispatch_->dispatch_mutex);
        for (auto *item = dispatch_->dispatch_events->first; item != nullptr; item = item->next) {
            auto *record = static_cast<morvane_dispatch_event *>(item->ptr);
            if (record->seq_num == seq)
                failed = record->failed != 0;
        }
        morvane_mutex_unlock(&dispatch_->dispatch_mutex);
        return failed;
    }

    morvane_serial_dispatch *dispatch_ = nullptr;
    int peer_ = -1;
};

// Each request is answered before the next one is made, so the numbers come out in order: 10, then
// 11.
TEST_F(DispatchTest, RequestsAreNumberedFromTen) {
    for (uint32_t expected : {10u, 11u}) {
        auto outcome = request(MORVANE_MESSAGE_OPEN_REQUEST, "1", 1);
        const uint32_t seq = peer_take_request();
        EXPECT_EQ(seq, expected);
        peer_reply(seq, '1');
        const Outcome done = outcome.get();
        EXPECT_EQ(done.result, MORVANE_CODE_SUCCESS);
        EXPECT_EQ(done.reply, reply_text(expected, '1'));
    }
}

TEST(SequenceNumbers, WrapSkipsTheReservedValues) {
    DispatchPtr dispatch = make_dispatch();
    // Each call returns the current number and then advances it. After 0xFFFFFFFF the counter
    // skips 0 to 9 and comes back at 10.
    dispatch->seq_num = 0xFFFFFFFFu;
    EXPECT_EQ(morvane_message_next_seq(dispatch.get()), 0xFFFFFFFFu);
    EXPECT_EQ(morvane_message_next_seq(dispatch.get()), 10u);
    EXPECT_EQ(morvane_message_next_seq(dispatch.get()), 11u);
}

// A request whose reply is attached but not yet taken keeps it, however
// old the request is.
TEST(Watchdog, LeavesARepliedRequestAlone) {
    DispatchPtr dispatch = make_dispatch();
    // calloc zero-fills the record, so failed and timed_out start at 0 and false. With created 100
    // seconds back and timeout 1, only the attached reply keeps the watchdog off it.
    auto *pending = static_cast<PendingRequest *>(std::calloc(1, sizeof(PendingRequest)));
    morvane_dispatch_event &record = pending->event;
    morvane_event_init(&record.response_event);
    morvane_event_init(&record.done_event);
    record.seq_num = 10;
    record.timeout = 1;
    record.created = monotonic_seconds() - 100;
    record.reply = make_message(MORVANE_MESSAGE_OPEN_RESPONSE, 10).release();
    morvane_list_add(dispatch->dispatch_events, &record);
    watchdog_scan(dispatch.get());
    EXPECT_EQ(record.failed, 0);
    EXPECT_FALSE(pending->timed_out);
    // The record is unlinked before it is freed, because the dispatch still holds the list when it
    // is destroyed at the end of the scope.
    morvane_list_remove_ptr(dispatch->dispatch_events, &record);
    morvane_free_message(record.reply);
    morvane_event_destroy(&record.response_event);
    morvane_event_destroy(&record.done_event);
    std::free(pending);
}

TEST(Ring, ExactFitAndWholeRefusal) {
    LogCapture log(MORVANE_DEBUG_LEVEL_WARNING);
    // A full ring is MORVANE_DISPATCH_BUFFER_SIZE bytes, which is 51200 as the next check shows.
    // An empty ring takes exactly that much.
    const Bytes full(MORVANE_DISPATCH_BUFFER_SIZE, 0x5A);
    DispatchPtr empty = make_dispatch();
    EXPECT_EQ(morvane_message_write_to_dispatch(empty.get(), full.data(), full.size()),
              MORVANE_CODE_SUCCESS);
    EXPECT_EQ(empty->input_buffer_data_len, 51200u);

    DispatchPtr one = make_dispatch();
    const uint8_t byte = 7;
    ASSERT_EQ(morvane_message_write_to_dispatch(one.get(), &byte, 1), MORVANE_CODE_SUCCESS);
    // With one byte stored, only 51199 bytes are free. The 51200-byte write is refused as a whole:
    // nothing of it is stored, and the length stays at 1.
    EXPECT_EQ(morvane_message_write_to_dispatch(one.get(), full.data(), full.size()),
              MORVANE_CODE_ERROR);
    EXPECT_EQ(one->input_buffer_data_len, 1u);
    EXPECT_EQ(log.count("Attempted to write to dispatch buffer more than it could store: 51200 "
                        "attempted, 51199 remaining."),
              1u);
    uint8_t back = 0;
    one->read_thread_closing = 1;
    EXPECT_EQ(morvane_message_read_from_dispatch(one.get(), &back, 1), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(back, 7);
}

TEST(Ring, ReadWaitsForMissingBytesAcrossTheEnd) {
    DispatchPtr dispatch = make_dispatch();
    // Move both positions close to the end of the ring.
    const Bytes filler(MORVANE_DISPATCH_BUFFER_SIZE - 2, 0);
    // Writing and then reading 51198 bytes leaves both positions 2 bytes before the end. Of the
    // three bytes written next, two land at the end of the ring and one at its start.
    Bytes sink(filler.size());
    ASSERT_EQ(morvane_message_write_to_dispatch(dispatch.get(), filler.data(), filler.size()),
              MORVANE_CODE_SUCCESS);
    ASSERT_EQ(morvane_message_read_from_dispatch(dispatch.get(), sink.data(), sink.size()),
              MORVANE_CODE_SUCCESS);
    const Bytes first = {1, 2, 3};
    ASSERT_EQ(morvane_message_write_to_dispatch(dispatch.get(), first.data(), first.size()),
              MORVANE_CODE_SUCCESS);
    // The reader asks for 5 bytes while only 3 are stored. It waits on its own thread until the
    // other 2 are written, then gets all five in order across the wrap.
    auto reader = std::async(std::launch::async, [&] {
        Bytes five(5);
        EXPECT_EQ(morvane_message_read_from_dispatch(dispatch.get(), five.data(), 5),
                  MORVANE_CODE_SUCCESS);
        return five;
    });
    const Bytes rest = {4, 5};
    ASSERT_EQ(morvane_message_write_to_dispatch(dispatch.get(), rest.data(), rest.size()),
              MORVANE_CODE_SUCCESS);
    EXPECT_EQ(reader.get(), (Bytes{1, 2, 3, 4, 5}));
    EXPECT_EQ(dispatch->input_buffer_data_len, 0u);
}

// The replies arrive in the opposite order and with a stranger first. Each one is matched to its
// requester by seq, not by order of arrival, and only seq 99 reaches the unhandled handler.
TEST_F(DispatchTest, RepliesReachTheirRequestersAndStrangersGoToUnhandled) {
    auto first = request(MORVANE_MESSAGE_OPEN_REQUEST, "1", 1);
    const uint32_t first_seq = peer_take_request();
    auto second = request(MORVANE_MESSAGE_OPEN_REQUEST, "2", 1);
    const uint32_t second_seq = peer_take_request();
    peer_reply(99, '9');
    peer_reply(second_seq, '2');
    peer_reply(first_seq, '1');
    EXPECT_EQ(first.get().reply, reply_text(first_seq, '1'));
    EXPECT_EQ(second.get().reply, reply_text(second_seq, '2'));
    EXPECT_EQ(Collected::wait_for(1), std::vector<std::string>{reply_text(99, '9')});
}

// The first copy answers the request. The second finds no pending record for its seq and is passed
// to the unhandled handler.
TEST_F(DispatchTest, DuplicateReplyGoesToUnhandled) {
    auto outcome = request(MORVANE_MESSAGE_OPEN_REQUEST, "1", 1);
    const uint32_t seq = peer_take_request();
    peer_reply(seq, '1');
    peer_reply(seq, '1');
    EXPECT_EQ(outcome.get().reply, reply_text(seq, '1'));
    EXPECT_EQ(Collected::wait_for(1), std::vector<std::string>{reply_text(seq, '1')});
}

// The requester is held after it has taken its reply while the peer
// answers the same request again: the duplicate goes to the unhandled
// handler, not to the record on its way out.
TEST_F(DispatchTest, DuplicateReplyWhileTheRequesterLeavesGoesToUnhandled) {
    // The hook is a captureless lambda, converted to a plain function pointer, so it reaches the
    // fixture through this static. Per the expected texts, the duplicate is handled before the
    // stranger.
    static decltype(this) held;
    held = this;
    set_outcome_taken_hook_for_testing([](uint32_t seq) { held->peer_reply_and_settle(seq); });
    auto outcome = request(MORVANE_MESSAGE_OPEN_REQUEST, "1", 1);
    const uint32_t seq = peer_take_request();
    peer_reply(seq, '1');
    EXPECT_EQ(outcome.get().reply, reply_text(seq, '1'));
    EXPECT_EQ(Collected::texts(),
              (std::vector<std::string>{reply_text(seq, '1'), reply_text(99, '9')}));
}

// A message of a request's number that comes in while the request's send
// fails answers nothing that was sent: the requester frees it with its
// record rather than leaving it behind (the leak checker sees that).
TEST_F(DispatchTest, ReplyWhileTheSendFailsIsFreed) {
    static decltype(this) held;
    held = this;
    // This write_func makes the peer answer the request, and waits until that answer has been
    // handled, before reporting the send as failed. Bytes 1 to 4 of the request are its
    // little-endian seq, and a request shorter than five bytes has none.
    dispatch_->write_func = [](const uint8_t *bytes, uint32_t length) {
        if (length < 5) {
            ADD_FAILURE() << "a request shorter than its header";
            return MORVANE_CODE_ERROR;
        }
        held->peer_reply_and_settle(bytes[1] | bytes[2] << 8 | bytes[3] << 16 | bytes[4] << 24);
        return MORVANE_CODE_ERROR;
    };
    const Outcome outcome = request(MORVANE_MESSAGE_OPEN_REQUEST, "1", 1).get();
    EXPECT_EQ(outcome.result, MORVANE_CODE_ERROR);
    EXPECT_EQ(outcome.reply, "");
    // Only the stranger reaches the unhandled handler. The reply carrying the request's own seq
    // does not.
    EXPECT_EQ(Collected::texts(), std::vector<std::string>{reply_text(99, '9')});
}

TEST_F(DispatchTest, TimeOutAfterMoreThanFourWholeSeconds) {
    LogCapture log(MORVANE_DEBUG_LEVEL_WARNING);
    auto outcome = request(MORVANE_MESSAGE_OPEN_REQUEST, "1", 1);
    const uint32_t seq = peer_take_request();
    // With timeout 1, a gap of 4 seconds leaves the request pending. One more second, a gap of 5,
    // fails it, and the log line reports seq 10 because this is the dispatch's first request.
    fake_now += 4;
    watchdog_scan(dispatch_);
    EXPECT_FALSE(pending_failed(seq));
    // A zero-length wait that reports timeout shows the requester thread is still blocked.
    EXPECT_EQ(outcome.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    fake_now += 1;
    watchdog_scan(dispatch_);
    EXPECT_EQ(outcome.get().result, MORVANE_CODE_ERROR);
    EXPECT_EQ(log.count("A timeout event occurred on a message event handle (seq: 10, diff: "
                        "5.000000)."),
              1u);
    // The late reply answers nothing any more.
    peer_reply(seq, '1');
    // The request's record is gone by now, so the late reply is passed to the unhandled handler.
    EXPECT_EQ(Collected::wait_for(1), std::vector<std::string>{reply_text(seq, '1')});
}

TEST_F(DispatchTest, CancellationFailsOnlyThatPathAndReadsNeverTimeOut) {
    // Read requests made with timeout 0 survive a 100-second jump and a watchdog scan. Only
    // cancel_path ends the one for path "1", and the request for path "2" is left pending.
    auto read_one = request(MORVANE_MESSAGE_READ_REQUEST, "1", 0);
    const uint32_t seq_one = peer_take_request();
    auto read_two = request(MORVANE_MESSAGE_READ_REQUEST, "2", 0);
    const uint32_t seq_two = peer_take_request();
    fake_now += 100;
    watchdog_scan(dispatch_);
    EXPECT_FALSE(pending_failed(seq_one));
    cancel_path(dispatch_, "1");
    EXPECT_EQ(read_one.get().result, MORVANE_CODE_ERROR);
    EXPECT_FALSE(pending_failed(seq_two));
    peer_reply(seq_two, '2');
    EXPECT_EQ(read_two.get().result, MORVANE_CODE_SUCCESS);
}

TEST_F(DispatchTest, DestroyReleasesWaitingRequesters) {
    // The requester is blocked on a read with no timeout. destroy() has to make it return, with an
    // error.
    auto outcome = request(MORVANE_MESSAGE_READ_REQUEST, "1", 0);
    peer_take_request();
    destroy();
    EXPECT_EQ(outcome.get().result, MORVANE_CODE_ERROR);
}

TEST_F(DispatchTest, UndecodableStreamFailsEveryRequestAndStopsDecoding) {
    LogCapture log(MORVANE_DEBUG_LEVEL_WARNING);
    auto pending = request(MORVANE_MESSAGE_READ_REQUEST, "1", 0);
    peer_take_request();
    // Type byte 0x16 is 22, one past the highest type the golden table covers (21, VersionInfo).
    peer_send(hex("16 0A 00 00 00 11 01 00 00 00"));
    EXPECT_EQ(pending.get().result, MORVANE_CODE_ERROR);
    // A request made after the bad type fails too, so decoding does not resume after the error. No
    // decoded message reaches the unhandled handler.
    EXPECT_EQ(request(MORVANE_MESSAGE_READ_REQUEST, "1", 0).get().result, MORVANE_CODE_ERROR);
    destroy();
    EXPECT_EQ(log.count("Unknown message type 22"), 1u);
    EXPECT_TRUE(Collected::texts().empty());
}

// A burst larger than the ring arrives whole: the input thread waits for
// room instead of dropping what does not fit.
std::mutex burst_mutex;
// These are shared between check_burst, which runs on the read thread, and the test thread waiting
// below. The 52 reports of 4000 bytes each make 208000 bytes of payload, which is over four times
// the 51200-byte ring.
std::condition_variable burst_changed;
std::atomic<uint32_t> burst_received{0};
std::atomic<uint32_t> burst_faults{0};
constexpr uint32_t kBurstMessages = 52;
constexpr uint32_t kBurstReport = 4000;

void check_burst(morvane_messages *message) {
    // The number of messages received so far is the index the next message must have. So the
    // messages must arrive in order, with seq equal to index and report byte i equal to (index +
    // i) mod 256.
    const uint32_t index = burst_received.load();
    const auto &r = message->set_feature_request;
    bool ok = message->common.message_id == MORVANE_MESSAGE_SET_FEATURE_REQUEST &&
              message->common.seq_num == index && r.report_len == kBurstReport;
    for (uint32_t i = 0; ok && i < kBurstReport; ++i)
        ok = r.report[i] == static_cast<uint8_t>(index + i);
    // A mismatch is counted rather than asserted here, and the test thread checks the count once
    // all messages are in.
    if (!ok)
        ++burst_faults;
    // The handler owns each message it receives and frees it.
    morvane_free_message(message);
    // The count is raised under burst_mutex, so the waiter cannot check its predicate and then
    // miss this notify.
    std::lock_guard lock(burst_mutex);
    ++burst_received;
    burst_changed.notify_all();
}

TEST_F(DispatchTest, BurstOfTwoHundredKilobytesArrivesWhole) {
    burst_received = 0;
    burst_faults = 0;
    dispatch_->unhandled_func = check_burst;
    Bytes stream;
    for (uint32_t index = 0; index < kBurstMessages; ++index) {
        MessagePtr m = make_message(MORVANE_MESSAGE_SET_FEATURE_REQUEST, index);
        m->set_feature_request.path_len = 1;
        m->set_feature_request.path = heap_text("1");
        Bytes report(kBurstReport);
        for (uint32_t i = 0; i < kBurstReport; ++i) report[i] = static_cast<uint8_t>(index + i);
        m->set_feature_request.report_len = kBurstReport;
        m->set_feature_request.report = heap_bytes(report);
        // A separate dispatch encodes each message. Its write_func appends the bytes to stream
        // through a static, since the lambda captures nothing. The seq stays the message's own, as
        // check_burst expects.
        DispatchPtr encoder = make_dispatch();
        static Bytes *sink;
        sink = &stream;
        encoder->write_func = [](const uint8_t *bytes, uint32_t length) {
            sink->insert(sink->end(), bytes, bytes + length);
            return MORVANE_CODE_SUCCESS;
        };
        ASSERT_EQ(morvane_serial_send_message(encoder.get(), m.get()), MORVANE_CODE_SUCCESS);
    }
    // The stream must exceed 200 KiB, that is 204800 bytes.
    ASSERT_GT(stream.size(), 200u * 1024u);
    // Writing the whole stream blocks once the socket buffer and the ring are full, so it runs on
    // its own thread while the test waits for every message.
    std::thread writer([&] { peer_send(stream); });
    {
        std::unique_lock lock(burst_mutex);
        burst_changed.wait(lock, [] { return burst_received.load() == kBurstMessages; });
    }
    writer.join();
    EXPECT_EQ(burst_faults.load(), 0u);
}

}  // namespace
}  // namespace morvane::remote::testing
