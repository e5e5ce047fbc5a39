// The encoder: one message into one buffer, handed to the channel in one
// write.
#include <array>
#include <cstring>

#include "base/log.h"
#include "morvane/morvane-serial.h"
#include "remote/wire.h"

namespace morvane::remote {
namespace {

// Appends fields to a MORVANE_SERIAL_BUFFER_SIZE buffer. The first fault
// (a field without data, or a message that does not fit) sticks.
class Encoder {
  public:
    // Only the first fault is kept; later appends are ignored, so a caller encodes every field and
    // then checks fault() once at the end.
    enum class Fault { none, missing_data, too_long };

    void u8(uint8_t value) { append(&value, 1); }
    void be16(uint16_t value) {
        uint8_t bytes[2];
        put_be16(bytes, value);
        append(bytes, 2);
    }
    void be32(uint32_t value) {
        uint8_t bytes[4];
        put_be32(bytes, value);
        append(bytes, 4);
    }
    // In this file le32 is used only for the sequence number in the header; every other multi-byte
    // field goes through be16 or be32.
    void le32(uint32_t value) {
        uint8_t bytes[4];
        put_le32(bytes, value);
        append(bytes, 4);
    }
    // A length field followed by that many bytes from `data`.
    void field(uint32_t length, const void *data) {
        // The length is written before its bytes are checked, so a field with a length but null
        // data still leaves its four length bytes in the buffer before missing_data is recorded.
        be32(length);
        bytes(length, data);
    }
    void bytes(uint32_t length, const void *data) {
        // A zero length returns before data is checked, so a null pointer with length 0 is an
        // empty field (four zero length bytes and nothing else).
        if (length == 0)
            return;
        if (data == nullptr)
            return fail(Fault::missing_data);
        append(data, length);
    }
    // An array of `count` entries that must be present when count > 0.
    bool entries(uint32_t count, const void *array) {
        // Appends nothing and only checks the array. It also returns false when an earlier fault
        // is already set, so callers stop before indexing `array`.
        if (count > 0 && array == nullptr)
            fail(Fault::missing_data);
        return fault_ == Fault::none;
    }

    Fault fault() const { return fault_; }
    const uint8_t *data() const { return buffer_.data(); }
    uint32_t size() const { return static_cast<uint32_t>(used_); }

  private:
    void append(const void *data, size_t length) {
        // After a fault the buffer stops growing, so data() only ever holds a prefix of the
        // message.
        if (fault_ != Fault::none)
            return;
        // The check compares against the space left rather than computing used_ + length, so the
        // sum cannot wrap. For example, with 2 bytes left, be32 fails with too_long and nothing is
        // copied.
        if (length > buffer_.size() - used_)
            return fail(Fault::too_long);
        std::memcpy(buffer_.data() + used_, data, length);
        used_ += length;
    }
    // A second fault, such as too_long after missing_data, leaves the first in place.
    void fail(Fault fault) {
        if (fault_ == Fault::none)
            fault_ = fault;
    }

    // used_ never exceeds this buffer's size, so the cast in size() keeps the value.
    std::array<uint8_t, MORVANE_SERIAL_BUFFER_SIZE> buffer_{};
    size_t used_ = 0;
    Fault fault_ = Fault::none;
};

// The bodies whose layout is path, success, error.
void encode_status(Encoder &out, uint32_t path_len, const char *path, uint8_t success,
                   uint32_t error_len, const char *error) {
    // Each text is written as a be32 length and its bytes, with a one-byte success flag between
    // them.
    out.field(path_len, path);
    out.u8(success);
    out.field(error_len, error);
}

void encode_body(Encoder &out, const morvane_messages &m) {
    // Ids that match no case add no body. The sender rejects ids that is_known_type refuses before
    // it gets here.
    switch (m.common.message_id) {
        case MORVANE_MESSAGE_DEVICEENUM_REQUEST:
        case MORVANE_MESSAGE_PING:
        case MORVANE_MESSAGE_PONG:
            return;
        case MORVANE_MESSAGE_DEVICEENUM_RESPONSE: {
            const auto &r = m.enum_response;
            // The count is written as a single byte before the entries.
            out.u8(r.device_count);
            // A non-zero count with a null device_list stops here, before the loop dereferences
            // it.
            if (!out.entries(r.device_count, r.device_list))
                return;
            // After a fault the loop still runs to the end, but every append is a no-op.
            for (uint32_t i = 0; i < r.device_count; ++i) {
                const morvane_message_device &d = r.device_list[i];
                out.field(d.path_len, d.path);
                out.be16(d.product_id);
                out.be16(d.vendor_id);
                out.field(d.model_len, d.model);
                out.field(d.manufacturer_len, d.manufacturer);
            }
            return;
        }
        case MORVANE_MESSAGE_OPEN_REQUEST:
        case MORVANE_MESSAGE_CLOSE_REQUEST:
        case MORVANE_MESSAGE_READ_REQUEST:
        case MORVANE_MESSAGE_DEVICE_ATTACH:
        case MORVANE_MESSAGE_DEVICE_DETACH:
            // These five share the layout of the open request.
            out.field(m.open_request.path_len, m.open_request.path);
            return;
        case MORVANE_MESSAGE_OPEN_RESPONSE:
        case MORVANE_MESSAGE_CLOSE_RESPONSE:
        case MORVANE_MESSAGE_SET_OUTPUT_RESPONSE:
        case MORVANE_MESSAGE_SET_FEATURE_RESPONSE: {
            // All four response types are read through open_response and encoded with the same
            // layout.
            const auto &r = m.open_response;
            encode_status(out, r.path_len, r.path, r.success, r.error_len, r.error);
            return;
        }
        case MORVANE_MESSAGE_READ_RESPONSE: {
            const auto &r = m.read_response;
            out.field(r.path_len, r.path);
            out.u8(r.success);
            // A read response carries a report id between the success flag and the report, and it
            // has no error text.
            out.u8(r.report_id);
            out.field(r.report_len, r.report);
            return;
        }
        case MORVANE_MESSAGE_SET_OUTPUT_REQUEST:
        case MORVANE_MESSAGE_SET_FEATURE_REQUEST: {
            // Both set requests are read through set_feature_request.
            const auto &r = m.set_feature_request;
            out.field(r.path_len, r.path);
            out.field(r.report_len, r.report);
            return;
        }
        case MORVANE_MESSAGE_GET_FEATURE_REQUEST: {
            const auto &r = m.get_feature_request;
            out.field(r.path_len, r.path);
            out.u8(r.report_id);
            // report_len is sent as a bare be32 with no bytes after it. It gives the size asked
            // for, not a field.
            out.be32(r.report_len);
            return;
        }
        case MORVANE_MESSAGE_GET_FEATURE_RESPONSE: {
            const auto &r = m.get_feature_response;
            out.field(r.path_len, r.path);
            out.u8(r.success);
            out.field(r.report_len, r.report);
            return;
        }
        case MORVANE_MESSAGE_READ_BULK_REQUEST: {
            const auto &r = m.read_bulk_req;
            out.field(r.path_len, r.path);
            out.be32(r.maximum_reports);
            return;
        }
        case MORVANE_MESSAGE_READ_BULK_RESPONSE: {
            const auto &r = m.read_bulk_resp;
            out.field(r.path_len, r.path);
            out.u8(r.success);
            // On failure only the error text follows the flag; the report count and reports are
            // left out.
            if (r.success == 0) {
                out.field(r.error_len, r.error_msg);
                return;
            }
            out.be32(r.report_count);
            if (!out.entries(r.report_count, r.reports))
                return;
            // Unlike the device loop, this one stops at the first fault.
            for (uint32_t i = 0; i < r.report_count && out.fault() == Encoder::Fault::none; ++i) {
                out.u8(r.reports[i].report_id);
                out.field(r.reports[i].report_len, r.reports[i].report);
            }
            return;
        }
        case MORVANE_MESSAGE_VERSION_INFO: {
            const auto &r = m.version;
            // The four bytes that follow, whatever the record says.
            out.be32(4);
            // Four one-byte fields, which matches the length of 4 written just before them.
            out.u8(r.version_major);
            out.u8(r.version_minor);
            out.u8(r.version_release);
            out.u8(r.supports_bulk);
            return;
        }
    }
}

}  // namespace
}  // namespace morvane::remote

extern "C" {

morvane_error_code morvane_serial_send_message(morvane_serial_dispatch *dispatch,
                                               morvane_messages *message) {
    MORVANE_FUNCTION_SCOPE();
    using morvane::remote::Encoder;
    // There is no message to encode, so nothing is logged.
    if (message == nullptr)
        return MORVANE_CODE_ERROR;
    const uint32_t id = static_cast<uint32_t>(message->common.message_id);
    // An unknown id is rejected before anything is encoded; the log shows only its low byte.
    if (!morvane::remote::is_known_type(id)) {
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING, "Unknown message type %u",
                    static_cast<unsigned>(static_cast<unsigned char>(id)));
        return MORVANE_CODE_ERROR;
    }
    Encoder out;
    // The header is the type as one byte followed by the sequence number through le32, 5 bytes in
    // all. The body comes after it.
    out.u8(static_cast<uint8_t>(id));
    out.le32(message->common.seq_num);
    morvane::remote::encode_body(out, *message);
    // Any fault means nothing reaches the channel. The log names the type and sequence number so
    // the dropped message can be traced.
    switch (out.fault()) {
        case Encoder::Fault::none:
            break;
        case Encoder::Fault::missing_data:
            MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING,
                        "Message not sent (type: %u, seq: %u): a field has a length but no data",
                        id, message->common.seq_num);
            return MORVANE_CODE_ERROR;
        case Encoder::Fault::too_long:
            MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING,
                        "Message not sent (type: %u, seq: %u): longer than %u bytes", id,
                        message->common.seq_num, static_cast<unsigned>(MORVANE_SERIAL_BUFFER_SIZE));
            return MORVANE_CODE_ERROR;
    }
    // With no dispatch or no write function, the encoded message is dropped and the call still
    // reports success.
    if (dispatch == nullptr || dispatch->write_func == nullptr)
        return MORVANE_CODE_SUCCESS;
    // The whole message goes out in one write_func call. Any result other than success becomes
    // MORVANE_CODE_ERROR.
    return dispatch->write_func(out.data(), out.size()) == MORVANE_CODE_SUCCESS
               ? MORVANE_CODE_SUCCESS
               : MORVANE_CODE_ERROR;
}

}  // extern "C"
