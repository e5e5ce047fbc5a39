// The client tests' set-up: the library started, a fake server on one end
// of a socket pair and the test driver "PIPEVC" on the other.
#pragma once

#include <pthread.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "input/input_test_support.h"
#include "morvane/morvane-driver.h"
#include "morvane/morvane-ordavis.h"
#include "morvane/morvane-remote-client.h"
#include "pipevc/pipevc_driver.h"
#include "remote/dispatch_internal.h"
#include "remote/remote_client_internal.h"
#include "remote_client/fake_server.h"
#include "support/call_recorder.h"

namespace morvane::remote::testing {

// What the input callbacks received, and on which thread.
struct InputCall {
    uint8_t id;
    std::thread::id thread;
    Bytes raw;
};

class InputLog {
  public:
    static void callback(morvane_device *, morvane_input_report *, uint8_t id, uint8_t *buffer,
                         uint32_t length) {
        calls().record({id, std::this_thread::get_id(), Bytes(buffer, buffer + length)});
    }
    static std::vector<InputCall> taken() { return calls().snapshot(); }
    // Forgets every call (before every test).
    static void reset() { calls().clear(); }

  private:
    static morvane::testing::CallRecorder<InputCall> &calls() {
        static morvane::testing::CallRecorder<InputCall> c;
        return c;
    }
};

// A remote device "1" of PIPEVC, opened by hand with a region table.
class RemoteRecord : public morvane::testing::HandRecord {
  public:
    explicit RemoteRecord(std::vector<morvane_region_type> slots = {})
        : HandRecord(std::move(slots)) {
        get()->path = const_cast<char *>("1");
        get()->driver = pipevc::driver();
        open();
        morvane_register_input_callback(get(), InputLog::callback);
    }
};

// What the hot-plug callbacks received.
struct HotplugCall {
    morvane_hotplug_type type;
    std::string path;
    bool on_read_thread;
    std::thread::id thread;
};

class HotplugLog {
  public:
    static void callback(morvane_hotplug_type type, const char *path) {
        morvane_serial_dispatch *dispatch = pipevc::dispatch();
        const bool reader =
            dispatch != nullptr && pthread_equal(dispatch->read_thread.thread, pthread_self());
        calls().record({type, path, reader, std::this_thread::get_id()});
    }
    // Waits until `count` calls have been made; returns them.
    static std::vector<HotplugCall> wait_for(size_t count) { return calls().wait_for(count); }
    // Forgets every call (before every test).
    static void reset() { calls().clear(); }

  private:
    static morvane::testing::CallRecorder<HotplugCall> &calls() {
        static morvane::testing::CallRecorder<HotplugCall> c;
        return c;
    }
};

inline time_t fake_seconds = 5000;
inline std::mutex fake_seconds_mutex;
inline time_t fake_clock() {
    std::lock_guard lock(fake_seconds_mutex);
    return fake_seconds;
}
inline void advance_clock(time_t seconds) {
    std::lock_guard lock(fake_seconds_mutex);
    fake_seconds += seconds;
}

class ClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char *name : {"MORVANE_DEBUG", "MORVANE_TRACE"}) ::unsetenv(name);
        set_clock_for_testing(fake_clock);
        // A server's bulk support is learned, and the version sent, once
        // a process; each test's server is a new one.
        morvane_remote_supports_bulk.store(0);
        morvane_remote_version_sent.store(0);
        morvane_init();
        server_ = std::make_unique<FakeServer>();
        // The barrier below lists devices: an empty list by default.
        server_->on(MORVANE_MESSAGE_DEVICEENUM_REQUEST, [this](const morvane_messages &request) {
            server_->send(
                *make_message(MORVANE_MESSAGE_DEVICEENUM_RESPONSE, request.common.seq_num));
        });
        pipevc::use_channel(server_->client_end(), server_->client_end());
        ASSERT_EQ(pipevc::connect(), MORVANE_CODE_SUCCESS);
        ASSERT_EQ(morvane_remote_driver_active(pipevc::driver()), 1);
        morvane_register_hotplug_callback(HotplugLog::callback);
    }

    void TearDown() override {
        morvane_destroy();
        server_.reset();
        set_clock_for_testing(nullptr);
    }

    morvane_device_driver *driver() { return pipevc::driver(); }

    // One round trip: everything either side sent before has been handled
    // by the other when it returns.
    void barrier() {
        morvane_device *devices = nullptr;
        ASSERT_EQ(driver()->list_devices(driver(), &devices), MORVANE_CODE_SUCCESS);
        morvane_free_device_list(devices);
    }

    std::unique_ptr<FakeServer> server_;
};

}  // namespace morvane::remote::testing
