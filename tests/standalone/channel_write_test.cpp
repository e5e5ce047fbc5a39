// The server's channel write: one whole message per call, a short write
// continued with the bytes it left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <vector>

#include "standalone/server.h"

namespace morvane::standalone {
namespace {

struct ShortWrites {
    const char *name;
    std::vector<long> counts;  // what each write call accepts; the last repeats
};

void PrintTo(const ShortWrites &value, std::ostream *out) {
    *out << value.name;
}

// The channel: takes at most the scripted count per call (a negative count
// fails the call) and keeps what it took.
std::vector<long> script;
size_t calls = 0;
std::vector<uint8_t> channel;

long scripted_write(const uint8_t *bytes, uint32_t length) {
    const long allowed = script[std::min(calls, script.size() - 1)];
    ++calls;
    if (allowed < 0)
        return allowed;
    const long count = std::min<long>(allowed, length);
    channel.insert(channel.end(), bytes, bytes + count);
    return count;
}

class ChannelWriteTest : public ::testing::TestWithParam<ShortWrites> {
  protected:
    void SetUp() override {
        script = GetParam().counts;
        calls = 0;
        channel.clear();
        set_channel_write_for_testing(scripted_write);
    }
    void TearDown() override { set_channel_write_for_testing(nullptr); }
};

TEST_P(ChannelWriteTest, ShortWritesAreContinuedWithTheRemainingBytes) {
    std::vector<uint8_t> message(23);
    for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<uint8_t>(0x40 + i);
    EXPECT_EQ(morvane_vc_write(message.data(), static_cast<uint32_t>(message.size())),
              MORVANE_CODE_SUCCESS);
    EXPECT_EQ(channel, message);
}

INSTANTIATE_TEST_SUITE_P(Channels, ChannelWriteTest,
                         ::testing::Values(ShortWrites{"OneByteAtATime", {1}},
                                           ShortWrites{"ThreeBytesAtATime", {3}},
                                           ShortWrites{"ShortThenWhole", {7, 100}},
                                           ShortWrites{"Whole", {100}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ChannelWrite, AFailedWriteAfterAShortOneFailsTheMessage) {
    script = {5, -1};
    calls = 0;
    channel.clear();
    set_channel_write_for_testing(scripted_write);
    const uint8_t message[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(morvane_vc_write(message, sizeof message), MORVANE_CODE_ERROR);
    EXPECT_EQ(calls, 2u);
    set_channel_write_for_testing(nullptr);
}

}  // namespace
}  // namespace morvane::standalone
