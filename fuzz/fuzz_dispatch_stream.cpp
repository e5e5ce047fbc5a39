// libFuzzer target: arbitrary bytes from a peer into a dispatch's receive
// ring, decoded until the stream ends or cannot be followed.
//
// Every message that decodes is encoded again; apart from VERSION_INFO
// (whose encoder always writes a 4-byte body) the encoding must equal the
// bytes the decoder took for it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "morvane/morvane-serial.h"

namespace {

std::vector<uint8_t> encoded;

morvane_error_code capture(const uint8_t *bytes, uint32_t length) {
    encoded.assign(bytes, bytes + length);
    return MORVANE_CODE_SUCCESS;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    auto *dispatch =
        static_cast<morvane_serial_dispatch *>(std::calloc(1, sizeof(morvane_serial_dispatch)));
    if (dispatch == nullptr || morvane_message_create_dispatch(dispatch) != MORVANE_CODE_SUCCESS) {
        std::free(dispatch);
        return 0;
    }
    if (size > MORVANE_DISPATCH_BUFFER_SIZE)
        size = MORVANE_DISPATCH_BUFFER_SIZE;
    morvane_message_write_to_dispatch(dispatch, data, static_cast<uint32_t>(size));
    // Nothing more will come: a decoder that wants more bytes gives up.
    dispatch->read_thread_closing = 1;
    dispatch->write_func = capture;

    size_t offset = 0;
    morvane_messages *message = nullptr;
    while (morvane_serial_get_message(dispatch, &message) == MORVANE_CODE_SUCCESS) {
        const size_t taken = size - dispatch->input_buffer_data_len - offset;
        if (message->common.message_id != MORVANE_MESSAGE_VERSION_INFO) {
            encoded.clear();
            if (morvane_serial_send_message(dispatch, message) != MORVANE_CODE_SUCCESS ||
                encoded.size() != taken || std::memcmp(encoded.data(), data + offset, taken) != 0)
                std::abort();
        }
        offset += taken;
        morvane_free_message(message);
    }
    morvane_message_destroy_dispatch(dispatch);
    return 0;
}
