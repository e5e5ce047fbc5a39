// Decoding rules at the edges: which empty fields are absent, and streams
// that no valid message can start (unknown types, lengths and counts beyond
// one message's budget) failing cleanly without waiting or allocating.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "remote/remote_test_support.h"

namespace morvane::remote::testing {
namespace {

// One decoding row: `wire` is the message as spaced hex bytes and `decoded` is the text describe()
// must give for it. A length followed by `null` means the pointer stayed null, and a length
// followed by `[]` means an empty buffer was allocated.
struct Case {
    const char *name;
    const char *wire;
    const char *decoded;
};

// Decodes one message from `wire` alone; the ring is marked closing first,
// so a decoder that wanted more bytes would fail instead of waiting.
std::string decode_alone(const Bytes &wire, morvane_serial_dispatch *dispatch) {
    // The whole message is queued before any decode, so the decoder sees every byte at once; a
    // failed write makes the row fail here rather than in the comparison.
    EXPECT_EQ(morvane_message_write_to_dispatch(dispatch, wire.data(), wire.size()),
              MORVANE_CODE_SUCCESS);
    dispatch->read_thread_closing = 1;
    morvane_messages *message = nullptr;
    // On failure the out pointer must still be null, so no message is left for the caller to free.
    if (morvane_serial_get_message(dispatch, &message) != MORVANE_CODE_SUCCESS) {
        EXPECT_EQ(message, nullptr);
        return "failed";
    }
    // Owning the message here frees it when the function returns, after describe() has read it.
    MessagePtr owned(message);
    return describe(*message);
}

// gtest prints a parameter through this overload in failure output and test names, so only the
// row's name appears instead of raw struct bytes.
void PrintTo(const Case &c, std::ostream *out) {
    *out << c.name;
}

class EmptyFieldTest : public ::testing::TestWithParam<Case> {};

TEST_P(EmptyFieldTest, DecodesAsListed) {
    DispatchPtr dispatch = make_dispatch();
    EXPECT_EQ(decode_alone(hex(GetParam().wire), dispatch.get()), GetParam().decoded);
    // A zero byte count left in the input buffer shows the decoder consumed the message exactly,
    // including trailing body bytes such as AA BB in VersionBodySixBytes.
    EXPECT_EQ(dispatch->input_buffer_data_len, 0u);
}

// Byte layout traced from the rows: one type byte, then a four-byte sequence number read low byte
// first (0A 00 00 00 is seq 10), then fields whose four-byte lengths are read high byte first.
// Bulk responses carry a report count after success 1 but an error field after success 0. A 3-byte
// version body gives 2.1.7, and a 6-byte one takes its fourth byte as the bulk flag and skips the
// rest.
INSTANTIATE_TEST_SUITE_P(
    Table, EmptyFieldTest,
    ::testing::Values(
        Case{"OpenRequestPathAbsent", "03 0A 00 00 00 00 00 00 00", "type 3 seq 10 path 0null"},
        Case{"CloseRequestPathAbsent", "05 0A 00 00 00 00 00 00 00", "type 5 seq 10 path 0null"},
        Case{"ReadRequestPathEmpty", "07 0A 00 00 00 00 00 00 00", "type 7 seq 10 path 0[]"},
        Case{"AttachPathEmpty", "0F 00 00 00 00 00 00 00 00", "type 15 seq 0 path 0[]"},
        Case{"DetachPathEmpty", "10 00 00 00 00 00 00 00 00", "type 16 seq 0 path 0[]"},
        Case{"OpenResponseErrorAbsent", "04 0A 00 00 00 00 00 00 00 00 00 00 00 00",
             "type 4 seq 10 path 0[] success 0 error 0null"},
        Case{"CloseResponseErrorAbsent", "06 0A 00 00 00 00 00 00 00 00 00 00 00 00",
             "type 6 seq 10 path 0[] success 0 error 0null"},
        Case{"SetOutputResponseErrorEmpty", "0A 0A 00 00 00 00 00 00 00 00 00 00 00 00",
             "type 10 seq 10 path 0[] success 0 error 0[]"},
        Case{"SetFeatureResponseErrorEmpty", "0C 0A 00 00 00 00 00 00 00 00 00 00 00 00",
             "type 12 seq 10 path 0[] success 0 error 0[]"},
        Case{"ReadResponseReportAbsent", "08 0A 00 00 00 00 00 00 00 00 00 00 00 00 00",
             "type 8 seq 10 path 0[] success 0 id 0 report 0null"},
        Case{"GetFeatureResponseReportEmpty", "0E 0A 00 00 00 00 00 00 00 01 00 00 00 00",
             "type 14 seq 10 path 0[] success 1 report 0[]"},
        Case{"BulkSuccessNoReports", "14 0A 00 00 00 00 00 00 00 01 00 00 00 00",
             "type 20 seq 10 path 0[] success 1 error 0null reports 0 null"},
        Case{"BulkEmptyReport", "14 0A 00 00 00 00 00 00 00 01 00 00 00 01 07 00 00 00 00",
             "type 20 seq 10 path 0[] success 1 error 0null reports 1 {id 7 0[]}"},
        Case{"BulkFailureHasNoCount", "14 0A 00 00 00 00 00 00 00 00 00 00 00 00",
             "type 20 seq 10 path 0[] success 0 error 0[] reports 0 null"},
        Case{"VersionBodyEmpty", "15 00 00 00 00 00 00 00 00",
             "type 21 seq 0 total 0 version 0.0.0 bulk 0"},
        Case{"VersionBodyThreeBytes", "15 00 00 00 00 00 00 00 03 02 01 07",
             "type 21 seq 0 total 3 version 2.1.7 bulk 0"},
        Case{"VersionBodySixBytes", "15 00 00 00 00 00 00 00 06 02 00 00 01 AA BB",
             "type 21 seq 0 total 6 version 2.0.0 bulk 1"}),
    [](const auto &info) { return std::string(info.param.name); });

// One stream that no message can start: the bytes up to and including the offending type, length
// or count, then `filler` bytes of 0x41, and the text the single warning must contain.
struct Hostile {
    const char *name;
    const char *wire;  // header and the fields up to the hostile one
    size_t filler;     // bytes that follow, as a peer could send them
    const char *log;
};

void PrintTo(const Hostile &h, std::ostream *out) {
    *out << h.name;
}

class HostileStreamTest : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileStreamTest, FailsCleanly) {
    LogCapture log(MORVANE_DEBUG_LEVEL_WARNING);
    DispatchPtr dispatch = make_dispatch();
    Bytes wire = hex(GetParam().wire);
    // The prefix size is kept so that, after resize grows the vector, the last check can tell
    // prefix bytes from filler.
    const size_t header_and_fields = wire.size();
    // Filler gives a decoder that trusted the hostile length real bytes to start reading.
    wire.resize(wire.size() + GetParam().filler, 0x41);
    EXPECT_EQ(decode_alone(wire, dispatch.get()), "failed");
    // count_at matches the level exactly, so the rejection must be logged once at warning level,
    // not at another level and not twice.
    EXPECT_EQ(log.count_at(MORVANE_DEBUG_LEVEL_WARNING, GetParam().log), 1u);
    // The decoder stopped at the hostile field: nothing behind it was taken.
    EXPECT_EQ(dispatch->input_buffer_data_len, wire.size() - header_and_fields);
}

// Lengths are read high byte first, so 00 00 10 01 is 4097, 00 00 C8 01 is 51201 and 13 88 is
// 5000. In ReportCountJustOver the count 00 00 03 31 is 817. At the five bytes an empty report
// takes in BulkEmptyReport, 817 reports after the 15 bytes before them need 4100 bytes, while 816
// would need 4095.
INSTANTIATE_TEST_SUITE_P(
    Table, HostileStreamTest,
    ::testing::Values(
        Hostile{"UnknownType0", "00 0A 00 00 00", 20, "Unknown message type 0"},
        Hostile{"UnknownType22", "16 0A 00 00 00", 20, "Unknown message type 22"},
        // 4097 bytes do follow: only the budget stops this one.
        Hostile{"Path4097", "03 0A 00 00 00 00 00 10 01", 4097, "exceeds 4096 bytes"},
        Hostile{"Path51201", "03 0A 00 00 00 00 00 C8 01", 100, "exceeds 4096 bytes"},
        Hostile{"PathMaximum", "0F 0A 00 00 00 FF FF FF FF", 100, "exceeds 4096 bytes"},
        Hostile{"ErrorMaximum", "04 0A 00 00 00 00 00 00 01 31 00 FF FF FF FF", 100,
                "exceeds 4096 bytes"},
        Hostile{"ReportMaximum", "0B 0A 00 00 00 00 00 00 01 31 FF FF FF FF", 100,
                "exceeds 4096 bytes"},
        Hostile{"ModelMaximum", "02 0A 00 00 00 01 00 00 00 01 31 00 01 00 02 FF FF FF FF", 100,
                "exceeds 4096 bytes"},
        Hostile{"ReportCountMaximum", "14 0A 00 00 00 00 00 00 01 31 01 FF FF FF FF", 100,
                "exceeds 4096 bytes"},
        Hostile{"ReportCountJustOver", "14 0A 00 00 00 00 00 00 01 31 01 00 00 03 31", 100,
                "exceeds 4096 bytes"},
        Hostile{"Version5000", "15 00 00 00 00 00 00 13 88", 5000, "exceeds 4096 bytes"}),
    [](const auto &info) { return std::string(info.param.name); });

// The budget counts the whole message: a second field may not take it past
// 4096 bytes even when each field alone would fit.
TEST(MessageBudget, CountsEveryField) {
    // Worked sizes: 9 header and path-length bytes, a 2048-byte path, four report-length bytes and
    // the report give 9 + 2048 + 4 + 2035 = 4096 on the first pass and 4097 on the second. Neither
    // field alone comes near 4096.
    for (uint32_t report_len : {2035u, 2036u}) {
        // A fresh log capture and dispatch for each pass keep the first pass's warnings and
        // leftover bytes out of the second.
        LogCapture log(MORVANE_DEBUG_LEVEL_WARNING);
        DispatchPtr dispatch = make_dispatch();
        Bytes wire = hex("0B 0A 00 00 00 00 00 08 00");
        wire.resize(wire.size() + 2048, '1');
        // The report length is written high byte first; its top two bytes are zero because both
        // values stay below 65536.
        wire.insert(wire.end(), {0x00, 0x00, static_cast<uint8_t>(report_len >> 8),
                                 static_cast<uint8_t>(report_len)});
        wire.resize(wire.size() + report_len, 0x16);
        const std::string decoded = decode_alone(wire, dispatch.get());
        if (report_len == 2035) {
            // Checking the size pins the boundary, so the passing case is the largest legal
            // message and not one well inside the budget.
            EXPECT_EQ(wire.size(), 4096u);
            EXPECT_NE(decoded, "failed");
        } else {
            EXPECT_EQ(decoded, "failed");
            EXPECT_EQ(log.count("exceeds 4096 bytes"), 1u);
        }
    }
}

}  // namespace
}  // namespace morvane::remote::testing

// Declared with C linkage so the call binds to an unmangled symbol; the test only needs it to link
// and return 1.
extern "C" int morvane_serial_header_compiles_as_c(void);
namespace {
TEST(SerialHeader, CompilesAsPlainC) {
    EXPECT_EQ(morvane_serial_header_compiles_as_c(), 1);
}
}  // namespace

namespace morvane::remote::testing {
namespace {

// The encoder's write hook takes only bytes and a length, with no context argument. The captured
// bytes and the forced result therefore live in file-scope globals shared by every test in this
// file.
Bytes sent;
morvane_error_code write_result = MORVANE_CODE_SUCCESS;
// Replaces rather than appends, so `sent` holds only the most recent write; the 4096-byte check
// therefore also expects the whole message in one call.
morvane_error_code capture(const uint8_t *bytes, uint32_t length) {
    sent.assign(bytes, bytes + length);
    return write_result;
}

// `make` builds a message the encoder must refuse; a captureless lambda converts to this function
// pointer.
struct Refusal {
    const char *name;
    MessagePtr (*make)();
    const char *log;
};

void PrintTo(const Refusal &r, std::ostream *out) {
    *out << r.name;
}

class EncoderRefusal : public ::testing::TestWithParam<Refusal> {};

// Nothing is written and the reason is logged.
TEST_P(EncoderRefusal, SendsNothing) {
    LogCapture log(MORVANE_DEBUG_LEVEL_WARNING);
    DispatchPtr dispatch = make_dispatch();
    dispatch->write_func = capture;
    // Cleared because `sent` keeps whatever an earlier test wrote, which would make the emptiness
    // check fail for a reason unrelated to this row.
    sent.clear();
    MessagePtr message = GetParam().make();
    EXPECT_EQ(morvane_serial_send_message(dispatch.get(), message.get()), MORVANE_CODE_ERROR);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(log.count(GetParam().log), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EncoderRefusal,
    ::testing::Values(
        Refusal{"UnknownType0",
                [] { return make_message(static_cast<morvane_serial_message_types>(0), 1); },
                "Unknown message type 0"},
        Refusal{"UnknownType22",
                [] { return make_message(static_cast<morvane_serial_message_types>(22), 1); },
                "Unknown message type 22"},
        Refusal{"PathWithoutData",
                [] {
                    // make_message zero-fills the message, so setting only path_len leaves a
                    // nonzero length paired with a null path.
                    MessagePtr m = make_message(MORVANE_MESSAGE_OPEN_REQUEST, 10);
                    m->open_request.path_len = 3;
                    return m;
                },
                "a field has a length but no data"},
        Refusal{"DevicesWithoutList",
                [] {
                    MessagePtr m = make_message(MORVANE_MESSAGE_DEVICEENUM_RESPONSE, 10);
                    m->enum_response.device_count = 2;
                    return m;
                },
                "a field has a length but no data"},
        Refusal{"ReportsWithoutArray",
                [] {
                    // success is set because, as the decoder rows show, a report count travels
                    // only after success 1.
                    MessagePtr m = make_message(MORVANE_MESSAGE_READ_BULK_RESPONSE, 10);
                    m->read_bulk_resp.success = 1;
                    m->read_bulk_resp.report_count = 1;
                    return m;
                },
                "a field has a length but no data"},
        Refusal{"OneByteTooLong",
                [] {
                    // 5 + 4 + 1 + 4 + 4083 = 4097 bytes.
                    MessagePtr m = make_message(MORVANE_MESSAGE_SET_FEATURE_REQUEST, 10);
                    m->set_feature_request.path_len = 1;
                    m->set_feature_request.path = heap_text("1");
                    m->set_feature_request.report_len = 4083;
                    m->set_feature_request.report = heap_bytes(Bytes(4083, 0x16));
                    return m;
                },
                "longer than 4096 bytes"}),
    [](const auto &info) { return std::string(info.param.name); });

// Same layout as OneByteTooLong with one report byte fewer: 5 + 4 + 1 + 4 + 4082 = 4096, the
// largest message the encoder accepts.
TEST(Encoder, ExactlyFullMessageIsSent) {
    DispatchPtr dispatch = make_dispatch();
    dispatch->write_func = capture;
    MessagePtr m = make_message(MORVANE_MESSAGE_SET_FEATURE_REQUEST, 10);
    m->set_feature_request.path_len = 1;
    m->set_feature_request.path = heap_text("1");
    m->set_feature_request.report_len = 4082;
    m->set_feature_request.report = heap_bytes(Bytes(4082, 0x16));
    EXPECT_EQ(morvane_serial_send_message(dispatch.get(), m.get()), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(sent.size(), 4096u);
}

TEST(Encoder, VersionAlwaysCarriesFourBodyBytes) {
    DispatchPtr dispatch = make_dispatch();
    dispatch->write_func = capture;
    MessagePtr m = make_message(MORVANE_MESSAGE_VERSION_INFO, 0);
    // total_len 9 and the unset minor and release fields do not change the length sent. The
    // expected bytes show length 00 00 00 04, followed by 02, 00, 00 and the bulk flag 01.
    m->version.total_len = 9;
    m->version.version_major = 2;
    m->version.supports_bulk = 1;
    ASSERT_EQ(morvane_serial_send_message(dispatch.get(), m.get()), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(to_hex(sent.data(), sent.size()), "15 00 00 00 00 00 00 00 04 02 00 00 01");
}

TEST(Encoder, TransportOutcome) {
    DispatchPtr dispatch = make_dispatch();
    MessagePtr ping = make_message(MORVANE_MESSAGE_PING, 1);
    // Without a channel nothing is sent, and that is no failure.
    EXPECT_EQ(morvane_serial_send_message(dispatch.get(), ping.get()), MORVANE_CODE_SUCCESS);
    dispatch->write_func = capture;
    // Forcing capture to fail checks that the transport's error comes back from send.
    write_result = MORVANE_CODE_ERROR;
    EXPECT_EQ(morvane_serial_send_message(dispatch.get(), ping.get()), MORVANE_CODE_ERROR);
    // Restored because write_result is a global, and later tests' capture calls would still return
    // it.
    write_result = MORVANE_CODE_SUCCESS;
}

}  // namespace
}  // namespace morvane::remote::testing
