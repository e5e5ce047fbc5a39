/*
 * Feeds a recorded byte stream to the library's serial dispatch in pieces and collects the message
 * id of each message it decodes. The dispatch is allocated zeroed with calloc before the library
 * creates it, and is destroyed once at the end.
 */
#include "support/message_types.h"

#include <algorithm>
#include <cstdlib>

#include "morvane/morvane-serial.h"

namespace morvane::testing {

std::vector<int> message_types(const std::vector<uint8_t> &bytes) {
    std::vector<int> types;
    auto *decoder =
        static_cast<morvane_serial_dispatch *>(std::calloc(1, sizeof(morvane_serial_dispatch)));
    // A failed allocation or creation answers an empty list.
    if (decoder == nullptr || morvane_message_create_dispatch(decoder) != MORVANE_CODE_SUCCESS) {
        std::free(decoder);
        return types;
    }
    // For example, with a buffer size of 64 the stream goes in 32-byte pieces, and decoding goes
    // on while at least 16 bytes wait or the last piece is in.
    for (size_t at = 0; at < bytes.size(); at += MORVANE_DISPATCH_BUFFER_SIZE / 2) {
        const size_t part = std::min<size_t>(MORVANE_DISPATCH_BUFFER_SIZE / 2, bytes.size() - at);
        morvane_message_write_to_dispatch(decoder, bytes.data() + at, static_cast<uint32_t>(part));
        // Decodes what is there; a message cut at the end waits for the rest.
        while (decoder->input_buffer_data_len >= MORVANE_DISPATCH_BUFFER_SIZE / 4 ||
               at + part == bytes.size()) {
            if (at + part == bytes.size())
                decoder->read_thread_closing = 1;
            morvane_messages *message = nullptr;
            // A failed get ends decoding of this piece; on the last piece it also ends the whole
            // loop, leaving out a message cut off at the end.
            if (morvane_serial_get_message(decoder, &message) != MORVANE_CODE_SUCCESS)
                break;
            types.push_back(message->common.message_id);
            morvane_free_message(message);
        }
    }
    morvane_message_destroy_dispatch(decoder);
    return types;
}

}  // namespace morvane::testing
