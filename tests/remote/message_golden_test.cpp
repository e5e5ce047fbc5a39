// Every message type against its wire bytes, written out by hand from the
// layout: encoding gives the bytes, decoding the bytes gives the message.
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "remote/remote_test_support.h"

namespace morvane::remote::testing {
namespace {

// make builds a fresh message on each call, so encoding and comparing never share one. wire holds
// hex text for hex() to parse.
struct Golden {
    const char *name;
    std::function<MessagePtr()> make;
    const char *wire;
};

// Lets gtest name a parameter by its name instead of printing the struct's bytes.
void PrintTo(const Golden &golden, std::ostream *out) {
    *out << golden.name;
}

// Works for any message struct with path and path_len. strlen counts no terminator, and the wire
// carries the length in four big-endian bytes followed by the text, so "1" becomes 00 00 00 01 31.
template <typename Message>
void set_path(Message &m, const char *path) {
    m.path_len = static_cast<uint32_t>(std::strlen(path));
    m.path = heap_text(path);
}

template <typename Message>
void set_status(Message &m, const char *path, uint8_t success, const char *error) {
    set_path(m, path);
    m.success = success;
    if (error != nullptr) {
        m.error_len = static_cast<uint32_t>(std::strlen(error));
        m.error = heap_text(error);
    }
}

template <typename Message>
void set_report(Message &m, const Bytes &report) {
    m.report_len = static_cast<uint32_t>(report.size());
    m.report = heap_bytes(report);
}

// Writes through open_request whatever the type. The wire bytes in the table show the same
// path-only layout for each type passed here.
MessagePtr path_message(morvane_serial_message_types type, uint32_t seq, const char *path) {
    MessagePtr m = make_message(type, seq);
    set_path(m->open_request, path);
    return m;
}

MessagePtr status_message(morvane_serial_message_types type, uint32_t seq, uint8_t success,
                          const char *error) {
    MessagePtr m = make_message(type, seq);
    set_status(m->open_response, "1", success, error);
    return m;
}

const std::vector<Golden> &goldens() {
    // Built once and shared by ValuesIn and CoversAllTypes. Each wire string starts with a type
    // byte and a little-endian seq (0x01020304 gives 04 03 02 01). The field lengths that follow
    // are big-endian.
    static const std::vector<Golden> table = {
        {"DeviceEnumRequest", [] { return make_message(MORVANE_MESSAGE_DEVICEENUM_REQUEST, 10); },
         "01 0A 00 00 00"},
        {"DeviceEnumResponseEmpty",
         [] { return make_message(MORVANE_MESSAGE_DEVICEENUM_RESPONSE, 10); }, "02 0A 00 00 00 00"},
        {"DeviceEnumResponseTwo",
         [] {
             // The device count goes out as one byte, 02. Each device is then its path, the
             // product id and vendor id as two big-endian bytes each (00 A2, 1D 5F), and the model
             // and manufacturer as length-prefixed bytes.
             MessagePtr m = make_message(MORVANE_MESSAGE_DEVICEENUM_RESPONSE, 11);
             auto &r = m->enum_response;
             r.device_count = 2;
             r.device_list = static_cast<morvane_message_device *>(
                 std::calloc(2, sizeof(morvane_message_device)));
             const char *paths[] = {"1", "2"};
             for (int i = 0; i < 2; ++i) {
                 auto &d = r.device_list[i];
                 set_path(d, paths[i]);
                 d.product_id = static_cast<uint16_t>(0x00A2 + i);
                 d.vendor_id = 0x1D5F;
                 d.model_len = 2;
                 // The model and manufacturer are raw bytes with no terminator, and their lengths
                 // are set by hand to match.
                 d.model = heap_bytes({'M', static_cast<uint8_t>('1' + i)});
                 d.manufacturer_len = 2;
                 d.manufacturer = heap_bytes({'M', 'v'});
             }
             return m;
         },
         "02 0B 00 00 00 02"
         " 00 00 00 01 31 00 A2 1D 5F 00 00 00 02 4D 31 00 00 00 02 4D 76"
         " 00 00 00 01 32 00 A3 1D 5F 00 00 00 02 4D 32 00 00 00 02 4D 76"},
        {"OpenRequest", [] { return path_message(MORVANE_MESSAGE_OPEN_REQUEST, 12, "1"); },
         "03 0C 00 00 00 00 00 00 01 31"},
        {"OpenResponseFailed",
         [] { return status_message(MORVANE_MESSAGE_OPEN_RESPONSE, 12, 0, "no"); },
         "04 0C 00 00 00 00 00 00 01 31 00 00 00 00 02 6E 6F"},
        {"CloseRequest",
         [] { return path_message(MORVANE_MESSAGE_CLOSE_REQUEST, 0x01020304, "12"); },
         "05 04 03 02 01 00 00 00 02 31 32"},
        {"CloseResponse",
         [] { return status_message(MORVANE_MESSAGE_CLOSE_RESPONSE, 13, 1, nullptr); },
         "06 0D 00 00 00 00 00 00 01 31 01 00 00 00 00"},
        {"ReadRequest", [] { return path_message(MORVANE_MESSAGE_READ_REQUEST, 14, "2"); },
         "07 0E 00 00 00 00 00 00 01 32"},
        {"ReadResponse",
         [] {
             MessagePtr m = make_message(MORVANE_MESSAGE_READ_RESPONSE, 14);
             set_path(m->read_response, "2");
             m->read_response.success = 1;
             // The report id goes out as one byte, between success and the report length: 01 01 00
             // 00 00 03 01 02 03.
             m->read_response.report_id = 1;
             set_report(m->read_response, {0x01, 0x02, 0x03});
             return m;
         },
         "08 0E 00 00 00 00 00 00 01 32 01 01 00 00 00 03 01 02 03"},
        {"SetOutputRequest",
         [] {
             MessagePtr m = make_message(MORVANE_MESSAGE_SET_OUTPUT_REQUEST, 15);
             set_path(m->output_request, "1");
             set_report(m->output_request, {0x05, 0xAA});
             return m;
         },
         "09 0F 00 00 00 00 00 00 01 31 00 00 00 02 05 AA"},
        {"SetOutputResponse",
         [] { return status_message(MORVANE_MESSAGE_SET_OUTPUT_RESPONSE, 15, 1, ""); },
         "0A 0F 00 00 00 00 00 00 01 31 01 00 00 00 00"},
        {"SetFeatureRequest",
         [] {
             MessagePtr m = make_message(MORVANE_MESSAGE_SET_FEATURE_REQUEST, 16);
             set_path(m->set_feature_request, "1");
             set_report(m->set_feature_request, {0x16, 0x01, 0x02});
             return m;
         },
         "0B 10 00 00 00 00 00 00 01 31 00 00 00 03 16 01 02"},
        {"SetFeatureResponseFailed",
         [] { return status_message(MORVANE_MESSAGE_SET_FEATURE_RESPONSE, 16, 0, "bad"); },
         "0C 10 00 00 00 00 00 00 01 31 00 00 00 00 03 62 61 64"},
        {"GetFeatureRequest",
         [] {
             MessagePtr m = make_message(MORVANE_MESSAGE_GET_FEATURE_REQUEST, 17);
             set_path(m->get_feature_request, "1");
             m->get_feature_request.report_id = 0x1F;
             // The one-byte report id 1F is followed by a length of 8, with no report bytes after
             // it.
             m->get_feature_request.report_len = 8;
             return m;
         },
         "0D 11 00 00 00 00 00 00 01 31 1F 00 00 00 08"},
        {"GetFeatureResponse",
         [] {
             MessagePtr m = make_message(MORVANE_MESSAGE_GET_FEATURE_RESPONSE, 17);
             set_path(m->get_feature_response, "1");
             m->get_feature_response.success = 1;
             // Unlike ReadResponse, no report-id byte follows success here. The 1F is the first
             // report byte.
             set_report(m->get_feature_response, {0x1F, 0x00, 0x01});
             return m;
         },
         "0E 11 00 00 00 00 00 00 01 31 01 00 00 00 03 1F 00 01"},
        {"DeviceAttach",
         [] { return path_message(MORVANE_MESSAGE_DEVICE_ATTACH, 0, "/dev/hidraw3"); },
         "0F 00 00 00 00 00 00 00 0C 2F 64 65 76 2F 68 69 64 72 61 77 33"},
        {"DeviceDetach",
         [] { return path_message(MORVANE_MESSAGE_DEVICE_DETACH, 0, "/dev/hidraw3"); },
         "10 00 00 00 00 00 00 00 0C 2F 64 65 76 2F 68 69 64 72 61 77 33"},
        {"Ping", [] { return make_message(MORVANE_MESSAGE_PING, 1); }, "11 01 00 00 00"},
        {"Pong", [] { return make_message(MORVANE_MESSAGE_PONG, 0x12345678); }, "12 78 56 34 12"},
        {"ReadBulkRequest",
         [] {
             MessagePtr m = make_message(MORVANE_MESSAGE_READ_BULK_REQUEST, 10);
             set_path(m->read_bulk_req, "1");
             // maximum_reports goes out as four big-endian bytes, so 20 becomes 00 00 00 14.
             m->read_bulk_req.maximum_reports = 20;
             return m;
         },
         "13 0A 00 00 00 00 00 00 01 31 00 00 00 14"},
        {"ReadBulkResponse",
         [] {
             MessagePtr m = make_message(MORVANE_MESSAGE_READ_BULK_RESPONSE, 18);
             auto &r = m->read_bulk_resp;
             set_path(r, "1");
             r.success = 1;
             // The report count takes four bytes, 00 00 00 02, unlike the one-byte device count of
             // DeviceEnumResponse.
             r.report_count = 2;
             r.reports = static_cast<morvane_message_read_bulk_report *>(
                 std::calloc(2, sizeof(morvane_message_read_bulk_report)));
             // Each bulk report goes out as its first field in one byte, then a four-byte length,
             // then its bytes: 01 00 00 00 03 01 80 10.
             r.reports[0] = {1, 3, heap_bytes({0x01, 0x80, 0x10})};
             r.reports[1] = {2, 1, heap_bytes({0x02})};
             return m;
         },
         "14 12 00 00 00 00 00 00 01 31 01 00 00 00 02"
         " 01 00 00 00 03 01 80 10 02 00 00 00 01 02"},
        {"ReadBulkResponseFailed",
         [] {
             MessagePtr m = make_message(MORVANE_MESSAGE_READ_BULK_RESPONSE, 19);
             auto &r = m->read_bulk_resp;
             set_path(r, "1");
             // With success left at 0, the error text follows directly after the success byte, and
             // no report count is written.
             r.error_len = 4;
             r.error_msg = heap_text("gone");
             return m;
         },
         "14 13 00 00 00 00 00 00 01 31 00 00 00 00 04 67 6F 6E 65"},
        {"VersionInfo",
         [] {
             MessagePtr m = make_message(MORVANE_MESSAGE_VERSION_INFO, 0);
             // The aggregate also sets the common header, so its type is given again to match the
             // one make_message set.
             m->version = {{MORVANE_MESSAGE_VERSION_INFO, 0}, 4, 2, 0, 0, 1};
             return m;
         },
         "15 00 00 00 00 00 00 00 04 02 00 00 01"},
    };
    return table;
}

// The write hook is a plain function pointer, so the bytes it captures collect in this global,
// which each test clears first.
Bytes written;
morvane_error_code capture_write(const uint8_t *bytes, uint32_t length) {
    written.insert(written.end(), bytes, bytes + length);
    return MORVANE_CODE_SUCCESS;
}

class GoldenTest : public ::testing::TestWithParam<Golden> {};

TEST_P(GoldenTest, EncodesToItsBytes) {
    DispatchPtr dispatch = make_dispatch();
    dispatch->write_func = capture_write;
    written.clear();
    MessagePtr message = GetParam().make();
    ASSERT_EQ(morvane_serial_send_message(dispatch.get(), message.get()), MORVANE_CODE_SUCCESS);
    const Bytes expected = hex(GetParam().wire);
    // Both sides are compared as hex text, so a failure shows the bytes readably.
    EXPECT_EQ(to_hex(written.data(), written.size()), to_hex(expected.data(), expected.size()));
}

TEST_P(GoldenTest, DecodesToItsMessage) {
    DispatchPtr dispatch = make_dispatch();
    const Bytes wire = hex(GetParam().wire);
    // A trailing PING shows the decoder took exactly the message's bytes.
    const Bytes ping = hex("11 01 00 00 00");
    ASSERT_EQ(morvane_message_write_to_dispatch(dispatch.get(), wire.data(), wire.size()),
              MORVANE_CODE_SUCCESS);
    ASSERT_EQ(morvane_message_write_to_dispatch(dispatch.get(), ping.data(), ping.size()),
              MORVANE_CODE_SUCCESS);
    morvane_messages *decoded = nullptr;
    ASSERT_EQ(morvane_serial_get_message(dispatch.get(), &decoded), MORVANE_CODE_SUCCESS);
    // The decoded message is owned here, and the comparison goes through describe() texts.
    MessagePtr owned(decoded);
    EXPECT_EQ(describe(*decoded), describe(*GetParam().make()));

    morvane_messages *next = nullptr;
    ASSERT_EQ(morvane_serial_get_message(dispatch.get(), &next), MORVANE_CODE_SUCCESS);
    MessagePtr owned_next(next);
    EXPECT_EQ(describe(*next), "type 17 seq 1");
    // Both messages have been taken, and nothing is left in the ring.
    EXPECT_EQ(dispatch->input_buffer_data_len, 0u);
}

INSTANTIATE_TEST_SUITE_P(AllTypes, GoldenTest, ::testing::ValuesIn(goldens()),
                         [](const auto &info) { return std::string(info.param.name); });

// Every type appears in the table.
TEST(GoldenTable, CoversAllTypes) {
    // The first byte of each wire string is the type. Sizing the vector to 22 lets types 1 to 21
    // index it directly.
    std::vector<bool> seen(22, false);
    for (const Golden &golden : goldens()) seen[hex(golden.wire)[0]] = true;
    for (int type = 1; type <= 21; ++type) EXPECT_TRUE(seen[type]) << type;
}

// Split into two chunks at every byte boundary, with the read thread waiting
// in between, each message still decodes as a whole.
TEST(GoldenSplit, EverySplitDecodesTheSame) {
    DispatchPtr dispatch = make_dispatch();
    // No requests are pending, so every message the read thread decodes goes to the unhandled
    // handler.
    dispatch->unhandled_func = Collected::take;
    morvane_message_create_dispatch_read_thread(dispatch.get());
    std::vector<std::string> expected;
    for (const Golden &golden : goldens()) {
        const Bytes wire = hex(golden.wire);
        const std::string text = describe(*golden.make());
        // A message of n bytes is written in two pieces for every split from 1 to n - 1, and each
        // split adds one expected text.
        for (size_t split = 1; split < wire.size(); ++split) {
            ASSERT_EQ(morvane_message_write_to_dispatch(dispatch.get(), wire.data(), split),
                      MORVANE_CODE_SUCCESS);
            ASSERT_EQ(morvane_message_write_to_dispatch(dispatch.get(), wire.data() + split,
                                                        wire.size() - split),
                      MORVANE_CODE_SUCCESS);
            expected.push_back(text);
            // One message at a time, so the next split finds the decoder
            // waiting at a message boundary.
            Collected::wait_for(expected.size());
        }
    }
    // The collected texts must match every split of every type, in order.
    EXPECT_EQ(Collected::texts(), expected);
}

}  // namespace
}  // namespace morvane::remote::testing
