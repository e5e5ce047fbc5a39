// The text form of messages that the log shows for every reply sent.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "remote/remote_test_support.h"
#include "standalone/server.h"

namespace {

using morvane::remote::testing::heap_bytes;
using morvane::remote::testing::heap_text;
using morvane::remote::testing::make_message;

std::string print(const morvane_messages &message) {
    std::vector<char> buffer(MORVANE_REMOTE_PRINT_BUFFER_SIZE);
    morvane_serial_print_message(&message, buffer.data());
    return buffer.data();
}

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

TEST(TextForm, OpenResponseWithoutErrorShowsNull) {
    auto message = make_message(MORVANE_MESSAGE_OPEN_RESPONSE, 12);
    message->open_response.path = heap_text("1");
    message->open_response.path_len = 1;
    message->open_response.success = 1;
    EXPECT_EQ(print(*message),
              "MORVANE_MESSAGE_OPEN_RESPONSE (seq: 12)\n\t Path Len: 1\n\t     Path: 1\n"
              "\t  Success: 1\n\tError Len: 0\n\t    Error: NULL\n");
}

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

TEST(TextForm, UnknownTypeIsOnlyTheFinalNewline) {
    morvane_messages message{};
    message.common.message_id = static_cast<morvane_serial_message_types>(0);
    EXPECT_EQ(print(message), "\n");
}

}  // namespace
