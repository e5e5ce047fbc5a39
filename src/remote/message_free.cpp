// Freeing a message of any type with everything it owns.
#include <cstdlib>

#include "base/log.h"
#include "morvane/morvane-serial.h"

extern "C" {

// Frees, by message type, each pointer that type owns, then the message itself. Every owned
// pointer must come from the malloc family or be null, since std::free does nothing with null.
void morvane_free_message(morvane_messages *message) {
    MORVANE_FUNCTION_SCOPE();
    if (message == nullptr)
        return;
    switch (message->common.message_id) {
        case MORVANE_MESSAGE_DEVICEENUM_RESPONSE: {
            auto &r = message->enum_response;
            // A null device_list frees no entries even when device_count is non-zero.
            for (uint32_t i = 0; r.device_list != nullptr && i < r.device_count; ++i) {
                std::free(r.device_list[i].path);
                std::free(r.device_list[i].manufacturer);
                std::free(r.device_list[i].model);
            }
            // The array is freed after its entries, because the loop reads through it.
            std::free(r.device_list);
            break;
        }
        case MORVANE_MESSAGE_OPEN_REQUEST:
        case MORVANE_MESSAGE_CLOSE_REQUEST:
        case MORVANE_MESSAGE_READ_REQUEST:
        case MORVANE_MESSAGE_DEVICE_ATTACH:
        case MORVANE_MESSAGE_DEVICE_DETACH:
            // All five request types are freed through open_request.path, the same member the
            // encoder reads them through.
            std::free(message->open_request.path);
            break;
        case MORVANE_MESSAGE_GET_FEATURE_REQUEST:
            std::free(message->get_feature_request.path);
            break;
        case MORVANE_MESSAGE_READ_BULK_REQUEST:
            std::free(message->read_bulk_req.path);
            break;
        case MORVANE_MESSAGE_OPEN_RESPONSE:
        case MORVANE_MESSAGE_CLOSE_RESPONSE:
        case MORVANE_MESSAGE_SET_OUTPUT_RESPONSE:
        case MORVANE_MESSAGE_SET_FEATURE_RESPONSE:
            // The four status responses share open_response, so its path and error are the only
            // owned pointers.
            std::free(message->open_response.path);
            std::free(message->open_response.error);
            break;
        case MORVANE_MESSAGE_READ_RESPONSE:
            std::free(message->read_response.path);
            std::free(message->read_response.report);
            break;
        case MORVANE_MESSAGE_SET_OUTPUT_REQUEST:
        case MORVANE_MESSAGE_SET_FEATURE_REQUEST:
            std::free(message->set_feature_request.path);
            std::free(message->set_feature_request.report);
            break;
        case MORVANE_MESSAGE_GET_FEATURE_RESPONSE:
            std::free(message->get_feature_response.path);
            std::free(message->get_feature_response.report);
            break;
        case MORVANE_MESSAGE_READ_BULK_RESPONSE: {
            auto &r = message->read_bulk_resp;
            // Both the reports and error_msg are freed whatever success says, so whichever one was
            // not filled must be null.
            std::free(r.path);
            for (uint32_t i = 0; r.reports != nullptr && i < r.report_count; ++i)
                std::free(r.reports[i].report);
            std::free(r.reports);
            std::free(r.error_msg);
            break;
        }
        // These types own nothing; only the message itself is freed.
        case MORVANE_MESSAGE_DEVICEENUM_REQUEST:
        case MORVANE_MESSAGE_PING:
        case MORVANE_MESSAGE_PONG:
        case MORVANE_MESSAGE_VERSION_INFO:
            break;
    }
    // The message itself must have been allocated with the malloc family.
    std::free(message);
}

}  // extern "C"
