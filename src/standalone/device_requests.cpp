// The handlers of the device requests: enumeration, open, close and the
// raw report requests.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "morvane/morvane-driver.h"
#include "standalone/list_walk.h"
#include "standalone/server.h"
#include "standalone/server_log.h"

using namespace morvane::standalone;

namespace {

// A request's path; a path of length 0 decodes as none and counts as "".
const char *request_path(const char *path) {
    // Replaces a null path with empty text, so the lookups and copies below never get null.
    return path != nullptr ? path : "";
}

// Null gives 0, so a failed copy_text leaves a null pointer paired with length 0.
uint32_t length_of(const char *text) {
    return text != nullptr ? static_cast<uint32_t>(std::strlen(text)) : 0;
}

// The length excludes the terminator that copy_text keeps.
uint8_t *copy_bytes(const char *text, uint32_t *length) {
    *length = length_of(text);
    return reinterpret_cast<uint8_t *>(copy_text(text));
}

// The reply layouts of OPEN, CLOSE, SET_OUTPUT and SET_FEATURE are the same:
// path, success, error.
void set_error(morvane_message_open_response &reply, const char *text) {
    // The length is taken from the copy, so if the copy fails it is 0 and not the length of
    // `text`.
    reply.error = copy_text(text);
    reply.error_len = length_of(reply.error);
}

void set_path(morvane_message_open_response &reply, const char *path) {
    reply.path = copy_text(path);
    reply.path_len = length_of(reply.path);
}

// The largest report a GET_FEATURE reply for `path` can carry within the
// protocol's message size: header 5, path length 4, success 1, report
// length 4.
uint32_t largest_feature_reply(uint32_t path_len) {
    // 14 fixed bytes, so a 10-byte path leaves MORVANE_SERIAL_BUFFER_SIZE - 24 for the report.
    const uint32_t fixed = 5 + 4 + 1 + 4;
    // A path that fills the message gives 0 rather than wrapping the unsigned subtraction.
    return path_len + fixed >= MORVANE_SERIAL_BUFFER_SIZE
               ? 0
               : MORVANE_SERIAL_BUFFER_SIZE - fixed - path_len;
}

// SET_FEATURE and SET_OUTPUT requests: the same shape, another operation.
void handle_set_report(morvane_messages *request, morvane_serial_message_types reply_type,
                       morvane_set_feature_report_func morvane_device_driver::*operation) {
    morvane_remote_server *s = morvane_remote_state();
    const auto &r = request->set_feature_request;
    // Held across the lookup, the driver call and reading the error text, so the close and hotplug
    // handlers, which take the same mutex, cannot free the device mid-call.
    morvane_mutex_lock(&s->openDevicesMutex);
    morvane_device *device = morvane_lookup_open_device(r.path);
    morvane_error_code result = MORVANE_CODE_ERROR;
    // For an unknown path the result stays an error and the reply carries the path but no error
    // text.
    if (device != nullptr)
        result = (device->driver->*operation)(device, r.report, r.report_len);
    morvane_messages *reply = new_message(reply_type, request->common.seq_num);
    if (reply != nullptr) {
        set_path(reply->open_response, request_path(r.path));
        if (result == MORVANE_CODE_SUCCESS)
            reply->open_response.success = 1;
        else if (device != nullptr)
            set_error(reply->open_response, morvane_get_last_error());
    }
    // Released before sending, so the send never runs under the device lock.
    morvane_mutex_unlock(&s->openDevicesMutex);
    if (reply != nullptr)
        send_reply(reply);
}

}  // namespace

extern "C" {

void morvane_handle_deviceenum_message(morvane_messages *request) {
    MORVANE_FUNCTION_SCOPE();
    morvane_remote_server *s = morvane_remote_state();
    morvane_messages *reply =
        new_message(MORVANE_MESSAGE_DEVICEENUM_RESPONSE, request->common.seq_num);
    // Without a reply message nothing is sent and the request goes unanswered.
    if (reply == nullptr)
        return;
    // Serializes device listing with the open handler's listing.
    morvane_mutex_lock(&s->enumerationMutex);
    morvane_device *devices = nullptr;
    if (morvane_list_devices(&devices) != MORVANE_CODE_SUCCESS) {
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING, "Failed to enumerate devices: %s",
                    morvane_get_last_error());
        // A failed listing still answers, with the reply as new_message made it.
        send_reply(reply);
        morvane_mutex_unlock(&s->enumerationMutex);
        return;
    }
    uint32_t count = morvane_count_device_list(devices);
    // Capped at 255 because the reply carries the count in one byte.
    if (count > 255)
        count = 255;
    auto &r = reply->enum_response;
    // At least one element is allocated, so zero devices still gives a pointer; if calloc fails
    // the loop does not run and the count stays 0.
    r.device_list = static_cast<morvane_message_device *>(
        std::calloc(count > 0 ? count : 1, sizeof(morvane_message_device)));
    // Header 5 and the count byte; an entry must fit behind what is there.
    uint32_t size = 5 + 1;
    morvane_device *device = devices;
    for (uint32_t i = 0; r.device_list != nullptr && i < count && device != nullptr;
         ++i, device = device->next) {
        // Indexed by device_count, which matches i on every pass that does not break.
        morvane_message_device &entry = r.device_list[r.device_count];
        // The client sees the alias, which is created the first time a path is seen, never the
        // local path.
        entry.path = morvane_get_device_alias(device->path);
        entry.path_len = length_of(entry.path);
        entry.product_id = device->product_id;
        entry.vendor_id = device->vendor_id;
        entry.model = copy_bytes(device->model, &entry.model_len);
        entry.manufacturer = copy_bytes(device->manufacturer, &entry.manufacturer_len);
        // Path length 4, path, product id 2, vendor id 2, model length 4, model, manufacturer
        // length 4, manufacturer; alias "3", model "AB" and no manufacturer give 4+1+2+2+4+2+4+0 =
        // 19. Summed in 64 bits, so long strings cannot wrap.
        const uint64_t entry_size =
            4ull + entry.path_len + 2 + 2 + 4 + entry.model_len + 4 + entry.manufacturer_len;
        // The entry that does not fit is undone and the list ends there; the entries before it
        // stay in the reply.
        if (size + entry_size > MORVANE_SERIAL_BUFFER_SIZE) {
            MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING,
                        "Device list reply is full: %u of %u devices are reported.",
                        static_cast<unsigned>(r.device_count), count);
            std::free(entry.path);
            std::free(entry.model);
            std::free(entry.manufacturer);
            // Reset so the slot keeps no pointers to freed text.
            entry = morvane_message_device{};
            break;
        }
        size += static_cast<uint32_t>(entry_size);
        ++r.device_count;
    }
    // Every entry holds its own copies, so the device list can be freed after sending.
    send_reply(reply);
    morvane_free_device_list(devices);
    morvane_mutex_unlock(&s->enumerationMutex);
}

void morvane_handle_open_message(morvane_messages *request) {
    MORVANE_FUNCTION_SCOPE();
    morvane_remote_server *s = morvane_remote_state();
    const char *path = request_path(request->open_request.path);
    morvane_messages *reply = new_message(MORVANE_MESSAGE_OPEN_RESPONSE, request->common.seq_num);
    if (reply == nullptr)
        return;
    morvane_mutex_lock(&s->enumerationMutex);
    morvane_device *devices = nullptr;
    // The result is not checked; an empty list just leads to "Unable to locate device".
    morvane_list_devices(&devices);
    // Only the listing is serialized; the search below works on this call's own list.
    morvane_mutex_unlock(&s->enumerationMutex);

    // Turns the alias back into the local path; text that is no alias comes back as an unchanged
    // copy.
    char *local = morvane_lookup_device_path(path);
    // Walks the links themselves, so the match can be unlinked without a previous pointer.
    morvane_device **link = &devices;
    while (*link != nullptr &&
           (local == nullptr || (*link)->path == nullptr || std::strcmp((*link)->path, local) != 0))
        link = &(*link)->next;

    char error[MORVANE_REMOTE_ERROR_TEXT_SIZE] = "";
    auto &r = reply->open_response;
    if (*link == nullptr) {
        std::snprintf(error, sizeof error, "Unable to locate device: %s", path);
    } else {
        morvane_mutex_lock(&s->openDevicesMutex);
        // The lock is taken only for the check and released before the open.
        const bool already_open = morvane_lookup_open_device(path) != nullptr;
        morvane_mutex_unlock(&s->openDevicesMutex);
        if (already_open) {
            std::snprintf(error, sizeof error, "Device is already open in another program: %s",
                          path);
        } else {
            // The reply names the device by the alias of its local path.
            r.path = morvane_get_device_alias(local);
            r.path_len = length_of(r.path);
            morvane_device *device = *link;
            *link = device->next;
            // Unlinked and cut off, so the final free of `devices` skips this device, and freeing
            // it after a failed open frees it alone.
            device->next = nullptr;
            if (morvane_open_device(device) == MORVANE_CODE_SUCCESS) {
                // All of it under the lock, so a detach never meets a device
                // that is listed but has no read thread yet.
                morvane_mutex_lock(&s->openDevicesMutex);
                // Listed, then given its callback, then its read thread, all in one locked step.
                morvane_list_add(s->openDevices, device);
                r.success = 1;
                morvane_register_input_callback(device, morvane_remote_input_callback);
                // A failed thread start is only logged; the device stays open and the reply still
                // reports success.
                if (!start_read_thread(device))
                    MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING, "Failed to start read thread: %s",
                                device->path);
                morvane_mutex_unlock(&s->openDevicesMutex);
            } else {
                set_error(r, morvane_get_last_error());
                morvane_free_device_list(device);
            }
        }
    }
    // Set only by the two lookup failures above; after a failed open the driver's text is already
    // set.
    if (error[0] != '\0')
        set_error(r, error);
    std::free(local);
    send_reply(reply);
    morvane_free_device_list(devices);
}

void morvane_handle_close_message(morvane_messages *request) {
    MORVANE_FUNCTION_SCOPE();
    morvane_remote_server *s = morvane_remote_state();
    const char *path = request_path(request->close_request.path);
    morvane_messages *reply = new_message(MORVANE_MESSAGE_CLOSE_RESPONSE, request->common.seq_num);
    if (reply == nullptr)
        return;
    auto &r = reply->open_response;
    // Echoes the client's path as given.
    set_path(r, path);
    morvane_mutex_lock(&s->openDevicesMutex);
    morvane_device *device = morvane_lookup_open_device(path);
    if (device != nullptr) {
        // The reader is told first, so the close's failed read is not queued
        // for the client; the close wakes it and it ends.
        set_stopping(device);
        if (morvane_close_device(device) == MORVANE_CODE_SUCCESS)
            r.success = 1;
        else
            set_error(r, morvane_get_last_error());
        // Joined after the close, which is what wakes the reader.
        join_read_thread(device);
        morvane_list_remove_ptr(s->openDevices, device);
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "Freeing device %s", device->path);
        // Copied because the device, with its path, is gone after free_open_device.
        char *local = copy_text(device->path);
        free_open_device(device);
        // The pending read is answered by the local path, after the device itself is freed.
        drop_device_input(local, "Device was closed while the read was pending.");
        std::free(local);
    } else {
        char error[MORVANE_REMOTE_ERROR_TEXT_SIZE];
        std::snprintf(error, sizeof error, "Unable to find device with path: %s", path);
        set_error(r, error);
    }
    morvane_mutex_unlock(&s->openDevicesMutex);
    send_reply(reply);
}

void morvane_handle_set_feature(morvane_messages *request) {
    MORVANE_FUNCTION_SCOPE();
    // Calls the driver's feature report operation through handle_set_report.
    handle_set_report(request, MORVANE_MESSAGE_SET_FEATURE_RESPONSE,
                      &morvane_device_driver::set_feature_report);
}

// An output request is a report to the pad's output endpoint, as its name
// and its reply say.
void morvane_handle_set_output(morvane_messages *request) {
    MORVANE_FUNCTION_SCOPE();
    // Calls the driver's output report operation through handle_set_report.
    handle_set_report(request, MORVANE_MESSAGE_SET_OUTPUT_RESPONSE,
                      &morvane_device_driver::set_output_report);
}

void morvane_handle_get_feature(morvane_messages *request) {
    MORVANE_FUNCTION_SCOPE();
    morvane_remote_server *s = morvane_remote_state();
    const auto &q = request->get_feature_request;
    const char *path = request_path(q.path);
    morvane_messages *reply =
        new_message(MORVANE_MESSAGE_GET_FEATURE_RESPONSE, request->common.seq_num);
    if (reply == nullptr)
        return;
    auto &r = reply->get_feature_response;
    // The reply echoes the path the client sent, open or not.
    r.path = copy_text(path);
    r.path_len = length_of(r.path);
    morvane_mutex_lock(&s->openDevicesMutex);
    morvane_device *device = morvane_lookup_open_device(path);
    // A pad that is not open gets no text, whatever length was asked for; an
    // open one is asked only for what a reply can carry.
    if (device != nullptr && q.report_len > largest_feature_reply(r.path_len)) {
        char error[MORVANE_REMOTE_ERROR_TEXT_SIZE];
        std::snprintf(error, sizeof error, "Requested report length %u is too large.",
                      q.report_len);
        r.report = copy_bytes(error, &r.report_len);
    } else if (device != nullptr) {
        // Zeroed, with one byte more than the report length.
        auto *buffer = static_cast<uint8_t *>(std::calloc(q.report_len + 1u, 1));
        if (buffer == nullptr) {
            r.report = copy_bytes("Out of memory for the report.", &r.report_len);
        } else {
            // The report id goes in the first byte, where the driver call reads which report is
            // wanted.
            buffer[0] = q.report_id;
            if (device->driver->get_feature_report(device, buffer, q.report_len) ==
                MORVANE_CODE_SUCCESS) {
                r.success = 1;
                // On success the reply takes ownership of the buffer.
                r.report = buffer;
                r.report_len = q.report_len;
            } else {
                std::free(buffer);
                // On failure the error text travels in the report field with success left at 0.
                r.report = copy_bytes(morvane_get_last_error(), &r.report_len);
            }
        }
    }
    morvane_mutex_unlock(&s->openDevicesMutex);
    send_reply(reply);
}

void morvane_remote_hotplug_callback(morvane_hotplug_type type, const char *path) {
    MORVANE_FUNCTION_SCOPE();
    if (path == nullptr)
        return;
    morvane_remote_server *s = morvane_remote_state();
    const bool attached = type == MORVANE_HOTPLUG_ATTACHED;
    if (attached)
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "Device Attached: %s", path);
    else
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "Device Detached: %s", path);
    morvane_messages *notice =
        new_message(attached ? MORVANE_MESSAGE_DEVICE_ATTACH : MORVANE_MESSAGE_DEVICE_DETACH, 0);
    // A failed notice allocation does not stop the detach cleanup below.
    if (notice != nullptr) {
        notice->device_attach.path = copy_text(path);
        notice->device_attach.path_len = length_of(notice->device_attach.path);
    }
    if (!attached) {
        morvane_mutex_lock(&s->openDevicesMutex);
        // Every open device with this path is taken out of the list and freed, all under the lock.
        remove_if<morvane_device>(
            s->openDevices, [&](morvane_device *device) { return same_text(device->path, path); },
            [&](morvane_device *device) {
                MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "Freeing %s because of hotplug callback.",
                            device->path);
                set_stopping(device);
                // Wakes the reader, which closes the device and ends.
                morvane_handle_device_unplug(device->path);
                join_read_thread(device);
                // Closes only if the reader has not already done so.
                if (device->open != 0)
                    morvane_close_device(device);
                free_open_device(device);
                // Uses the path from the hotplug call, because the device is already freed.
                drop_device_input(path, "Device was unplugged while the read was pending.");
            });
        morvane_mutex_unlock(&s->openDevicesMutex);
    }
    // Sent after the cleanup, so the client hears of the detach only once the device is gone.
    if (notice != nullptr)
        send_quiet(notice, QuietSend::Notice);
}

}  // extern "C"
