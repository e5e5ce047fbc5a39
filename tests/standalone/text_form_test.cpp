// The text form of messages that the log shows for every reply sent.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "remote/remote_test_support.h"
#include "standalone/server.h"

namespace {

using morvane::remote::testing::heap_bytes;
using morvane::remote::testing::heap_text;
using morvane::remote::testing::make_message;

// Zero-filled buffer of the print size, so the result is whatever the printer wrote up to its
// first NUL (an empty string if it wrote nothing).
std::string print(const morvane_messages &message) {
    std::vector<char> buffer(MORVANE_REMOTE_PRINT_BUFFER_SIZE);
    morvane_serial_print_message(&message, buffer.data());
    return buffer.data();
}

// Each field gets a distinct value (4, 2, 7, 9, 1), so a field printed from another member's value
// would show up. The expected text puts the first field on the header's own line.
TEST(TextForm, VersionInfoShowsEachFieldFromItsOwnMember) {
    auto message = make_message(MORVANE_MESSAGE_VERSION_INFO, 0);
    message->version.total_len = 4;
    message->version.version_major = 2;
    message->version.version_minor = 7;
    message->version.version_release = 9;
    message->version.supports_bulk = 1;
    EXPECT_EQ(print(*message),
              "MORVANE_MESSAGE_VERSION_INFO (seq: 0)\t        Total Len: 4\n"
              "\t    Version Major: 2\n\t    Version Minor: 7\n\t  Version Release: 9\n"
              "\t    Supports Bulk: 1\n\n");
}

// The error pointer and error length are left unset, so a missing error must print as length 0 and
// the word NULL instead of reading through a null pointer.
TEST(TextForm, OpenResponseWithoutErrorShowsNull) {
    auto message = make_message(MORVANE_MESSAGE_OPEN_RESPONSE, 12);
    message->open_response.path = heap_text("1");
    message->open_response.path_len = 1;
    message->open_response.success = 1;
    EXPECT_EQ(print(*message),
              "MORVANE_MESSAGE_OPEN_RESPONSE (seq: 12)\n\t Path Len: 1\n\t     Path: 1\n"
              "\t  Success: 1\n\tError Len: 0\n\t    Error: NULL\n");
}

// Each report byte prints as two uppercase hex digits followed by a space, so the last byte is
// followed by a space before the newline.
TEST(TextForm, BulkResponseListsReportsAsHex) {
    auto message = make_message(MORVANE_MESSAGE_READ_BULK_RESPONSE, 20);
    auto &r = message->read_bulk_resp;
    r.path = heap_text("2");
    r.path_len = 1;
    r.success = 1;
    r.report_count = 1;
    r.reports = static_cast<morvane_message_read_bulk_report *>(
        calloc(1, sizeof(morvane_message_read_bulk_report)));
    r.reports[0] = {1, 3, heap_bytes({0x01, 0xAB, 0x0F})};
    EXPECT_EQ(print(*message),
              "MORVANE_MESSAGE_READ_BULK_RESPONSE (seq: 20)\n\t    Path Len: 1\n"
              "\t        Path: 2\n\t     Success: 1\n\t   Rpt Count: 1\n"
              "\t\t    Report 0:\n\t\t    Report ID: 1\n\t\t   Report Len: 3\n"
              "\t\t       Report: 01 AB 0F \n\n");
}

// At three characters per byte (as in the bulk test), 4096 bytes need over 12000 characters. The
// buffer is padded with 64 extra 'Z' bytes past the print size. The text must be cut to exactly
// one byte short of the size, ending in its NUL, with no padding byte changed.
TEST(TextForm, ALongReportIsCutWithinTheBuffer) {
    auto message = make_message(MORVANE_MESSAGE_GET_FEATURE_RESPONSE, 5);
    auto &r = message->get_feature_response;
    r.path = heap_text("1");
    r.path_len = 1;
    r.success = 1;
    r.report_len = 4096;
    r.report = heap_bytes(std::vector<uint8_t>(4096, 0xEE));
    std::vector<char> buffer(MORVANE_REMOTE_PRINT_BUFFER_SIZE + 64, 'Z');
    morvane_serial_print_message(message.get(), buffer.data());
    EXPECT_EQ(std::strlen(buffer.data()), MORVANE_REMOTE_PRINT_BUFFER_SIZE - 1u);
    for (size_t i = MORVANE_REMOTE_PRINT_BUFFER_SIZE; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], 'Z') << "written past the buffer at " << i;
}

// A table row: the name labels the test instance and its failure output, `build` makes a fresh
// message, and `text` is the exact expected output.
struct TextFormCase {
    const char *name;
    morvane::remote::testing::MessagePtr (*build)();
    const char *text;
};

// Lets gtest show a failing case by its name instead of a byte dump of the struct.
void PrintTo(const TextFormCase &value, std::ostream *out) {
    *out << value.name;
}

// Each length is taken from strlen of the same text, so the printed length always matches the
// printed string. The vendor id is fixed so only the product id differs between entries.
morvane_message_device listed(const char *path, uint16_t product, const char *model,
                              const char *maker) {
    morvane_message_device d{};
    d.path_len = static_cast<uint32_t>(std::strlen(path));
    d.path = heap_text(path);
    d.product_id = product;
    d.vendor_id = 0x1D5F;
    d.model_len = static_cast<uint32_t>(std::strlen(model));
    d.model = reinterpret_cast<uint8_t *>(heap_text(model));
    d.manufacturer_len = static_cast<uint32_t>(std::strlen(maker));
    d.manufacturer = reinterpret_cast<uint8_t *>(heap_text(maker));
    return d;
}

// Product 0x0B3 checks the zero padding to four hex digits: it must print as 00B3, next to 00A2.
morvane::remote::testing::MessagePtr device_list() {
    auto message = make_message(MORVANE_MESSAGE_DEVICEENUM_RESPONSE, 11);
    auto &r = message->enum_response;
    r.device_count = 2;
    r.device_list =
        static_cast<morvane_message_device *>(calloc(2, sizeof(morvane_message_device)));
    r.device_list[0] = listed("1", 0x00A2, "Pad", "Maker");
    r.device_list[1] = listed("2", 0x0B3, "Pad L", "Maker Ltd");
    return message;
}

// Success is 1 exactly when `error` is null. In that case the error fields are not touched, which
// the expected text shows as length 0 and NULL. For "stalled", the error length is 7.
morvane::remote::testing::MessagePtr status_reply(morvane_serial_message_types type, uint32_t seq,
                                                  const char *error) {
    auto message = make_message(type, seq);
    // SET_OUTPUT and SET_FEATURE replies share the layout of the open reply.
    auto &r = message->open_response;
    r.path = heap_text("1");
    r.path_len = 1;
    r.success = error == nullptr ? 1 : 0;
    if (error != nullptr) {
        r.error = heap_text(error);
        r.error_len = static_cast<uint32_t>(std::strlen(error));
    }
    return message;
}

class TextFormTable : public ::testing::TestWithParam<TextFormCase> {};

// Builds the row's message and compares the whole printed text, so a changed label width or tab
// shows as a failure.
TEST_P(TextFormTable, ExactLinesAndSpacing) {
    EXPECT_EQ(print(*GetParam().build()), GetParam().text);
}

// The row's name becomes the instance suffix, for example
// Types/TextFormTable.ExactLinesAndSpacing/SetOutputFailed.
INSTANTIATE_TEST_SUITE_P(
    Types, TextFormTable,
    ::testing::Values(
        TextFormCase{"DeviceListOfTwo", device_list,
                     "MORVANE_MESSAGE_DEVICEENUM_RESPONSE (seq: 11)\n"
                     "\tDevice Count: 2\n"
                     "\t\tDevice 1\n"
                     "\t\t        Path Len: 1\n"
                     "\t\t            Path: 1\n"
                     "\t\t      Product Id: 00A2\n"
                     "\t\t       Vendor Id: 1D5F\n"
                     "\t\t       Model Len: 3\n"
                     "\t\t           Model: Pad\n"
                     "\t\tManufacturer Len: 5\n"
                     "\t\t    Manufacturer: Maker"
                     "\t\tDevice 2\n"
                     "\t\t        Path Len: 1\n"
                     "\t\t            Path: 2\n"
                     "\t\t      Product Id: 00B3\n"
                     "\t\t       Vendor Id: 1D5F\n"
                     "\t\t       Model Len: 5\n"
                     "\t\t           Model: Pad L\n"
                     "\t\tManufacturer Len: 9\n"
                     "\t\t    Manufacturer: Maker Ltd\n"},
        TextFormCase{
            "SetOutputFailed",
            [] { return status_reply(MORVANE_MESSAGE_SET_OUTPUT_RESPONSE, 30, "stalled"); },
            "MORVANE_MESSAGE_SET_OUTPUT_RESPONSE (seq: 30)\n"
            "\t  Path Len: 1\n"
            "\t      Path: 1\n"
            "\t   Success: 0\n"
            "\t Error Len: 7\n"
            "\t     Error: stalled\n"},
        TextFormCase{"SetFeatureWithoutError",
                     [] { return status_reply(MORVANE_MESSAGE_SET_FEATURE_RESPONSE, 31, nullptr); },
                     "MORVANE_MESSAGE_SET_FEATURE_RESPONSE (seq: 31)\n"
                     "\t  Path Len: 1\n"
                     "\t      Path: 1\n"
                     "\t   Success: 1\n"
                     "\t Error Len: 0\n"
                     "\t     Error: NULL\n"},
        TextFormCase{"SetFeatureFailed",
                     [] { return status_reply(MORVANE_MESSAGE_SET_FEATURE_RESPONSE, 32, "busy"); },
                     "MORVANE_MESSAGE_SET_FEATURE_RESPONSE (seq: 32)\n"
                     "\t  Path Len: 1\n"
                     "\t      Path: 1\n"
                     "\t   Success: 0\n"
                     "\t Error Len: 4\n"
                     "\t     Error: busy\n"}),
    [](const auto &info) { return std::string(info.param.name); });

// Type 0 matches no known message, so the printer is expected to write nothing but the newline
// that ends every message.
TEST(TextForm, UnknownTypeIsOnlyTheFinalNewline) {
    morvane_messages message{};
    message.common.message_id = static_cast<morvane_serial_message_types>(0);
    EXPECT_EQ(print(message), "\n");
}

}  // namespace
