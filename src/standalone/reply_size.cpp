// Failure replies within the protocol's message size.
#include <algorithm>

#include "standalone/server.h"

namespace morvane::standalone {
namespace {

// Cuts the text, then the path, until both fit in `room` bytes; what is cut
// ends with a terminator, as the texts do.
template <typename Path, typename Text>
void cut_to(uint32_t room, uint32_t &path_len, Path *path, uint32_t &text_len, Text *text) {
    if (static_cast<uint64_t>(path_len) + text_len <= room)
        return;
    const uint32_t new_path_len = std::min(path_len, room);
    const uint32_t new_text_len = std::min(text_len, room - new_path_len);
    if (path != nullptr && new_path_len < path_len)
        path[new_path_len] = '\0';
    if (text != nullptr && new_text_len < text_len)
        text[new_text_len] = '\0';
    path_len = new_path_len;
    text_len = new_text_len;
}

// Header (type and sequence number), then for every reply below: the path's
// length, the success byte and the text's length.
constexpr uint32_t kFixed = 5 + 4 + 1 + 4;
constexpr uint32_t kRoom = MORVANE_SERIAL_BUFFER_SIZE - kFixed;

}  // namespace

void fit_to_message_size(morvane_messages *reply) {
    if (reply == nullptr)
        return;
    switch (reply->common.message_id) {
        case MORVANE_MESSAGE_READ_RESPONSE: {
            auto &r = reply->read_response;
            if (r.success == 0)  // and a report id
                cut_to(kRoom - 1, r.path_len, r.path, r.report_len, r.report);
            return;
        }
        case MORVANE_MESSAGE_READ_BULK_RESPONSE: {
            auto &r = reply->read_bulk_resp;
            if (r.success == 0)
                cut_to(kRoom, r.path_len, r.path, r.error_len, r.error_msg);
            return;
        }
        case MORVANE_MESSAGE_GET_FEATURE_RESPONSE: {
            auto &r = reply->get_feature_response;
            if (r.success == 0)
                cut_to(kRoom, r.path_len, r.path, r.report_len, r.report);
            return;
        }
        case MORVANE_MESSAGE_OPEN_RESPONSE:
        case MORVANE_MESSAGE_CLOSE_RESPONSE:
        case MORVANE_MESSAGE_SET_OUTPUT_RESPONSE:
        case MORVANE_MESSAGE_SET_FEATURE_RESPONSE: {
            auto &r = reply->open_response;
            cut_to(kRoom, r.path_len, r.path, r.error_len, r.error);
            return;
        }
        default:
            return;
    }
}

}  // namespace morvane::standalone
