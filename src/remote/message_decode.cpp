// The decoder: one message from the dispatch's receive ring, field by field.
//
// A message may hold at most MORVANE_SERIAL_BUFFER_SIZE bytes, header
// included. Every length and count is checked against what is left of that
// budget before anything is allocated or waited for, so a peer cannot make
// the decoder allocate much or wait for bytes that cannot belong to a valid
// message.
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "morvane/morvane-serial.h"
#include "remote/wire.h"

namespace morvane::remote {
namespace {

// What a length of 0 decodes to.
enum class Empty { null, block };

// Smallest wire size of one device list entry: three lengths and two ids.
constexpr uint32_t kMinDeviceBytes = 4 + 2 + 2 + 4 + 4;
// Smallest wire size of one bulk report: its id and its length.
constexpr uint32_t kMinBulkReportBytes = 1 + 4;

// Reads one message body from the ring and charges every byte against MORVANE_SERIAL_BUFFER_SIZE.
// Fixed groups land in the shared work buffer. Variable fields get their own blocks inside the
// message. A failure at any step ends in finish(false), which releases the message.
class BodyReader {
  public:
    BodyReader(morvane_serial_dispatch *dispatch, uint8_t *work, morvane_messages *message,
               morvane_serial_message_types type)
        : dispatch_(dispatch), work_(work), message_(message) {
        // Set before any claim, so a budget warning can name the type.
        message_->common.message_id = type;
    }

    // A fixed group of n bytes, read into the work buffer.
    const uint8_t *group(uint32_t n) {
        // Each call overwrites the same work buffer, so callers copy what they need out of one
        // group before asking for the next. Because the claim keeps n within what is left of the
        // budget, the group always fits a buffer of MORVANE_SERIAL_BUFFER_SIZE bytes.
        if (!claim(n) || !read(work_, n))
            return nullptr;
        return work_;
    }

    bool u8(uint8_t &value) {
        const uint8_t *bytes = group(1);
        if (bytes != nullptr)
            value = bytes[0];
        return bytes != nullptr;
    }

    bool be32(uint32_t &value) {
        const uint8_t *bytes = group(4);
        if (bytes != nullptr)
            value = get_be32(bytes);
        return bytes != nullptr;
    }

    // `length` bytes into a new block with one zero byte behind them.
    template <typename T>
    bool block(uint32_t length, Empty empty, T *&out) {
        // The size is computed in 64 bits so that length + 1 cannot wrap. Since calloc zeroes the
        // block, the byte after the data is 0. Example: length 3 gives a 4-byte block whose last
        // byte is 0.
        return take_block(length, uint64_t{length} + 1, empty, reinterpret_cast<uint8_t *&>(out));
    }

    // A bulk report: exactly `length` bytes (one zero byte when empty).
    bool exact_block(uint32_t length, uint8_t *&out) {
        // No terminator is added. An empty report still gets a 1-byte block, so its pointer is
        // never null.
        return take_block(length, length == 0 ? 1 : length, Empty::block, out);
    }

    // A length field and the bytes it announces.
    template <typename T>
    bool field(uint32_t &length, T *&out, Empty empty = Empty::block) {
        // The length is stored into the message's own length member before its bytes are read.
        return be32(length) && block(length, empty, out);
    }

    // Room for `count` entries of at least `min_bytes` each.
    bool entries(uint64_t count, uint32_t min_bytes) { return claim(count * min_bytes, false); }

    // Ends the reader: on failure the partly decoded message is released.
    morvane_error_code finish(bool ok) {
        if (ok)
            return MORVANE_CODE_SUCCESS;
        // After a failure the message belongs to no one: the caller must neither use it nor free
        // it again.
        morvane_free_message(message_);
        return MORVANE_CODE_ERROR;
    }

  private:
    bool take_block(uint32_t length, uint64_t size, Empty empty, uint8_t *&out) {
        // The claim comes before calloc, so an allocation is never larger than what remains of the
        // budget.
        if (!claim(length))
            return false;
        // The field stays as calloc left the message, that is, null.
        if (length == 0 && empty == Empty::null)
            return true;
        // The block is attached to the message before the read. If the read fails, finish(false)
        // releases it along with the message.
        out = static_cast<uint8_t *>(std::calloc(1, static_cast<size_t>(size)));
        if (out == nullptr) {
            MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING, "Out of memory decoding a message of %u bytes",
                        length);
            return false;
        }
        return read(out, length);
    }

    // Counts n bytes against the budget; `consume` false only checks.
    bool claim(uint64_t n, bool consume = true) {
        // used_ never exceeds the size, so the subtraction cannot underflow. Example: with 10 body
        // bytes already used, a field of MORVANE_SERIAL_BUFFER_SIZE - kHeaderBytes - 9 bytes is
        // refused.
        if (n > MORVANE_SERIAL_BUFFER_SIZE - used_) {
            MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING,
                        "Message of type %u exceeds %u bytes; the stream cannot be followed",
                        static_cast<unsigned>(message_->common.message_id),
                        static_cast<unsigned>(MORVANE_SERIAL_BUFFER_SIZE));
            return false;
        }
        if (consume)
            used_ += static_cast<uint32_t>(n);
        return true;
    }

    bool read(uint8_t *into, uint32_t n) {
        // This blocks until n bytes are stored, and fails only if the dispatch closes first. A
        // zero-length read never touches the ring.
        return n == 0 ||
               morvane_message_read_from_dispatch(dispatch_, into, n) == MORVANE_CODE_SUCCESS;
    }

    morvane_serial_dispatch *dispatch_;
    uint8_t *work_;
    morvane_messages *message_;
    // Starts at the header, which morvane_serial_get_message has already read.
    uint32_t used_ = kHeaderBytes;
};

// Bodies that are a path alone.
template <typename Message>
morvane_error_code read_path_body(BodyReader &in, Message &m, Empty empty) {
    return in.finish(in.field(m.path_len, m.path, empty));
}

// Bodies of path, success, error.
template <typename Message>
morvane_error_code read_status_body(BodyReader &in, Message &m, Empty empty) {
    bool ok = in.field(m.path_len, m.path);
    // The 5-byte group holds a success byte, then the big-endian error length.
    const uint8_t *group = ok ? in.group(5) : nullptr;
    if (group != nullptr) {
        m.success = group[0];
        m.error_len = get_be32(group + 1);
    }
    // `empty` applies only to the error text; the path is always a block.
    ok = group != nullptr && in.block(m.error_len, empty, m.error);
    return in.finish(ok);
}

// Bodies of path and report.
template <typename Message>
morvane_error_code read_report_body(BodyReader &in, Message &m) {
    return in.finish(in.field(m.path_len, m.path) && in.field(m.report_len, m.report));
}

morvane_error_code read_device_list(BodyReader &in, morvane_message_deviceenum_response &m) {
    uint8_t count = 0;
    // The count is a single byte, so at most 255 entries. Example: a count of 3 needs 48 bytes
    // left in the budget before anything is allocated.
    if (!in.u8(count) || !in.entries(count, kMinDeviceBytes))
        return in.finish(false);
    if (count == 0)
        return in.finish(true);
    m.device_list =
        static_cast<morvane_message_device *>(std::calloc(count, sizeof(morvane_message_device)));
    if (m.device_list == nullptr)
        return in.finish(false);
    // Set only once the array exists, which stays zeroed until each entry is read.
    m.device_count = count;
    for (uint32_t i = 0; i < count; ++i) {
        morvane_message_device &d = m.device_list[i];
        if (!in.field(d.path_len, d.path))
            return in.finish(false);
        // Product id and vendor id as big-endian 16-bit values, then the model length as
        // big-endian 32-bit. The model is read with block rather than field because its length
        // came inside this group.
        const uint8_t *group = in.group(8);
        if (group == nullptr)
            return in.finish(false);
        d.product_id = get_be16(group);
        d.vendor_id = get_be16(group + 2);
        d.model_len = get_be32(group + 4);
        if (!in.block(d.model_len, Empty::block, d.model) ||
            !in.field(d.manufacturer_len, d.manufacturer))
            return in.finish(false);
    }
    return in.finish(true);
}

morvane_error_code read_bulk_reports(BodyReader &in, morvane_message_read_bulk_response &m) {
    uint32_t count = 0;
    // Unlike the device count, this count is a full 32-bit value, so it relies on entries for its
    // bound.
    if (!in.be32(count) || !in.entries(count, kMinBulkReportBytes))
        return in.finish(false);
    if (count == 0)
        return in.finish(true);
    m.reports = static_cast<morvane_message_read_bulk_report *>(
        std::calloc(count, sizeof(morvane_message_read_bulk_report)));
    if (m.reports == nullptr)
        return in.finish(false);
    m.report_count = count;
    for (uint32_t i = 0; i < count; ++i) {
        morvane_message_read_bulk_report &r = m.reports[i];
        const uint8_t *group = in.group(5);
        if (group == nullptr)
            return in.finish(false);
        r.report_id = group[0];
        r.report_len = get_be32(group + 1);
        // Report bytes are kept exactly as sent, with no terminator.
        if (!in.exact_block(r.report_len, r.report))
            return in.finish(false);
    }
    return in.finish(true);
}

}  // namespace
}  // namespace morvane::remote

using morvane::remote::BodyReader;
using morvane::remote::Empty;

// Defines the exported reader of one type, which checks the message, wraps it in a BodyReader and
// calls the matching name_body function. Only a null message is refused before the ring is read.
#define MORVANE_BODY_READER(name, type)                                                   \
    morvane_error_code name(morvane_serial_dispatch *dispatch, morvane_messages *message, \
                            uint8_t *buffer) {                                            \
        MORVANE_FUNCTION_SCOPE();                                                         \
        if (message == nullptr)                                                           \
            return MORVANE_CODE_ERROR;                                                    \
        BodyReader in(dispatch, buffer, message, type);                                   \
        return name##_body(in, *message);                                                 \
    }

namespace {

morvane_error_code morvane_serial_process_deviceenum_request_body(BodyReader &in,
                                                                  morvane_messages &) {
    // This message type has no body.
    return in.finish(true);
}
morvane_error_code morvane_serial_process_deviceenum_response_body(BodyReader &in,
                                                                   morvane_messages &m) {
    return morvane::remote::read_device_list(in, m.enum_response);
}
morvane_error_code morvane_serial_process_open_request_body(BodyReader &in, morvane_messages &m) {
    return morvane::remote::read_path_body(in, m.open_request, Empty::null);
}
morvane_error_code morvane_serial_process_open_response_body(BodyReader &in, morvane_messages &m) {
    return morvane::remote::read_status_body(in, m.open_response, Empty::null);
}
morvane_error_code morvane_serial_process_close_request_body(BodyReader &in, morvane_messages &m) {
    return morvane::remote::read_path_body(in, m.close_request, Empty::null);
}
morvane_error_code morvane_serial_process_close_response_body(BodyReader &in, morvane_messages &m) {
    return morvane::remote::read_status_body(in, m.close_response, Empty::null);
}
morvane_error_code morvane_serial_process_read_request_body(BodyReader &in, morvane_messages &m) {
    return morvane::remote::read_path_body(in, m.read_request, Empty::block);
}
morvane_error_code morvane_serial_process_read_response_body(BodyReader &in, morvane_messages &m) {
    auto &r = m.read_response;
    // After the path comes a 6-byte group of success byte, report id and big-endian report length,
    // followed by that many report bytes. An empty report stays null.
    bool ok = in.field(r.path_len, r.path);
    const uint8_t *group = ok ? in.group(6) : nullptr;
    if (group != nullptr) {
        r.success = group[0];
        r.report_id = group[1];
        r.report_len = morvane::remote::get_be32(group + 2);
    }
    return in.finish(group != nullptr && in.block(r.report_len, Empty::null, r.report));
}
morvane_error_code morvane_serial_process_set_output_request_body(BodyReader &in,
                                                                  morvane_messages &m) {
    return morvane::remote::read_report_body(in, m.output_request);
}
morvane_error_code morvane_serial_process_set_output_response_body(BodyReader &in,
                                                                   morvane_messages &m) {
    return morvane::remote::read_status_body(in, m.output_response, Empty::block);
}
morvane_error_code morvane_serial_process_set_feature_request_body(BodyReader &in,
                                                                   morvane_messages &m) {
    return morvane::remote::read_report_body(in, m.set_feature_request);
}
morvane_error_code morvane_serial_process_set_feature_response_body(BodyReader &in,
                                                                    morvane_messages &m) {
    return morvane::remote::read_status_body(in, m.set_feature_response, Empty::block);
}
morvane_error_code morvane_serial_process_get_feature_request_body(BodyReader &in,
                                                                   morvane_messages &m) {
    auto &r = m.get_feature_request;
    bool ok = in.field(r.path_len, r.path);
    const uint8_t *group = ok ? in.group(5) : nullptr;
    if (group != nullptr) {
        r.report_id = group[0];
        r.report_len = morvane::remote::get_be32(group + 1);
    }
    // report_len here is only a requested size; no report bytes follow it.
    return in.finish(group != nullptr);
}
morvane_error_code morvane_serial_process_get_feature_response_body(BodyReader &in,
                                                                    morvane_messages &m) {
    auto &r = m.get_feature_response;
    // The success flag sits alone between the path and the report, unlike in the status bodies.
    bool ok = in.field(r.path_len, r.path) && in.u8(r.success) && in.field(r.report_len, r.report);
    return in.finish(ok);
}
morvane_error_code morvane_serial_process_device_attach_body(BodyReader &in, morvane_messages &m) {
    return morvane::remote::read_path_body(in, m.device_attach, Empty::block);
}
morvane_error_code morvane_serial_process_device_detach_body(BodyReader &in, morvane_messages &m) {
    return morvane::remote::read_path_body(in, m.device_detach, Empty::block);
}
morvane_error_code morvane_serial_process_ping_body(BodyReader &in, morvane_messages &) {
    return in.finish(true);
}
morvane_error_code morvane_serial_process_pong_body(BodyReader &in, morvane_messages &) {
    return in.finish(true);
}
morvane_error_code morvane_serial_process_read_bulk_request_body(BodyReader &in,
                                                                 morvane_messages &m) {
    auto &r = m.read_bulk_req;
    return in.finish(in.field(r.path_len, r.path) && in.be32(r.maximum_reports));
}
morvane_error_code morvane_serial_process_read_bulk_response_body(BodyReader &in,
                                                                  morvane_messages &m) {
    auto &r = m.read_bulk_resp;
    if (!in.field(r.path_len, r.path) || !in.u8(r.success))
        return in.finish(false);
    // A zero success byte means an error text follows instead of reports.
    if (r.success == 0)
        return in.finish(in.field(r.error_len, r.error_msg));
    return morvane::remote::read_bulk_reports(in, r);
}
// The first four bytes of the body carry the version; a longer body is
// consumed and its rest ignored, a shorter one leaves the missing fields 0.
morvane_error_code morvane_serial_process_version_info_body(BodyReader &in, morvane_messages &m) {
    auto &r = m.version;
    if (!in.be32(r.total_len))
        return in.finish(false);
    // The group call charges total_len against the budget, so an oversized length fails here. When
    // total_len is 0 the loop below never touches body. Example: a total_len of 2 fills major and
    // minor, and release and supports_bulk stay 0.
    const uint8_t *body = in.group(r.total_len);
    if (body == nullptr && r.total_len > 0)
        return in.finish(false);
    uint8_t *fields[] = {&r.version_major, &r.version_minor, &r.version_release, &r.supports_bulk};
    for (uint32_t i = 0; i < 4 && i < r.total_len; ++i) *fields[i] = body[i];
    return in.finish(true);
}

}  // namespace

extern "C" {

MORVANE_BODY_READER(morvane_serial_process_deviceenum_request, MORVANE_MESSAGE_DEVICEENUM_REQUEST)
MORVANE_BODY_READER(morvane_serial_process_deviceenum_response, MORVANE_MESSAGE_DEVICEENUM_RESPONSE)
MORVANE_BODY_READER(morvane_serial_process_open_request, MORVANE_MESSAGE_OPEN_REQUEST)
MORVANE_BODY_READER(morvane_serial_process_open_response, MORVANE_MESSAGE_OPEN_RESPONSE)
MORVANE_BODY_READER(morvane_serial_process_close_request, MORVANE_MESSAGE_CLOSE_REQUEST)
MORVANE_BODY_READER(morvane_serial_process_close_response, MORVANE_MESSAGE_CLOSE_RESPONSE)
MORVANE_BODY_READER(morvane_serial_process_read_request, MORVANE_MESSAGE_READ_REQUEST)
MORVANE_BODY_READER(morvane_serial_process_read_response, MORVANE_MESSAGE_READ_RESPONSE)
MORVANE_BODY_READER(morvane_serial_process_set_output_request, MORVANE_MESSAGE_SET_OUTPUT_REQUEST)
MORVANE_BODY_READER(morvane_serial_process_set_output_response, MORVANE_MESSAGE_SET_OUTPUT_RESPONSE)
MORVANE_BODY_READER(morvane_serial_process_set_feature_request, MORVANE_MESSAGE_SET_FEATURE_REQUEST)
MORVANE_BODY_READER(morvane_serial_process_set_feature_response,
                    MORVANE_MESSAGE_SET_FEATURE_RESPONSE)
MORVANE_BODY_READER(morvane_serial_process_get_feature_request, MORVANE_MESSAGE_GET_FEATURE_REQUEST)
MORVANE_BODY_READER(morvane_serial_process_get_feature_response,
                    MORVANE_MESSAGE_GET_FEATURE_RESPONSE)
MORVANE_BODY_READER(morvane_serial_process_device_attach, MORVANE_MESSAGE_DEVICE_ATTACH)
MORVANE_BODY_READER(morvane_serial_process_device_detach, MORVANE_MESSAGE_DEVICE_DETACH)
MORVANE_BODY_READER(morvane_serial_process_ping, MORVANE_MESSAGE_PING)
MORVANE_BODY_READER(morvane_serial_process_pong, MORVANE_MESSAGE_PONG)
MORVANE_BODY_READER(morvane_serial_process_read_bulk_request, MORVANE_MESSAGE_READ_BULK_REQUEST)
MORVANE_BODY_READER(morvane_serial_process_read_bulk_response, MORVANE_MESSAGE_READ_BULK_RESPONSE)
MORVANE_BODY_READER(morvane_serial_process_version_info, MORVANE_MESSAGE_VERSION_INFO)

morvane_error_code morvane_serial_get_message(morvane_serial_dispatch *dispatch,
                                              morvane_messages **message) {
    MORVANE_FUNCTION_SCOPE();
    // Indexed by type id minus 1, so the order must follow the type numbering that is_known_type
    // accepts.
    static constexpr morvane_serial_body_reader kReaders[] = {
        morvane_serial_process_deviceenum_request,
        morvane_serial_process_deviceenum_response,
        morvane_serial_process_open_request,
        morvane_serial_process_open_response,
        morvane_serial_process_close_request,
        morvane_serial_process_close_response,
        morvane_serial_process_read_request,
        morvane_serial_process_read_response,
        morvane_serial_process_set_output_request,
        morvane_serial_process_set_output_response,
        morvane_serial_process_set_feature_request,
        morvane_serial_process_set_feature_response,
        morvane_serial_process_get_feature_request,
        morvane_serial_process_get_feature_response,
        morvane_serial_process_device_attach,
        morvane_serial_process_device_detach,
        morvane_serial_process_ping,
        morvane_serial_process_pong,
        morvane_serial_process_read_bulk_request,
        morvane_serial_process_read_bulk_response,
        morvane_serial_process_version_info,
    };
    if (message == nullptr)
        return MORVANE_CODE_ERROR;
    *message = nullptr;
    // The header and every fixed group land here. Claims keep every group within this size.
    uint8_t work[MORVANE_SERIAL_BUFFER_SIZE];
    // The header holds the type in byte 0 and the sequence number in bytes 1 to 4.
    if (morvane_message_read_from_dispatch(dispatch, work, morvane::remote::kHeaderBytes) !=
        MORVANE_CODE_SUCCESS)
        return MORVANE_CODE_ERROR;
    const uint8_t id = work[0];
    // The header has already been taken from the ring, so what follows cannot be framed.
    if (!morvane::remote::is_known_type(id)) {
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING, "Unknown message type %u",
                    static_cast<unsigned>(id));
        return MORVANE_CODE_ERROR;
    }
    auto *decoded = static_cast<morvane_messages *>(std::calloc(1, sizeof(morvane_messages)));
    if (decoded == nullptr)
        return MORVANE_CODE_ERROR;
    decoded->common.message_id = static_cast<morvane_serial_message_types>(id);
    // The sequence number is little-endian, while body fields are big-endian.
    decoded->common.seq_num = morvane::remote::get_le32(work + 1);
    // On failure the reader has already released decoded, and *message stays null.
    if (kReaders[id - 1](dispatch, decoded, work) != MORVANE_CODE_SUCCESS)
        return MORVANE_CODE_ERROR;
    *message = decoded;
    return MORVANE_CODE_SUCCESS;
}

}  // extern "C"
