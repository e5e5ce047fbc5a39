// The server in process over the "SIM" driver: the library started with
// simulated pads "sim:0" and "sim:1", the server state with its sent
// messages captured, a pump thread, and a clock the test sets.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "remote/remote_test_support.h"
#include "sim/sim_driver.h"
#include "standalone/server_harness.h"

namespace morvane::standalone::testing {

class ServerFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Additional pads (before SetUp attaches the two default ones).
    virtual sim::Profile second_profile() const;

    static void set_clock(uint32_t ms) { clock_.store(ms); }
    static uint32_t clock() { return clock_.load(); }

    // Sends the request and returns the reply (skipping pings).
    MessagePtr ask(MessagePtr request);
    // Opens `path` and expects success.
    void open(const std::string &path);

    std::shared_ptr<sim::SimPad> pad0;
    std::shared_ptr<sim::SimPad> pad1;
    std::unique_ptr<remote::testing::LogCapture> log;

  private:
    static uint32_t fake_tick() { return clock_.load(); }
    // Pauses of the library advance the clock instead of waiting.
    static void advance(unsigned microseconds) { clock_.fetch_add(microseconds / 1000); }
    static std::atomic<uint32_t> clock_;
};

}  // namespace morvane::standalone::testing
