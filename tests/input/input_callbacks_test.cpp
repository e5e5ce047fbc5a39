// Input-callback registration and delivery through the drivers' hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "device/hotplug_callbacks.h"
#include "input/input_test_support.h"
#include "support/sim_log_capture.h"

namespace {

using morvane::sim::LogCapture;
using morvane::testing::deliver;
using morvane::testing::Delivered;
using morvane::testing::extended;
using morvane::testing::HandRecord;
using morvane::testing::Recorder;

// A six-byte report 1 with x 10 and y 20 as little-endian words at bytes 2 and 4. That length of 6
// appears in the expected log lines.
const std::vector<uint8_t> kCoordinate = {1, 1, 10, 0, 20, 0};

// INFO capture records the library's add and remove messages. The two-button record stays closed
// until a test opens it.
class InputCallbacks : public ::testing::Test {
  protected:
    void SetUp() override {
        morvane_init();
        Recorder::reset();
        log.start(MORVANE_DEBUG_LEVEL_INFO);
    }
    void TearDown() override {
        log.stop();
        morvane_destroy();
    }
    LogCapture log;
    HandRecord record{{MORVANE_REGION_TYPE_BUTTON, MORVANE_REGION_TYPE_BUTTON}};
};

// second_calls_order holds the positions of second_callback's calls within calls(). {1} means it
// ran second, after Recorder::callback at position 0, and both received the same parsed and raw
// report.
TEST_F(InputCallbacks, RunInRegistrationOrderWithTheParsedAndRawReport) {
    record.open();
    morvane_register_input_callback(record.get(), Recorder::callback);
    morvane_register_input_callback(record.get(), Recorder::second_callback);
    deliver(record.get(), kCoordinate);

    const std::vector<Delivered> calls = Recorder::calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(Recorder::second_calls_order(), std::vector<int>{1});
    for (const Delivered &call : calls) {
        EXPECT_EQ(call.device, record.get());
        EXPECT_EQ(call.report_id, 1);
        EXPECT_EQ(call.report.coordinate.x, 10);
        EXPECT_EQ(call.report.coordinate.y, 20);
        EXPECT_EQ(call.raw, kCoordinate);
    }
    // One add line per registration, but only one receive line per delivery, however many
    // callbacks run.
    EXPECT_EQ(log.messages(MORVANE_DEBUG_LEVEL_INFO),
              (std::vector<std::string>{"Successfully added input callback to list.",
                                        "Successfully added input callback to list.",
                                        "Input Coordinate received of length: 6"}));
}

// Registration does not remove duplicates, and each unregister removes only one entry.
TEST_F(InputCallbacks, RegisteredTwiceIsCalledTwiceAndUnregisteredTwice) {
    record.open();
    morvane_register_input_callback(record.get(), Recorder::callback);
    morvane_register_input_callback(record.get(), Recorder::callback);
    deliver(record.get(), kCoordinate);
    EXPECT_EQ(Recorder::calls().size(), 2u);

    log.clear();
    morvane_unregister_input_callback(record.get(), Recorder::callback);
    deliver(record.get(), kCoordinate);
    // One copy is left, so this delivery adds a single call, bringing the total to 3.
    EXPECT_EQ(Recorder::calls().size(), 3u);
    morvane_unregister_input_callback(record.get(), Recorder::callback);
    // The first of these empties the list, and the second finds it empty and logs that instead.
    morvane_unregister_input_callback(record.get(), Recorder::callback);
    morvane_register_input_callback(record.get(), Recorder::second_callback);
    morvane_unregister_input_callback(record.get(), Recorder::callback);  // not listed: no line
    deliver(record.get(), kCoordinate);
    // Only second_callback remains, so the total reaches 4.
    EXPECT_EQ(Recorder::calls().size(), 4u);
    EXPECT_EQ(log.messages(MORVANE_DEBUG_LEVEL_INFO),
              (std::vector<std::string>{
                  "Successfully removed callback.", "Input Coordinate received of length: 6",
                  "Successfully removed callback.", "Callbacks list is empty, nothing to remove.",
                  "Successfully added input callback to list.",
                  "Input Coordinate received of length: 6"}));
}

// A record that is not open has no list: the callback is not stored, and
// the caller learns it from a warning and the last error.
TEST_F(InputCallbacks, RegisteringOnARecordThatIsNotOpenStoresNothing) {
    morvane_register_input_callback(record.get(), Recorder::callback);
    EXPECT_EQ(record.get()->input_callbacks, nullptr);
    EXPECT_STREQ(morvane_get_last_error(), "Device doesn't appear to be open.");
    EXPECT_EQ(log.messages(MORVANE_DEBUG_LEVEL_WARNING),
              (std::vector<std::string>{"Unable to add input callback, the device is not open.",
                                        "Error reported: Device doesn't appear to be open."}));
    EXPECT_FALSE(log.contains("Successfully added input callback to list."));

    // Opening afterwards starts with an empty list; the earlier registration was not kept.
    record.open();
    deliver(record.get(), kCoordinate);
    EXPECT_TRUE(Recorder::calls().empty());
}

// A null callback is refused, the last error is set and the list stays empty. Null devices are
// passed to both calls as well, and neither stores anything.
TEST_F(InputCallbacks, NullArgumentsAreRefused) {
    record.open();
    morvane_register_input_callback(record.get(), nullptr);
    EXPECT_STREQ(morvane_get_last_error(),
                 "Parameter passed into morvane_register_input_callback was null.");
    EXPECT_EQ(morvane_list_count(record.get()->input_callbacks), 0u);
    morvane_register_input_callback(nullptr, Recorder::callback);
    morvane_unregister_input_callback(nullptr, Recorder::callback);
    deliver(record.get(), kCoordinate);  // nothing to call
    EXPECT_TRUE(Recorder::calls().empty());
}

// The record was never opened, so its list is null and unregistering logs only the empty-list
// line.
TEST_F(InputCallbacks, UnregisteringFromAClosedRecordSaysTheListIsEmpty) {
    morvane_unregister_input_callback(record.get(), Recorder::callback);
    EXPECT_EQ(log.messages(MORVANE_DEBUG_LEVEL_INFO),
              std::vector<std::string>{"Callbacks list is empty, nothing to remove."});
}

// Unknown ids and short reports reach no callback; the parse leaves
// nothing allocated (the sanitizer build checks for leaks).
TEST_F(InputCallbacks, UnknownOrShortReportsReachNoCallback) {
    record.open();
    morvane_register_input_callback(record.get(), Recorder::callback);
    // Id 7 is unknown, and id 254 with three bytes is too short for its layout. Each sets its own
    // last error.
    deliver(record.get(), {7, 1, 2, 3, 4, 5, 6, 7});
    EXPECT_STREQ(morvane_get_last_error(), "Unknown input report in buffer.");
    deliver(record.get(), {254, 0, 0});
    EXPECT_STREQ(morvane_get_last_error(), "Buffer was too small to be a debug coordinate buffer.");
    // A null buffer of length 0 also reaches no callback.
    morvane_get_driver_input_report(record.get(), nullptr, 0);
    EXPECT_TRUE(Recorder::calls().empty());
}

// The delivery's parse logs and fails as the public parse does: its
// entry and exit lines carry that name, and an empty buffer leaves its text.
TEST_F(InputCallbacks, TheDeliveryParsesAsThePublicParse) {
    record.open();
    morvane_register_input_callback(record.get(), Recorder::callback);
    // Raising the level to FINEST adds entry and exit lines, and clear drops what was logged
    // earlier, so only these two deliveries count.
    log.start(MORVANE_DEBUG_LEVEL_FINEST);
    log.clear();
    deliver(record.get(), kCoordinate);
    uint8_t byte = 1;
    // The byte is not null, but length 0 still takes the null-or-empty path, so no callback runs.
    morvane_get_driver_input_report(record.get(), &byte, 0);

    EXPECT_STREQ(morvane_get_last_error(),
                 "Buffer passed into morvane_parse_input_report was null or empty.");
    // The lines of the delivery path only: the library's own threads log too.
    const std::vector<std::string> path = {"morvane_get_driver_input_report",
                                           "morvane_parse_input_report", "parse",
                                           "morvane_free_input_report"};
    std::vector<std::string> lines;
    for (const auto &line : log.lines())
        if (std::find(path.begin(), path.end(), line.function) != path.end())
            lines.push_back(line.function + ": " + line.message);
    const std::vector<std::string> one_delivery_opening = {
        "morvane_get_driver_input_report: ==> Entering Function",
        "morvane_parse_input_report: ==> Entering Function",
    };
    const std::vector<std::string> one_delivery_closing = {
        "morvane_parse_input_report: <== Leaving Function",
        "morvane_free_input_report: ==> Entering Function",
        "morvane_free_input_report: <== Leaving Function",
        "morvane_get_driver_input_report: <== Leaving Function",
    };
    // The successful delivery wraps one parse line and the failed one wraps the error line. Both
    // still pass through morvane_free_input_report before the delivery returns.
    std::vector<std::string> expected = one_delivery_opening;
    expected.push_back("parse: Input Coordinate received of length: 6");
    expected.insert(expected.end(), one_delivery_closing.begin(), one_delivery_closing.end());
    expected.insert(expected.end(), one_delivery_opening.begin(), one_delivery_opening.end());
    expected.push_back(
        "morvane_parse_input_report: Error reported: Buffer passed into "
        "morvane_parse_input_report was null or empty.");
    expected.insert(expected.end(), one_delivery_closing.begin(), one_delivery_closing.end());
    EXPECT_EQ(lines, expected);
    // Only the first delivery reached the callback.
    EXPECT_EQ(Recorder::ids(), std::vector<uint8_t>{1});
}

// Neither a record that was never opened nor a null device leads to any callback.
TEST_F(InputCallbacks, ARecordWithoutListStillFreesTheReport) {
    deliver(record.get(), kCoordinate);
    deliver(nullptr, kCoordinate);
    EXPECT_TRUE(Recorder::calls().empty());
}

// A callback that unregisters itself: the delivery under way still calls
// every callback of its snapshot, the next delivery no longer calls it.
void unregisters_itself(morvane_device *device, morvane_input_report *report, uint8_t id,
                        uint8_t *buffer, uint32_t length) {
    // The call is recorded before unregistering, so the first delivery counts it.
    Recorder::callback(device, report, id, buffer, length);
    morvane_unregister_input_callback(device, unregisters_itself);
}

// First delivery: both callbacks run, giving 2 calls. Second delivery: only second_callback runs,
// giving 3, so its positions in calls() are 1 and 2.
TEST_F(InputCallbacks, ACallbackMayUnregisterItself) {
    record.open();
    morvane_register_input_callback(record.get(), unregisters_itself);
    morvane_register_input_callback(record.get(), Recorder::second_callback);
    deliver(record.get(), kCoordinate);
    EXPECT_EQ(Recorder::calls().size(), 2u);
    deliver(record.get(), kCoordinate);
    EXPECT_EQ(Recorder::calls().size(), 3u);
    EXPECT_EQ(Recorder::second_calls_order(), (std::vector<int>{1, 2}));
}

// A callback that closes its own device: the region the event points to
// stays readable until the delivery ends; later callbacks are not called.
uint8_t region_seen_after_close = 0;

void closes_its_device(morvane_device *device, morvane_input_report *report, uint8_t id,
                       uint8_t *buffer, uint32_t length) {
    // The close comes before the region is read, so the read shows that the event's region pointer
    // is still valid after the close.
    EXPECT_EQ(morvane_close_device(device), MORVANE_CODE_SUCCESS);
    region_seen_after_close = report->button_down.region->common.region_number;
    Recorder::callback(device, report, id, buffer, length);
}

// extended(1, 5, 5, 2) presses on slot 2, a button, giving a 250 with a region pointer. After the
// first callback closes the device, the second is skipped, the record ends closed with no list and
// no regions, and the stub driver has seen one close.
TEST_F(InputCallbacks, ACallbackMayCloseItsDevice) {
    record.open();
    morvane_register_input_callback(record.get(), closes_its_device);
    morvane_register_input_callback(record.get(), Recorder::second_callback);
    deliver(record.get(), extended(1, 5, 5, 2));

    EXPECT_EQ(region_seen_after_close, 2);
    EXPECT_EQ(Recorder::ids(), std::vector<uint8_t>{250});
    EXPECT_TRUE(Recorder::second_calls_order().empty());
    EXPECT_EQ(record.get()->open, 0);
    EXPECT_EQ(record.get()->input_callbacks, nullptr);
    EXPECT_EQ(record.get()->regions, nullptr);  // freed when the delivery ended
    EXPECT_EQ(morvane::testing::StubDriver::closes(), 1);
}

TEST_F(InputCallbacks, ReopeningResetsTheButtonState) {
    record.open();
    morvane_register_input_callback(record.get(), Recorder::callback);
    deliver(record.get(), extended(1, 5, 5, 2));  // press begins on button 2
    // Closing drops the callback list, which is why the callback is registered again after
    // reopening.
    record.close();
    record.open();
    EXPECT_EQ(record.get()->button_down, 0);
    EXPECT_EQ(record.get()->last_button, 0);
    morvane_register_input_callback(record.get(), Recorder::callback);
    // Reopening cleared the press begun on 2, so lifting off the buttons gives a plain report 2
    // rather than a 252.
    deliver(record.get(), extended(1, 5, 5, 0));  // off the buttons: no release
    EXPECT_EQ(Recorder::ids(), (std::vector<uint8_t>{250, 2}));
}

// seen is static because hotplug callbacks are plain functions that receive only a type and a
// path.
class HotplugCallbacks : public ::testing::Test {
  protected:
    void SetUp() override {
        morvane_init();
        log.start(MORVANE_DEBUG_LEVEL_INFO);
    }
    void TearDown() override {
        log.stop();
        morvane_destroy();
    }
    static void first(morvane_hotplug_type type, const char *path) {
        seen.push_back("first " + std::to_string(type) + " " + path);
    }
    static void second(morvane_hotplug_type type, const char *path) {
        seen.push_back("second " + std::to_string(type) + " " + path);
    }
    static inline std::vector<std::string> seen;
    LogCapture log;
};

// notify calls the callbacks in registration order; the strings show ATTACHED as 0 and DETACHED as
// 1. Unregistering a callback that is absent from a non-empty list logs nothing. Only the final
// unregister, on an empty list, logs the empty-list line.
TEST_F(HotplugCallbacks, AreCalledInRegistrationOrderAndUnregistered) {
    seen.clear();
    morvane_register_hotplug_callback(first);
    morvane_register_hotplug_callback(second);
    EXPECT_EQ(morvane_list_count(morvane_get_device_callbacks()), 2u);
    morvane::hotplug::notify(MORVANE_HOTPLUG_ATTACHED, "/dev/hidraw3");
    morvane_unregister_hotplug_callback(first);
    morvane_unregister_hotplug_callback(first);
    morvane::hotplug::notify(MORVANE_HOTPLUG_DETACHED, "/dev/hidraw3");
    morvane_unregister_hotplug_callback(second);
    morvane_unregister_hotplug_callback(second);
    EXPECT_EQ(seen, (std::vector<std::string>{"first 0 /dev/hidraw3", "second 0 /dev/hidraw3",
                                              "second 1 /dev/hidraw3"}));
    EXPECT_EQ(
        log.messages(MORVANE_DEBUG_LEVEL_INFO),
        (std::vector<std::string>{
            "Successfully added hotplug callback to list.",
            "Successfully added hotplug callback to list.", "Successfully removed callback.",
            "Successfully removed callback.", "Callbacks list is empty, nothing to remove."}));
}

// Between morvane_destroy and morvane_init there is no list to register into, and init starts with
// an empty one.
TEST_F(HotplugCallbacks, NothingIsStoredWithoutAList) {
    morvane_destroy();
    morvane_register_hotplug_callback(first);  // before the library starts
    morvane_init();
    EXPECT_EQ(morvane_list_count(morvane_get_device_callbacks()), 0u);
    morvane_register_hotplug_callback(nullptr);
    EXPECT_STREQ(morvane_get_last_error(),
                 "Parameter passed into morvane_register_hotplug_callback was null.");
    EXPECT_EQ(morvane_list_count(morvane_get_device_callbacks()), 0u);
}

}  // namespace
