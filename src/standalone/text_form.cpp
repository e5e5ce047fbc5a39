// The text form of a message, as the log shows what the server sends.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "standalone/server.h"

namespace {

// Appends formatted text to a fixed buffer; what does not fit is cut, and
// the buffer always ends with its terminator.
class Appender {
  public:
    // Writes the terminator at once, so a message that prints nothing, such as a null one, leaves
    // an empty string; size must be at least 1.
    Appender(char *buffer, size_t size) : buffer_(buffer), size_(size) { buffer_[0] = '\0'; }

    [[gnu::format(printf, 2, 3)]] void add(const char *format, ...) {
        // Once only the terminator's byte is left, further text is dropped without calling
        // vsnprintf.
        if (used_ + 1 >= size_)
            return;
        va_list args;
        va_start(args, format);
        // vsnprintf writes at most the space left, terminator included, but returns the length the
        // whole text wanted.
        const int wanted = std::vsnprintf(buffer_ + used_, size_ - used_, format, args);
        va_end(args);
        // An encoding error leaves used_ where it was.
        if (wanted < 0)
            return;
        // Advancing by the wanted length and clamping keeps used_ on the terminator after a cut:
        // with size 8 and used_ 5, "%02X " wants 3, only 2 characters fit, used_ becomes 8 and is
        // set back to 7, so every later add is dropped.
        used_ += static_cast<size_t>(wanted);
        if (used_ >= size_)
            used_ = size_ - 1;
    }

    // Each byte as two uppercase hex digits and a space, so {0x0A, 0xFF} gives "0A FF "; a null
    // data pointer prints nothing, and the loop stops once the buffer is full.
    void bytes(const uint8_t *data, uint32_t length) {
        for (uint32_t i = 0; data != nullptr && i < length && used_ + 1 < size_; ++i)
            add("%02X ", data[i]);
    }

  private:
    // Not owned; the caller keeps it alive while text is added.
    char *buffer_;
    size_t size_;
    // Characters written so far, not counting the terminator; it stays at most size_ - 1.
    size_t used_ = 0;
};

// A missing error text prints as NULL, while path_of below prints a missing path as nothing.
const char *or_null(const char *text) {
    return text != nullptr ? text : "NULL";
}

const char *path_of(const char *path) {
    return path != nullptr ? path : "";
}

// The header, then path, success and error lines; the last line has no newline because print ends
// every message with one. `wide` selects the label alignment of the set output and set feature
// replies.
void status_reply(Appender &out, const char *title, const morvane_message_open_response &m,
                  bool wide) {
    // Open and close replies align their labels one column narrower.
    out.add("%s (seq: %u)\n", title, m.common.seq_num);
    if (wide) {
        out.add("\t  Path Len: %u\n", m.path_len);
        out.add("\t      Path: %s\n", path_of(m.path));
        out.add("\t   Success: %u\n", static_cast<unsigned>(m.success));
        out.add("\t Error Len: %u\n", m.error_len);
        out.add("\t     Error: %s", or_null(m.error));
    } else {
        out.add("\t Path Len: %u\n", m.path_len);
        out.add("\t     Path: %s\n", path_of(m.path));
        out.add("\t  Success: %u\n", static_cast<unsigned>(m.success));
        out.add("\tError Len: %u\n", m.error_len);
        out.add("\t    Error: %s", or_null(m.error));
    }
}

// The response layouts of types 4, 6, 10 and 12 are the same.
static_assert(sizeof(morvane_message_open_response) == sizeof(morvane_message_close_response));
static_assert(sizeof(morvane_message_open_response) ==
              sizeof(morvane_message_set_feature_response));
static_assert(sizeof(morvane_message_open_response) == sizeof(morvane_message_set_output_response));

// Writes one message's fields, one labelled line each, under a header naming its type and sequence
// number.
void print(Appender &out, const morvane_messages &m) {
    const uint32_t seq = m.common.seq_num;
    switch (m.common.message_id) {
        case MORVANE_MESSAGE_DEVICEENUM_REQUEST:
            out.add("MORVANE_MESSAGE_DEVICEENUM_REQUEST (seq: %u)", seq);
            break;
        case MORVANE_MESSAGE_DEVICEENUM_RESPONSE: {
            const auto &r = m.enum_response;
            out.add("MORVANE_MESSAGE_DEVICEENUM_RESPONSE (seq: %u)\n", seq);
            out.add("\tDevice Count: %u\n", static_cast<unsigned>(r.device_count));
            // Devices are numbered from 1; with a null device list only the count is printed.
            for (int i = 0; r.device_list != nullptr && i < r.device_count; ++i) {
                const morvane_message_device &d = r.device_list[i];
                out.add("\t\tDevice %i\n", i + 1);
                out.add("\t\t        Path Len: %u\n", d.path_len);
                out.add("\t\t            Path: %s\n", path_of(d.path));
                // Ids as at least four uppercase hex digits: 0x2B prints as 002B.
                out.add("\t\t      Product Id: %04X\n", static_cast<unsigned>(d.product_id));
                out.add("\t\t       Vendor Id: %04X\n", static_cast<unsigned>(d.vendor_id));
                out.add("\t\t       Model Len: %u\n", d.model_len);
                // Model and manufacturer are printed up to their stored lengths, so they need no
                // terminator; a null pointer prints empty.
                out.add("\t\t           Model: %.*s\n", static_cast<int>(d.model_len),
                        d.model != nullptr ? reinterpret_cast<const char *>(d.model) : "");
                out.add("\t\tManufacturer Len: %u\n", d.manufacturer_len);
                out.add("\t\t    Manufacturer: %.*s", static_cast<int>(d.manufacturer_len),
                        d.manufacturer != nullptr ? reinterpret_cast<const char *>(d.manufacturer)
                                                  : "");
            }
            break;
        }
        case MORVANE_MESSAGE_OPEN_REQUEST:
        case MORVANE_MESSAGE_CLOSE_REQUEST: {
            const auto &r = m.open_request;
            // One case serves both requests, which share a layout; only the header differs.
            out.add(m.common.message_id == MORVANE_MESSAGE_OPEN_REQUEST
                        ? "MORVANE_MESSAGE_OPEN_REQUEST (seq: %u)\n"
                        : "MORVANE_MESSAGE_CLOSE_REQUEST (seq: %u)\n",
                    seq);
            out.add("\tPath Len: %u\n", r.path_len);
            out.add("\t    Path: %s", path_of(r.path));
            break;
        }
        case MORVANE_MESSAGE_OPEN_RESPONSE:
            status_reply(out, "MORVANE_MESSAGE_OPEN_RESPONSE", m.open_response, false);
            break;
        // Close, set output and set feature replies are all read through open_response, relying on
        // the layouts the size checks above compare.
        case MORVANE_MESSAGE_CLOSE_RESPONSE:
            status_reply(out, "MORVANE_MESSAGE_CLOSE_RESPONSE", m.open_response, false);
            break;
        case MORVANE_MESSAGE_READ_REQUEST:
            out.add("MORVANE_MESSAGE_READ_REQUEST (seq: %u)\n", seq);
            out.add("\t Path Len: %u\n", m.read_request.path_len);
            out.add("\t     Path: %s", path_of(m.read_request.path));
            break;
        case MORVANE_MESSAGE_READ_RESPONSE: {
            const auto &r = m.read_response;
            out.add("MORVANE_MESSAGE_READ_RESPONSE (seq: %u)\n", seq);
            out.add("\t  Path Len: %u\n", r.path_len);
            out.add("\t      Path: %s\n", path_of(r.path));
            out.add("\t   Success: %u\n", static_cast<unsigned>(r.success));
            out.add("\t Report Id: %u\n", static_cast<unsigned>(r.report_id));
            out.add("\tReport Len: %u\n", r.report_len);
            // Report bytes follow on the same line in hex, cut when the buffer fills.
            out.add("\t    Report: ");
            out.bytes(r.report, r.report_len);
            break;
        }
        case MORVANE_MESSAGE_SET_OUTPUT_REQUEST: {
            const auto &r = m.output_request;
            out.add("MORVANE_MESSAGE_SET_OUTPUT_REQUEST (seq: %u)\n", seq);
            out.add("\t  Path Len: %u\n", r.path_len);
            out.add("\t      Path: %s\n", path_of(r.path));
            out.add("\tReport Len: %u\n", r.report_len);
            // Only whether an output report is present is shown, never its bytes.
            out.add("\t    Report: %s", r.report != nullptr ? "REPORT" : "NULL");
            break;
        }
        case MORVANE_MESSAGE_SET_OUTPUT_RESPONSE:
            status_reply(out, "MORVANE_MESSAGE_SET_OUTPUT_RESPONSE", m.open_response, true);
            break;
        case MORVANE_MESSAGE_SET_FEATURE_RESPONSE:
            status_reply(out, "MORVANE_MESSAGE_SET_FEATURE_RESPONSE", m.open_response, true);
            break;
        case MORVANE_MESSAGE_SET_FEATURE_REQUEST: {
            const auto &r = m.set_feature_request;
            out.add("MORVANE_MESSAGE_SET_FEATURE_REQUEST (seq: %u)\n", seq);
            out.add("\t  Path Len: %u\n", r.path_len);
            out.add("\t      Path: %s\n", path_of(r.path));
            out.add("\tReport Len: %u\n", r.report_len);
            out.add("\t    Report: ");
            out.bytes(r.report, r.report_len);
            break;
        }
        case MORVANE_MESSAGE_GET_FEATURE_REQUEST: {
            const auto &r = m.get_feature_request;
            out.add("MORVANE_MESSAGE_GET_FEATURE_REQUEST (seq: %u)\n", seq);
            out.add("\t  Path Len: %u\n", r.path_len);
            out.add("\t      Path: %s\n", path_of(r.path));
            out.add("\tReport Len: %u\n", r.report_len);
            out.add("\t Report Id: %u", static_cast<unsigned>(r.report_id));
            break;
        }
        case MORVANE_MESSAGE_GET_FEATURE_RESPONSE: {
            const auto &r = m.get_feature_response;
            out.add("MORVANE_MESSAGE_GET_FEATURE_RESPONSE (seq: %u)\n", seq);
            out.add("\t  Path Len: %u\n", r.path_len);
            out.add("\t      Path: %s\n", path_of(r.path));
            out.add("\t   Success: %u\n", static_cast<unsigned>(r.success));
            out.add("\tReport Len: %u\n", r.report_len);
            out.add("\t    Report: ");
            out.bytes(r.report, r.report_len);
            break;
        }
        case MORVANE_MESSAGE_DEVICE_ATTACH:
        case MORVANE_MESSAGE_DEVICE_DETACH: {
            const auto &r = m.device_attach;
            // As with open and close requests, attach and detach share one layout and differ only
            // in the header.
            out.add(m.common.message_id == MORVANE_MESSAGE_DEVICE_ATTACH
                        ? "MORVANE_MESSAGE_DEVICE_ATTACH (seq: %u)\n"
                        : "MORVANE_MESSAGE_DEVICE_DETACH (seq: %u)\n",
                    seq);
            out.add("\t  Path Len: %u\n", r.path_len);
            out.add("\t      Path: %s", path_of(r.path));
            break;
        }
        case MORVANE_MESSAGE_PING:
            out.add("MORVANE_MESSAGE_PING (seq: %u)", seq);
            break;
        case MORVANE_MESSAGE_PONG:
            out.add("MORVANE_MESSAGE_PONG (seq: %u)", seq);
            break;
        case MORVANE_MESSAGE_READ_BULK_REQUEST: {
            const auto &r = m.read_bulk_req;
            out.add("MORVANE_MESSAGE_READ_BULK_REQUEST (seq: %u)\n", seq);
            out.add("\t Path Len: %u\n", r.path_len);
            out.add("\t     Path: %s", path_of(r.path));
            out.add("\t Max Rpts: %u", r.maximum_reports);
            break;
        }
        case MORVANE_MESSAGE_READ_BULK_RESPONSE: {
            const auto &r = m.read_bulk_resp;
            out.add("MORVANE_MESSAGE_READ_BULK_RESPONSE (seq: %u)\n", seq);
            out.add("\t    Path Len: %u\n", r.path_len);
            out.add("\t        Path: %s\n", path_of(r.path));
            out.add("\t     Success: %u\n", static_cast<unsigned>(r.success));
            // A successful bulk reply lists each report, numbered from 0, with its id, length and
            // bytes; a failed one shows the error text instead.
            if (r.success != 0) {
                out.add("\t   Rpt Count: %u\n", r.report_count);
                // A null report array prints only the count.
                for (uint32_t i = 0; r.reports != nullptr && i < r.report_count; ++i) {
                    out.add("\t\t    Report %u:\n", i);
                    out.add("\t\t    Report ID: %u\n",
                            static_cast<unsigned>(r.reports[i].report_id));
                    out.add("\t\t   Report Len: %u\n", r.reports[i].report_len);
                    out.add("\t\t       Report: ");
                    out.bytes(r.reports[i].report, r.reports[i].report_len);
                    out.add("\n");
                }
            } else {
                out.add("\t   Error Len: %u\n", r.error_len);
                out.add("\t   Error Msg: %s\n", or_null(r.error_msg));
            }
            break;
        }
        case MORVANE_MESSAGE_VERSION_INFO: {
            const auto &r = m.version;
            out.add("MORVANE_MESSAGE_VERSION_INFO (seq: %u)", seq);
            out.add("\t        Total Len: %u\n", r.total_len);
            out.add("\t    Version Major: %u\n", static_cast<unsigned>(r.version_major));
            out.add("\t    Version Minor: %u\n", static_cast<unsigned>(r.version_minor));
            out.add("\t  Version Release: %u\n", static_cast<unsigned>(r.version_release));
            out.add("\t    Supports Bulk: %u\n", static_cast<unsigned>(r.supports_bulk));
            break;
        }
        default:
            break;
    }
    // Every message ends with a newline, so a type not listed above still gives "\n".
    out.add("\n");
}

}  // namespace

// The buffer must hold MORVANE_REMOTE_PRINT_BUFFER_SIZE bytes, since that is the size the text is
// cut to; a null buffer is left alone and a null message leaves an empty string.
extern "C" void morvane_serial_print_message(const morvane_messages *message, char *buffer) {
    if (buffer == nullptr)
        return;
    Appender out(buffer, MORVANE_REMOTE_PRINT_BUFFER_SIZE);
    if (message != nullptr)
        print(out, *message);
}
