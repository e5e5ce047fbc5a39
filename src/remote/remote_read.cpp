// The client's read: one request that waits for the server's input, and
// delivery of the reports it brings.
#include "base/log.h"
#include "device/device_open_flag.h"
#include "morvane/morvane-driver.h"
#include "remote/remote_client_internal.h"

namespace morvane::remote {
namespace {

// Hands one report to the device's input callbacks, on this thread. A
// device closed meanwhile gets nothing more. The client delivers itself:
// the device's table may be one the application listed with and never
// registered, whose input_report slot is empty.
void deliver(morvane_device *device, uint8_t *report, uint32_t length) {
    if (report == nullptr || length == 0 || !device_is_open(device))
        return;
    morvane_get_driver_input_report(device, report, length);
}

// The failure text a read reply carries, if it failed.
bool failed_reply(const morvane_messages &reply, const void *&text) {
    if (reply.common.message_id == MORVANE_MESSAGE_READ_RESPONSE) {
        text = reply.read_response.report;
        return reply.read_response.success == 0;
    }
    text = reply.read_bulk_resp.error_msg;
    return reply.read_bulk_resp.success == 0;
}

}  // namespace
}  // namespace morvane::remote

extern "C" {

morvane_error_code morvane_remote_device_read(morvane_serial_dispatch *dispatch,
                                              morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    using morvane::remote::morvane_remote_supports_bulk;
    if (device == nullptr)
        return MORVANE_CODE_ERROR;
    const char *path = device->path != nullptr ? device->path : "";
    morvane_messages *request = nullptr;
    if (morvane_remote_supports_bulk.load() != 0) {
        request = morvane::remote::path_request(MORVANE_MESSAGE_READ_BULK_REQUEST, path);
        if (request != nullptr)
            request->read_bulk_req.maximum_reports = MORVANE_REMOTE_BULK_MAX_REPORTS;
    } else {
        request = morvane::remote::path_request(MORVANE_MESSAGE_READ_REQUEST, path);
    }
    // No time-out: the server answers when the pad has input.
    morvane_messages *reply =
        morvane::remote::exchange(dispatch, request, path, 0, MORVANE_MESSAGE_READ_BULK_RESPONSE,
                                  MORVANE_MESSAGE_READ_RESPONSE, nullptr);
    const void *error = nullptr;
    if (reply == nullptr || morvane::remote::failed_reply(*reply, error)) {
        if (reply != nullptr)
            // "Remote device read failed: %s\n"
            morvane::remote::report_failure("device read", error);
        morvane_free_message(reply);
        // A read ended by the device's own close finds it closed already.
        if (morvane::device_is_open(device))
            morvane_close_device(device);
        return MORVANE_CODE_ERROR;
    }
    if (reply->common.message_id == MORVANE_MESSAGE_READ_RESPONSE) {
        morvane::remote::deliver(device, reply->read_response.report,
                                 reply->read_response.report_len);
    } else {
        const auto &bulk = reply->read_bulk_resp;
        for (uint32_t i = 0; bulk.reports != nullptr && i < bulk.report_count; ++i)
            morvane::remote::deliver(device, bulk.reports[i].report, bulk.reports[i].report_len);
    }
    morvane_free_message(reply);
    return MORVANE_CODE_SUCCESS;
}

}  // extern "C"
