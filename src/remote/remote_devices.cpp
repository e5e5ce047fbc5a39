// Client operations on devices: list, open, close, feature reports.
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "device/device_record.h"
#include "morvane/morvane-driver.h"
#include "remote/remote_client_internal.h"

namespace morvane::remote {
namespace {

void free_listed(morvane_device_driver *driver, morvane_device *head) {
    // next is saved before the node is freed, because head->next cannot be read afterwards.
    while (head != nullptr) {
        morvane_device *next = head->next;
        // The driver's free_device is used when there is one; otherwise free_listed_record frees
        // the record.
        if (driver != nullptr && driver->free_device != nullptr) {
            driver->free_device(head);
        } else {
            free_listed_record(head);
        }
        head = next;
    }
}

// A zero-filled device from one list entry, or null when memory runs out.
morvane_device *device_from(const morvane_message_device &entry, morvane_device_driver *driver) {
    // calloc leaves next and every field not set below zero, so a new device ends an unlinked
    // list.
    auto *device = static_cast<morvane_device *>(std::calloc(1, sizeof(morvane_device)));
    if (device == nullptr)
        return nullptr;
    // copy_text turns absent text into "", so a null result here means the copy itself failed.
    device->path = copy_text(entry.path, entry.path_len);
    device->model = copy_text(entry.model, entry.model_len);
    device->manufacturer = copy_text(entry.manufacturer, entry.manufacturer_len);
    device->product_id = entry.product_id;
    device->vendor_id = entry.vendor_id;
    device->driver = driver;
    // If any copy failed, the partial record is freed with free_listed_record and the entry is
    // refused.
    if (device->path == nullptr || device->model == nullptr || device->manufacturer == nullptr) {
        free_listed_record(device);
        return nullptr;
    }
    return device;
}

const char *path_of(const morvane_device *device) {
    // A device without a path is named by "" in requests and cancellation.
    return device->path != nullptr ? device->path : "";
}

// Takes a reply of path, success and error (open, close, set feature):
// true on success, else its error is reported as the failure of `what`.
bool status_succeeded(morvane_messages *reply, const char *what) {
    // Close and set-feature replies are read through open_response too, which matches the layout
    // the encoder gives all status replies.
    const bool succeeded = reply->open_response.success != 0;
    if (!succeeded)
        report_failure(what, reply->open_response.error);
    // The reply is freed on both outcomes, so callers must not touch it after this call.
    morvane_free_message(reply);
    return succeeded;
}

}  // namespace
}  // namespace morvane::remote

using morvane::remote::exchange;
using morvane::remote::path_request;

extern "C" {

morvane_error_code morvane_remote_list_devices(morvane_serial_dispatch *dispatch,
                                               morvane_device_driver *driver,
                                               morvane_device **devices) {
    MORVANE_FUNCTION_SCOPE();
    // *devices is cleared first, so every failure after this leaves the caller with an empty list.
    if (devices == nullptr)
        return MORVANE_CODE_ERROR;
    *devices = nullptr;
    morvane_messages *reply =
        exchange(dispatch, path_request(MORVANE_MESSAGE_DEVICEENUM_REQUEST, nullptr), nullptr, 1,
                 MORVANE_MESSAGE_DEVICEENUM_RESPONSE, {}, nullptr);
    // A null reply means the exchange failed or the reply had the wrong type, which exchange has
    // already reported.
    if (reply == nullptr)
        return MORVANE_CODE_ERROR;
    const auto &list = reply->enum_response;
    morvane_device *head = nullptr;
    // tail points at the link to fill next, so devices are appended in the server's order without
    // walking the list. After the first device, tail is &first->next.
    morvane_device **tail = &head;
    for (uint32_t i = 0; list.device_list != nullptr && i < list.device_count; ++i) {
        morvane_device *device = morvane::remote::device_from(list.device_list[i], driver);
        // On out of memory, both the reply and the devices built so far are freed, and *devices
        // stays null.
        if (device == nullptr) {
            morvane_free_message(reply);
            morvane::remote::free_listed(driver, head);
            MORVANE_REPORT_ERROR("Out of memory listing the remote devices.\n");
            return MORVANE_CODE_ERROR;
        }
        *tail = device;
        tail = &device->next;
    }
    // The devices hold their own copies from copy_text, so the reply can be freed once the list is
    // built.
    morvane_free_message(reply);
    *devices = head;
    return MORVANE_CODE_SUCCESS;
}

morvane_error_code morvane_remote_open_device(morvane_serial_dispatch *dispatch,
                                              morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    if (device == nullptr)
        return MORVANE_CODE_ERROR;
    const char *path = morvane::remote::path_of(device);
    morvane::remote::WaitResult result{};
    morvane_messages *reply = exchange(dispatch, path_request(MORVANE_MESSAGE_OPEN_REQUEST, path),
                                       path, 1, MORVANE_MESSAGE_OPEN_RESPONSE, {}, &result);
    // morvane_serial_send_message does not free its message, so the close request is freed here.
    // Its result is ignored.
    if (result == morvane::remote::WaitResult::timed_out) {
        // The server may still open the pad after its start-up wait; ask it
        // to close again, without waiting for an answer.
        morvane_messages *close = path_request(MORVANE_MESSAGE_CLOSE_REQUEST, path);
        if (close != nullptr) {
            close->common.seq_num = morvane_message_next_seq(dispatch);
            morvane_serial_send_message(dispatch, close);
            morvane_free_message(close);
        }
    }
    // "Remote device open failed: %s\n"
    return reply != nullptr && morvane::remote::status_succeeded(reply, "device open")
               ? MORVANE_CODE_SUCCESS
               : MORVANE_CODE_ERROR;
}

morvane_error_code morvane_remote_close_device(morvane_serial_dispatch *dispatch,
                                               morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    if (device == nullptr)
        return MORVANE_CODE_ERROR;
    const char *path = morvane::remote::path_of(device);
    morvane_messages *reply = exchange(dispatch, path_request(MORVANE_MESSAGE_CLOSE_REQUEST, path),
                                       path, 1, MORVANE_MESSAGE_CLOSE_RESPONSE, {}, nullptr);
    // "Remote device close failed: %s\n"
    const bool closed =
        reply != nullptr && morvane::remote::status_succeeded(reply, "device close");
    // The interrupt event is released only when the server confirms the close.
    if (closed)
        morvane::remote::release_interrupt_event(device);
    // A read still waiting for this device returns 0 without closing it
    // again.
    morvane_remote_cancel_device_requests(dispatch, device);
    return closed ? MORVANE_CODE_SUCCESS : MORVANE_CODE_ERROR;
}

void morvane_remote_cancel_device_requests(morvane_serial_dispatch *dispatch,
                                           morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    if (device != nullptr)
        morvane::remote::cancel_path(dispatch, morvane::remote::path_of(device));
}

morvane_error_code morvane_remote_hid_set_output_report(morvane_serial_dispatch *, morvane_device *,
                                                        uint8_t *, size_t) {
    MORVANE_FUNCTION_SCOPE();
    return MORVANE_CODE_SUCCESS;
}

morvane_error_code morvane_remote_hid_set_feature_report(morvane_serial_dispatch *dispatch,
                                                         morvane_device *device, uint8_t *buffer,
                                                         size_t length) {
    MORVANE_FUNCTION_SCOPE();
    // Longer reports cannot travel in one message; the encoder would
    // refuse them.
    if (device == nullptr || buffer == nullptr || length > MORVANE_SERIAL_BUFFER_SIZE)
        return MORVANE_CODE_ERROR;
    const char *path = morvane::remote::path_of(device);
    morvane_messages *request = path_request(MORVANE_MESSAGE_SET_FEATURE_REQUEST, path);
    if (request != nullptr) {
        auto &r = request->set_feature_request;
        // report_len covers only `length` bytes, so the zero byte copy_text adds after the report
        // is never encoded.
        r.report_len = static_cast<uint32_t>(length);
        r.report = reinterpret_cast<uint8_t *>(
            morvane::remote::copy_text(buffer, static_cast<uint32_t>(length)));
        // A failed copy frees the request and hands exchange a null request.
        if (r.report == nullptr) {
            morvane_free_message(request);
            request = nullptr;
        }
    }
    morvane_messages *reply =
        exchange(dispatch, request, path, 1, MORVANE_MESSAGE_SET_FEATURE_RESPONSE, {}, nullptr);
    // "Remote set feature report failed: %s\n"
    return reply != nullptr && morvane::remote::status_succeeded(reply, "set feature report")
               ? MORVANE_CODE_SUCCESS
               : MORVANE_CODE_ERROR;
}

morvane_error_code morvane_remote_hid_get_feature_report(morvane_serial_dispatch *dispatch,
                                                         morvane_device *device, uint8_t *buffer,
                                                         size_t length) {
    MORVANE_FUNCTION_SCOPE();
    // A length of 0 leaves no byte to take the report id from: nothing is
    // sent, and no last-error text is set.
    if (device == nullptr || buffer == nullptr || length == 0 || length > UINT32_MAX)
        return MORVANE_CODE_ERROR;
    const char *path = morvane::remote::path_of(device);
    morvane_messages *request = path_request(MORVANE_MESSAGE_GET_FEATURE_REQUEST, path);
    if (request != nullptr) {
        // The report id is taken from the caller's first byte; the whole buffer length is sent as
        // the size asked for.
        request->get_feature_request.report_id = buffer[0];
        request->get_feature_request.report_len = static_cast<uint32_t>(length);
    }
    morvane_messages *reply =
        exchange(dispatch, request, path, 1, MORVANE_MESSAGE_GET_FEATURE_RESPONSE, {}, nullptr);
    if (reply == nullptr)
        return MORVANE_CODE_ERROR;
    const auto &r = reply->get_feature_response;
    const bool read = r.success != 0;
    if (read) {
        if (r.report != nullptr)
            std::memcpy(buffer, r.report, std::min<size_t>(length, r.report_len));
    } else {
        // A failed reply carries its error text in place of the report:
        // "Remote get feature report failed: %s\n".
        morvane::remote::report_failure("get feature report", r.report);
    }
    // The report was copied out above, so the reply can be freed before the result is returned.
    morvane_free_message(reply);
    return read ? MORVANE_CODE_SUCCESS : MORVANE_CODE_ERROR;
}

}  // extern "C"
