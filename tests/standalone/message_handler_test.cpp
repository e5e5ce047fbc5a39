// The message handler: liveness measured with a clock the test sets, and
// the replies to PING, PONG and VERSION_INFO.
#include <gtest/gtest.h>

#include <ostream>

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
    set_clock(gap.start - 5000);
    open("sim:0");
    set_clock(gap.start);
    deliver(path_request(MORVANE_MESSAGE_READ_BULK_REQUEST, 60, "sim:0"));  // max 0: stays
    set_clock(gap.start + gap.gap);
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
    EXPECT_EQ(open_device_count(), gap.cleanup ? 0u : 1u);
    EXPECT_EQ(log->count("Pingpong timeout occurred, closing open devices."),
              gap.cleanup ? 1u : 0u);
    if (gap.cleanup) {
        EXPECT_EQ(log->count("Timeout occurred, last ping at"), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Gaps, LivenessGapTest,
                         ::testing::Values(Gap{"TenSecondsAccepted", 5000, 10000, false},
                                           Gap{"OneMoreMillisecondTimesOut", 5000, 10001, true},
                                           Gap{"WrapAroundAccepted", 0xFFFFF000u, 8000, false},
                                           Gap{"WrapAroundTimesOut", 0xFFFFF000u, 10001, true}),
                         [](const auto &info) { return std::string(info.param.name); });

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

TEST_F(LivenessTest, WithoutOpenDevicesAnyGapIsAccepted) {
    set_clock(5000);
    deliver(remote::testing::make_message(MORVANE_MESSAGE_PONG, 7));
    set_clock(5000 + 60000);
    deliver(remote::testing::make_message(MORVANE_MESSAGE_PONG, 7));
    EXPECT_EQ(log->count("Timeout occurred"), 0u);
}

TEST_F(LivenessTest, PongNumberIsLearnedAndLearnedAnewAfterATimeOut) {
    set_clock(5000);
    deliver(remote::testing::make_message(MORVANE_MESSAGE_PONG, 7));
    deliver(remote::testing::make_message(MORVANE_MESSAGE_PONG, 8));
    EXPECT_EQ(log->count("Was expecting pingpong seq of 7 but got 8 instead."), 1u);
    EXPECT_EQ(log->count("Pingpong last time successfully set to 5000."), 1u);

    open("sim:0");
    set_clock(5000 + 20000);
    deliver(remote::testing::make_message(MORVANE_MESSAGE_PONG, 8));
    EXPECT_EQ(log->count("Pingpong timeout occurred, closing open devices."), 1u);
    EXPECT_EQ(log->count("Was expecting pingpong seq of 7 but got 8 instead."), 1u);
    EXPECT_EQ(take_sent().size(), 0u);  // a PONG gets no reply
}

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

    reply = ask(remote::testing::make_message(MORVANE_MESSAGE_PING, 5));
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->common.message_id, MORVANE_MESSAGE_PONG);
    EXPECT_EQ(reply->common.seq_num, 0u);
    EXPECT_EQ(log->count("Sending: MORVANE_MESSAGE_PONG (seq: 0)\n"), 1u);

    deliver(remote::testing::make_message(MORVANE_MESSAGE_DEVICEENUM_RESPONSE, 5));
    EXPECT_EQ(take_sent().size(), 0u);
}

}  // namespace
}  // namespace morvane::standalone::testing
