// Delivery of one raw input report: parse it, call the device's input
// callbacks on this thread, free the parsed report.
#include "base/log.h"
#include "device/device_attachments.h"
#include "device/device_use.h"
#include "device/input_delivery.h"
#include "device/input_parse.h"
#include "morvane/morvane-driver.h"

extern "C" {

void morvane_get_driver_input_report(morvane_device *device, uint8_t *buffer, size_t length) {
    MORVANE_FUNCTION_SCOPE();
    // A callback may free the record: that waits until the delivery is over.
    morvane::device_use::Scope use(device);
    morvane::delivery::Reader reader(device, morvane::delivery::Reader::kWithCallbacks);
    morvane_input_report *report =
        morvane::input::parse_report(device, reader.regions(), buffer, length);
    if (report != nullptr && reader.callbacks().has_list()) {
        const uint8_t report_id = report->type.report_id;
        for (morvane_input_callback callback : reader.callbacks()) {
            // A close (from a callback or another thread) ends the delivery.
            if (reader.closed_since_start())
                break;
            // A callback unregistered since the delivery began is skipped.
            const morvane::attachments::CallbackCall call(device, callback);
            if (call)
                callback(device, report, report_id, buffer, static_cast<uint32_t>(length));
        }
    }
    morvane_free_input_report(report);
}

}  // extern "C"
