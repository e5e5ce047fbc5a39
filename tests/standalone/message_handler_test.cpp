// The message handler: liveness measured with a clock the test sets, and
// the replies to PING, PONG and VERSION_INFO.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "standalone/server_fixture.h"

namespace morvane::standalone::testing {
namespace {

class LivenessTest : public ServerFixture {};

struct Gap {
    const char *name;
    uint32_t start;
    uint32_t gap;
    bool cleanup;
};

void PrintTo(const Gap &value, std::ostream *out) {
    *out << value.name;
}

class LivenessGapTest : public LivenessTest, public ::testing::WithParamInterface<Gap> {};

TEST_P(LivenessGapTest, ClosesEverythingOnlyAfterMoreThanTenSeconds) {
    const Gap &gap = GetParam();
    // The open lies 5000 ms before `start`. Time counted from the open would already be 15000 ms
    // at the PING in the 10000 ms case, so that case stays open only if the gap is counted from
    // the read delivered at `start`.
    set_clock(gap.start - 5000);
    open("sim:0");
    set_clock(gap.start);
    // The pending read is what a time-out has to clean up. When the time-out comes, it is answered
    // as a failed bulk read with seq 60.
    deliver(path_request(MORVANE_MESSAGE_READ_BULK_REQUEST, 60, "sim:0"));  // max 0: stays
    // The sum is unsigned and may wrap past zero. For example, 0xFFFFF000 + 8000 leaves the clock
    // at 3904, and the handler must still see an 8000 ms gap.
    set_clock(gap.start + gap.gap);
    // A PING with seq 0 is the message whose arrival is checked against the gap. Its PONG is the
    // last reply in every case.
    MessagePtr pong = remote::testing::make_message(MORVANE_MESSAGE_PING, 0);
    deliver(std::move(pong));

    if (gap.cleanup) {
        // The dropped read is answered, then the PING as usual.
        MessagePtr dropped = next_reply();
        ASSERT_NE(dropped, nullptr);
        EXPECT_EQ(dropped->common.message_id, MORVANE_MESSAGE_READ_BULK_RESPONSE);
        EXPECT_EQ(dropped->common.seq_num, 60u);
        EXPECT_EQ(dropped->read_bulk_resp.success, 0);
    }
    MessagePtr reply = next_reply();
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->common.message_id, MORVANE_MESSAGE_PONG);
    // A time-out closes every open pad, so the count drops from 1 to 0. A gap that is accepted
    // leaves the pad open.
    EXPECT_EQ(open_device_count(), gap.cleanup ? 0u : 1u);
    EXPECT_EQ(log->count("Pingpong timeout occurred, closing open devices."),
              gap.cleanup ? 1u : 0u);
    if (gap.cleanup) {
        // The second log line is written only together with the close, so it is checked only in
        // the time-out cases.
        EXPECT_EQ(log->count("Timeout occurred, last ping at"), 1u);
    }
}

// The first two cases bracket the limit: 10000 ms is kept and 10001 ms times out, so only a gap
// strictly above ten seconds counts. The wrap cases start at 0xFFFFF000 (4294963200). Adding 8000
// wraps the clock to 3904, and adding 10001 wraps it to 5905. The unsigned difference still gives
// 8000 and 10001.
INSTANTIATE_TEST_SUITE_P(Gaps, LivenessGapTest,
                         ::testing::Values(Gap{"TenSecondsAccepted", 5000, 10000, false},
                                           Gap{"OneMoreMillisecondTimesOut", 5000, 10001, true},
                                           Gap{"WrapAroundAccepted", 0xFFFFF000u, 8000, false},
                                           Gap{"WrapAroundTimesOut", 0xFFFFF000u, 10001, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// The second pad, sim:1, is given a start-up profile. This makes its open advance the test clock
// by almost ten seconds while the handler is still busy.
class SlowOpenTest : public LivenessTest {
    sim::Profile second_profile() const override {
        sim::Profile profile = sim::Profile::slow_start(97);  // nearly 10 s of start-up
        profile.path = "sim:1";
        return profile;
    }
};

TEST_F(SlowOpenTest, TimeSpentInAHandlerIsNotSilence) {
    set_clock(5000);
    open("sim:0");
    const uint32_t before = clock();
    open("sim:1");
    ASSERT_GE(clock() - before, 9500u);  // the open waited out the start-up
    // Measured from the open's start, the next message would come too late.
    set_clock(clock() + 600);
    deliver(remote::testing::make_message(MORVANE_MESSAGE_PONG, 77));
    EXPECT_EQ(open_device_count(), 2u);
    EXPECT_EQ(log->count("Timeout occurred"), 0u);
}

// Without an open pad there is nothing to close, so even a 60000 ms gap logs no time-out.
TEST_F(LivenessTest, WithoutOpenDevicesAnyGapIsAccepted) {
    set_clock(5000);
    deliver(remote::testing::make_message(MORVANE_MESSAGE_PONG, 7));
    set_clock(5000 + 60000);
    deliver(remote::testing::make_message(MORVANE_MESSAGE_PONG, 7));
    EXPECT_EQ(log->count("Timeout occurred"), 0u);
}

// The first PONG sets the expected number to 7, so the PONG numbered 8 is logged as a mismatch.
// The "set to 5000" line appears once although both PONGs arrive at clock 5000, so the mismatched
// PONG does not refresh the time.
TEST_F(LivenessTest, PongNumberIsLearnedAndLearnedAnewAfterATimeOut) {
    set_clock(5000);
    deliver(remote::testing::make_message(MORVANE_MESSAGE_PONG, 7));
    deliver(remote::testing::make_message(MORVANE_MESSAGE_PONG, 8));
    EXPECT_EQ(log->count("Was expecting pingpong seq of 7 but got 8 instead."), 1u);
    EXPECT_EQ(log->count("Pingpong last time successfully set to 5000."), 1u);

    // A pad is opened because only a pad that is open lets the 20000 ms gap cause a time-out.
    open("sim:0");
    set_clock(5000 + 20000);
    deliver(remote::testing::make_message(MORVANE_MESSAGE_PONG, 8));
    EXPECT_EQ(log->count("Pingpong timeout occurred, closing open devices."), 1u);
    // The mismatch count stays at 1: after the time-out, the PONG numbered 8 is taken as the new
    // expected number rather than checked against 7.
    EXPECT_EQ(log->count("Was expecting pingpong seq of 7 but got 8 instead."), 1u);
    EXPECT_EQ(take_sent().size(), 0u);  // a PONG gets no reply
}

// A time-out wipes the whole queue, the pad's index of its entries too: once
// the pad is open again, a read gets its new input and nothing of the old.
TEST_F(LivenessTest, AfterATimeOutAReopenedPadReadsOnlyItsNewInput) {
    // Each report has report ID 1 and a tag in its second byte, so later reads can tell the
    // reports apart.
    const auto coordinate = [](uint8_t tag) { return Bytes{1, tag, 0x01, 0x02, 0x03, 0x04}; };
    set_clock(5000);
    open("sim:0");
    for (uint8_t tag = 1; tag <= 3; ++tag) pad0->push_input(coordinate(tag));
    // The pad's read thread queues the input on its own, so the test polls until all three entries
    // are there.
    ASSERT_TRUE(eventually([] { return queued() == 3; }));
    set_clock(clock() + 20000);
    MessagePtr reply = ask(remote::testing::make_message(MORVANE_MESSAGE_PING, 0));
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->common.message_id, MORVANE_MESSAGE_PONG);
    ASSERT_EQ(log->count("Pingpong timeout occurred, closing open devices."), 1u);
    EXPECT_EQ(queued(), 0u);

    open("sim:0");
    pad0->push_input(coordinate(9));
    ASSERT_TRUE(eventually([] { return queued() == 1; }));
    morvane_remote_server *s = morvane_remote_state();
    // The queue mutex is held because the pad's read thread may add entries while the index is
    // being read.
    morvane_mutex_lock(&s->queueMutex);
    const size_t indexed = queued_entries("sim:0", 100).size();
    morvane_mutex_unlock(&s->queueMutex);
    // Checked before any read: an index that kept the wiped entries would
    // have the read walk freed memory.
    ASSERT_EQ(indexed, 1u) << "the pad's index still lists the wiped entries";

    // This is a bulk read with seq 61 and up to 20 reports. It must return exactly the one new
    // report and leave the queue empty.
    reply = ask(bulk_read(61, "sim:0", 20));
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->common.seq_num, 61u);
    ASSERT_EQ(reply->read_bulk_resp.success, 1) << reply->read_bulk_resp.error_msg;
    EXPECT_EQ(bulk_reports(*reply), std::vector<Bytes>{coordinate(9)});
    EXPECT_EQ(queued(), 0u);
}

// The peer sends seq 33, major version 9 and no bulk support. Regardless of that, the reply
// carries seq 0, version 2.0.0 and bulk support, and it repeats the total length of 4.
TEST_F(LivenessTest, VersionPingAndResponseTypes) {
    MessagePtr version = remote::testing::make_message(MORVANE_MESSAGE_VERSION_INFO, 33);
    version->version.total_len = 4;
    version->version.version_major = 9;
    version->version.supports_bulk = 0;
    MessagePtr reply = ask(std::move(version));
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->common.message_id, MORVANE_MESSAGE_VERSION_INFO);
    EXPECT_EQ(reply->common.seq_num, 0u);
    EXPECT_EQ(reply->version.total_len, 4u);
    EXPECT_EQ(reply->version.version_major, 2);
    EXPECT_EQ(reply->version.version_minor, 0);
    EXPECT_EQ(reply->version.version_release, 0);
    EXPECT_EQ(reply->version.supports_bulk, 1);
    EXPECT_EQ(log->count("MORVANE_MESSAGE_VERSION_INFO (seq: 0)\t        Total Len: 4\n"), 1u);

    // A PING with any seq is answered by a PONG with seq 0, and that PONG is logged as sent.
    reply = ask(remote::testing::make_message(MORVANE_MESSAGE_PING, 5));
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->common.message_id, MORVANE_MESSAGE_PONG);
    EXPECT_EQ(reply->common.seq_num, 0u);
    EXPECT_EQ(log->count("Sending: MORVANE_MESSAGE_PONG (seq: 0)\n"), 1u);

    // A device-enumeration response coming from the peer is accepted without any reply.
    deliver(remote::testing::make_message(MORVANE_MESSAGE_DEVICEENUM_RESPONSE, 5));
    EXPECT_EQ(take_sent().size(), 0u);
}

}  // namespace
}  // namespace morvane::standalone::testing
