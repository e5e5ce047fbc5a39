// The main thread's loop: a full receive ring holds the channel back
// instead of ending the session.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

#include "standalone/channel_loop.h"

namespace {

using morvane::standalone::ChannelEnd;

TEST(ChannelLoop, WaitsForRoomWhenTheRingIsFullAndEndsAtTheEndOfInput) {
    // calloc zero-fills the dispatch before morvane_message_create_dispatch sets it up.
    auto *dispatch =
        static_cast<morvane_serial_dispatch *>(std::calloc(1, sizeof(morvane_serial_dispatch)));
    ASSERT_EQ(morvane_message_create_dispatch(dispatch), MORVANE_CODE_SUCCESS);
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    // The pipe's read end becomes standard input, from which the channel loop takes its bytes; the
    // first descriptor is then closed, leaving stdin as the only read end.
    ASSERT_EQ(dup2(channel[0], STDIN_FILENO), STDIN_FILENO);
    close(channel[0]);

    // More than the ring holds, with a pattern that shows loss or reordering.
    std::vector<uint8_t> stream(MORVANE_DISPATCH_BUFFER_SIZE + 20000);
    // Adding i / 251 shifts the repeating i * 7 pattern every 251 bytes, so a dropped, doubled or
    // swapped block shows up in the comparison.
    for (size_t i = 0; i < stream.size(); ++i) stream[i] = static_cast<uint8_t>(i * 7 + i / 251);
    std::thread writer([&] {
        size_t at = 0;
        while (at < stream.size()) {
            const ssize_t count = write(channel[1], stream.data() + at, stream.size() - at);
            if (count <= 0)
                break;
            at += static_cast<size_t>(count);
        }
        // Closing the write end once everything is written gives the loop its end of input.
        close(channel[1]);
    });
    auto loop = std::async(std::launch::async,
                           [&] { return morvane::standalone::run_channel_loop(dispatch); });

    std::vector<uint8_t> taken(stream.size());
    // Each read takes half the stream; the stream is 20000 bytes larger than the ring, so the loop
    // must hold bytes back while the ring is full until these reads make room.
    ASSERT_EQ(morvane_message_read_from_dispatch(dispatch, taken.data(),
                                                 static_cast<uint32_t>(taken.size() / 2)),
              MORVANE_CODE_SUCCESS);
    ASSERT_EQ(
        morvane_message_read_from_dispatch(dispatch, taken.data() + taken.size() / 2,
                                           static_cast<uint32_t>(taken.size() - taken.size() / 2)),
        MORVANE_CODE_SUCCESS);
    writer.join();
    // End of input is reported as ReadFailed, and no byte may be lost or reordered on the way.
    EXPECT_EQ(loop.get(), ChannelEnd::ReadFailed);
    EXPECT_EQ(taken, stream);
    morvane_message_destroy_dispatch(dispatch);
}

}  // namespace
