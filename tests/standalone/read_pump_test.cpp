// The input queue and the read pump in process: which entries answer which
// pending read, and the replies built from them.
#include <gtest/gtest.h>

#include <ostream>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "standalone/server_harness.h"

namespace morvane::standalone::testing {
namespace {

constexpr const char *kPadA = "/dev/hidraw0";  // alias "1"
constexpr const char *kPadB = "/dev/hidraw1";  // alias "2"

// An entry with an empty error is queued as a report; an entry with error text is queued as a
// failed read.
struct Entry {
    const char *path;
    Bytes report;       // a report entry
    std::string error;  // else a failed read with this text
};

struct Read {
    uint32_t seq;
    const char *path;
    bool bulk;
    // This is the bulk read's maximum number of reports. A single read ignores it and keeps the
    // default of 0.
    uint32_t maximum = 0;
};

struct Reply {
    uint32_t seq;
    bool bulk;
    bool success;
    std::vector<Bytes> reports;  // success
    std::string error;           // failure
};

// A scenario queues its entries first and then registers its reads. It then expects the replies,
// the seqs left pending and the number of entries left queued.
struct Scenario {
    const char *name;
    std::vector<Entry> entries;
    std::vector<Read> reads;
    std::vector<Reply> replies;  // in the order they are sent
    // These are the seqs of the reads still pending afterwards, in list order.
    std::vector<uint32_t> still_pending;
    size_t still_queued;
};

void PrintTo(const Scenario &value, std::ostream *out) {
    *out << value.name;
}

// Each report is six bytes, with report ID 1 and the tag in the second byte.
Entry report(const char *path, uint8_t tag) {
    return {path, {1, tag, 0x10, 0x20, 0x30, 0x40}, ""};
}
Bytes bytes_of(uint8_t tag) {
    return {1, tag, 0x10, 0x20, 0x30, 0x40};
}
Entry failure(const char *path, const char *text) {
    return {path, {}, text};
}

// The entry is built in calloc'd memory, so every field not set stays zero. A failure entry
// therefore keeps is_report at 0, len at 0 and data null.
void queue(const Entry &entry) {
    auto *e = static_cast<morvane_remote_queue_entry *>(
        std::calloc(1, sizeof(morvane_remote_queue_entry)));
    e->path = copy_text(entry.path);
    if (entry.error.empty()) {
        e->is_report = 1;
        e->len = static_cast<uint32_t>(entry.report.size());
        e->data = static_cast<uint8_t *>(std::malloc(entry.report.size()));
        std::memcpy(e->data, entry.report.data(), entry.report.size());
    } else {
        e->error = copy_text(entry.error.c_str());
    }
    morvane_add_message_to_queue(e);
}

// This appends a read handle straight to the server's pending list, in the shape a read request
// would leave there.
void add_pending(const Read &read) {
    morvane_remote_server *s = morvane_remote_state();
    auto *r = static_cast<morvane_remote_read_handle *>(
        std::calloc(1, sizeof(morvane_remote_read_handle)));
    r->seq = read.seq;
    r->path = copy_text(read.path);
    r->bulk = read.bulk ? 1 : 0;
    r->max_reports = read.maximum;
    morvane_list_add(s->readHandleMessages, r);
}

std::vector<uint32_t> pending_seqs() {
    std::vector<uint32_t> seqs;
    for (auto *item = morvane_remote_state()->readHandleMessages->first; item; item = item->next)
        seqs.push_back(static_cast<morvane_remote_read_handle *>(item->ptr)->seq);
    return seqs;
}

// The loop runs pump_pass until it reports that a pass did nothing. It stops after 20 passes so
// that a pump which never goes quiet cannot hang the test.
void pump_until_quiet() {
    for (int pass = 0; pass < 20 && pump_pass(); ++pass) {
    }
}

void expect_reply(const morvane_messages &sent, const Reply &want) {
    SCOPED_TRACE("reply seq " + std::to_string(want.seq));
    EXPECT_EQ(sent.common.seq_num, want.seq);
    if (want.bulk) {
        ASSERT_EQ(sent.common.message_id, MORVANE_MESSAGE_READ_BULK_RESPONSE);
        const auto &r = sent.read_bulk_resp;
        // Every scenario reads kPadA, whose alias is "1".
        EXPECT_STREQ(r.path, "1");
        EXPECT_EQ(r.success, want.success ? 1 : 0);
        if (want.success)
            EXPECT_EQ(bulk_reports(sent), want.reports);
        else
            EXPECT_EQ(text_of(reinterpret_cast<uint8_t *>(r.error_msg), r.error_len), want.error);
        return;
    }
    ASSERT_EQ(sent.common.message_id, MORVANE_MESSAGE_READ_RESPONSE);
    const auto &r = sent.read_response;
    EXPECT_STREQ(r.path, "1");
    EXPECT_EQ(r.success, want.success ? 1 : 0);
    if (want.success) {
        ASSERT_EQ(want.reports.size(), 1u);
        // A single reply carries the report's first byte as its report ID.
        EXPECT_EQ(r.report_id, want.reports[0][0]);
        EXPECT_EQ(Bytes(r.report, r.report + r.report_len), want.reports[0]);
    } else {
        // A failure carries report ID 0 and puts its error text in the report field.
        EXPECT_EQ(r.report_id, 0);
        EXPECT_EQ(text_of(r.report, r.report_len), want.error);
    }
}

class ReadPumpTest : public ::testing::TestWithParam<Scenario> {
  protected:
    // Asking for the aliases of kPadA and then kPadB gives them "1" and "2". The returned strings
    // are only freed.
    void SetUp() override {
        install_capture();
        free(morvane_get_device_alias(kPadA));
        free(morvane_get_device_alias(kPadB));
    }
};

TEST_P(ReadPumpTest, AnswersReadsFromTheQueue) {
    const Scenario &scenario = GetParam();
    for (const Entry &entry : scenario.entries) queue(entry);
    for (const Read &read : scenario.reads) add_pending(read);
    pump_until_quiet();

    std::vector<MessagePtr> sent = take_sent();
    ASSERT_EQ(sent.size(), scenario.replies.size());
    for (size_t i = 0; i < sent.size(); ++i) expect_reply(*sent[i], scenario.replies[i]);
    EXPECT_EQ(pending_seqs(), scenario.still_pending);
    EXPECT_EQ(queued(), scenario.still_queued);
}

const char *const kError = "Problem reading from the device (5): Input/output error";

// In the first case, the bulk read takes tags 1, 2 and 4 in queue order and leaves tag 3 of kPadB
// queued. In the second, read 10 gets tags 1 and 2 and its walk stops at the failure, read 11 gets
// the failure, and read 12 stays pending. A maximum of 0 answers nothing, and a maximum of 2
// splits three reports into two replies.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, ReadPumpTest,
    ::testing::Values(
        Scenario{"BulkTakesOnlyItsPadInQueueOrder",
                 {report(kPadA, 1), report(kPadA, 2), report(kPadB, 3), report(kPadA, 4)},
                 {{10, kPadA, true, 20}},
                 {{10, true, true, {bytes_of(1), bytes_of(2), bytes_of(4)}, ""}},
                 {},
                 1},
        Scenario{"FailedReadBehindReportsAnswersTheNextRead",
                 {report(kPadA, 1), report(kPadA, 2), failure(kPadA, kError)},
                 {{10, kPadA, true, 20}, {11, kPadA, true, 20}, {12, kPadA, true, 20}},
                 {{10, true, true, {bytes_of(1), bytes_of(2)}, ""}, {11, true, false, {}, kError}},
                 {12},
                 0},
        // A bulk read's walk ends at a failed read: the failure answers the
        // next read alone, and the reports behind it wait for the one after.
        Scenario{"FailedReadBetweenReportsEndsTheBulkWalk",
                 {report(kPadA, 1), failure(kPadA, kError), report(kPadA, 2)},
                 {{10, kPadA, true, 20}, {11, kPadA, true, 20}, {12, kPadA, true, 20}},
                 {{10, true, true, {bytes_of(1)}, ""},
                  {11, true, false, {}, kError},
                  {12, true, true, {bytes_of(2)}, ""}},
                 {},
                 0},
        Scenario{"FailedReadFirstAnswersABulkReadAlone",
                 {failure(kPadA, kError), report(kPadA, 1)},
                 {{10, kPadA, true, 20}, {11, kPadA, true, 20}},
                 {{10, true, false, {}, kError}, {11, true, true, {bytes_of(1)}, ""}},
                 {},
                 0},
        Scenario{"SingleReadOfAFailedEntry",
                 {failure(kPadA, kError)},
                 {{10, kPadA, false}},
                 {{10, false, false, {}, kError}},
                 {},
                 0},
        Scenario{"BulkReadOfZeroReportsStaysPending",
                 {report(kPadA, 1)},
                 {{10, kPadA, true, 0}},
                 {},
                 {10},
                 1},
        Scenario{"TwoPendingReadsAnsweredInArrivalOrder",
                 {report(kPadA, 1), report(kPadA, 2)},
                 {{10, kPadA, false}, {11, kPadA, false}},
                 {{10, false, true, {bytes_of(1)}, ""}, {11, false, true, {bytes_of(2)}, ""}},
                 {},
                 0},
        Scenario{
            "BulkLimitLeavesTheRestInOrder",
            {report(kPadA, 1), report(kPadA, 2), report(kPadA, 3)},
            {{10, kPadA, true, 2}, {11, kPadA, true, 2}},
            {{10, true, true, {bytes_of(1), bytes_of(2)}, ""}, {11, true, true, {bytes_of(3)}, ""}},
            {},
            0},
        Scenario{"InputWithoutAReadStaysQueued", {report(kPadA, 1)}, {}, {}, {}, 1}),
    [](const ::testing::TestParamInfo<Scenario> &info) { return std::string(info.param.name); });

TEST(ReadPumpLimits, CardSwipesTravelInRepliesThatFitTheProtocol) {
    install_capture();
    free(morvane_get_device_alias(kPadA));
    constexpr int kSwipes = 25;
    for (int i = 0; i < kSwipes; ++i) {
        // Each swipe has 231 bytes: report ID 12 in byte 0 and the swipe's index in every other
        // byte.
        Bytes swipe(231, static_cast<uint8_t>(i));
        swipe[0] = 12;
        queue({kPadA, swipe, ""});
    }
    std::vector<Bytes> delivered;
    // One bulk read of up to 20 reports is added per round, for at most ten rounds. Without a size
    // limit the first reply would take 20 swipes.
    for (uint32_t seq = 10; delivered.size() < kSwipes && seq < 20; ++seq) {
        add_pending({seq, kPadA, true, 20});
        pump_until_quiet();
        for (MessagePtr &reply : take_sent()) {
            ASSERT_EQ(reply->common.message_id, MORVANE_MESSAGE_READ_BULK_RESPONSE);
            ASSERT_EQ(reply->read_bulk_resp.success, 1);
            for (Bytes &report : bulk_reports(*reply)) delivered.push_back(report);
        }
    }
    ASSERT_EQ(delivered.size(), static_cast<size_t>(kSwipes));
    // Byte 1 holds the swipe's index, so the order is checked across both replies.
    for (int i = 0; i < kSwipes; ++i) EXPECT_EQ(delivered[i][1], i) << "swipe " << i;
    // Of report data alone, 17 swipes take 17 × 231 = 3927 bytes, while 18 would take 4158 and
    // pass the 4096-byte bound.
    for (uint32_t size : sent_sizes()) EXPECT_LE(size, 4096u);
    EXPECT_EQ(sent_sizes().size(), 2u);  // 17 swipes fit in one reply, 8 follow
}

// A pad keeps its newest MORVANE_REMOTE_QUEUE_LIMIT entries: each report past
// them pushes out its oldest report, one for one; a failed read stays.
struct OverflowCase {
    const char *name;
    bool failure_first;  // a failed read queued before the reports
    int over;            // reports queued past the limit
};

void PrintTo(const OverflowCase &value, std::ostream *out) {
    *out << value.name;
}

// A report numbered in its first two data bytes.
Bytes numbered(int number) {
    // The two data bytes give the number with its low byte first, so 300 is stored as 44 and 1.
    return {1, static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8), 0x30};
}

int number_of(const morvane_remote_queue_entry &entry) {
    // A failure, or a report of any other length, gives -1.
    return entry.is_report != 0 && entry.len == 4 ? entry.data[1] | entry.data[2] << 8 : -1;
}

class ReadPumpOverflow : public ::testing::TestWithParam<OverflowCase> {
  protected:
    void SetUp() override { install_capture(); }
};

TEST_P(ReadPumpOverflow, AFullQueueDropsTheOldestReportsButNoFailure) {
    const OverflowCase &c = GetParam();
    if (c.failure_first)
        queue(failure(kPadA, kError));
    // The reports are queued one by one past the limit, each pushing out the oldest report of the
    // pad.
    const int reports = MORVANE_REMOTE_QUEUE_LIMIT + c.over;
    for (int i = 0; i < reports; ++i) queue({kPadA, numbered(i), ""});

    ASSERT_EQ(queued(), static_cast<size_t>(MORVANE_REMOTE_QUEUE_LIMIT));
    std::vector<int> numbers;
    for (auto *item = morvane_remote_state()->inputQueue->first; item; item = item->next)
        numbers.push_back(number_of(*static_cast<morvane_remote_queue_entry *>(item->ptr)));
    if (c.failure_first) {
        EXPECT_EQ(numbers.front(), -1) << "the failed read went";
        numbers.erase(numbers.begin());
    }
    // The newest reports stay, in order.
    const int first_kept = reports - static_cast<int>(numbers.size());
    EXPECT_EQ(numbers.front(), first_kept);
    EXPECT_EQ(numbers.back(), reports - 1);
    for (size_t i = 0; i < numbers.size(); ++i)
        ASSERT_EQ(numbers[i], first_kept + static_cast<int>(i)) << "entry " << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadPumpOverflow,
                         ::testing::Values(OverflowCase{"OneOver", false, 1},
                                           OverflowCase{"FailureAndFourOver", true, 4},
                                           OverflowCase{"FailureAndFiveOver", true, 5}),
                         [](const ::testing::TestParamInfo<OverflowCase> &info) {
                             return std::string(info.param.name);
                         });

// A reply that cannot be built for want of memory takes no report out of
// the queue: the read stays pending and gets them all once memory is there.
struct AllocationCase {
    const char *name;
    bool bulk;
    // With 0 the first allocation fails. With 1, the first succeeds and the next one fails, which
    // reaches a later step of building the bulk reply.
    int succeeding;  // allocations that succeed before they fail
};

void PrintTo(const AllocationCase &value, std::ostream *out) {
    *out << value.name;
}

class ReadPumpAllocation : public ::testing::TestWithParam<AllocationCase> {
  protected:
    void SetUp() override {
        install_capture();
        free(morvane_get_device_alias(kPadA));
    }
    // The allocation hook is reset here as well, so a test that stops early leaves normal
    // allocation for the tests after it.
    void TearDown() override { set_allocation_for_testing(nullptr); }
};

TEST_P(ReadPumpAllocation, ReportsStayQueuedUntilTheReplyCanBeBuilt) {
    const AllocationCase &c = GetParam();
    for (uint8_t tag = 1; tag <= 3; ++tag) queue(report(kPadA, tag));
    add_pending({10, kPadA, c.bulk, 20});
    fail_allocations_after(c.succeeding);
    pump_pass();
    // The hook is cleared right after the one failing pass, so the pump below builds its reply
    // normally.
    set_allocation_for_testing(nullptr);
    EXPECT_TRUE(take_sent().empty());
    EXPECT_EQ(queued(), 3u);
    // The failed pass leaves both the read and all three reports as they were.
    EXPECT_EQ(pending_seqs(), std::vector<uint32_t>{10});

    pump_until_quiet();
    std::vector<MessagePtr> sent = take_sent();
    ASSERT_EQ(sent.size(), 1u);
    if (c.bulk)
        expect_reply(*sent[0], {10, true, true, {bytes_of(1), bytes_of(2), bytes_of(3)}, ""});
    else
        expect_reply(*sent[0], {10, false, true, {bytes_of(1)}, ""});
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadPumpAllocation,
                         ::testing::Values(AllocationCase{"SingleReply", false, 0},
                                           AllocationCase{"BulkReply", true, 0},
                                           AllocationCase{"BulkReportList", true, 1}),
                         [](const ::testing::TestParamInfo<AllocationCase> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace morvane::standalone::testing
