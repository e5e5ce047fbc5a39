// The fetch of one host table with its fall-back versions, and PlugInMain's
// keeping of the host data (the plug-in's objects linked in).
#include <gtest/gtest.h>

#include "host_tables.h"
#include "port.h"
#include "standin_host.h"

extern "C" morvane::pdf::HostBool PlugInMain(std::uint32_t, std::uint32_t *,
                                             morvane::pdf::HandshakeProc *, void *);

namespace morvane::pdf::standin {
namespace {

// Collects every line handed to the port debugger hook, so a test can compare the whole text
// written across several failures.
std::string g_debugger;
// Appends with no separator; each line arrives with its own newline, as the expected text in the
// beta-mark test shows.
void catch_debugger(const char *line) {
    g_debugger += line;
}

class Fetch : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_host_state();
        host().core = TableSlot{host_.table(kCore), kHandshakeVersion};
        port::set_debugger_hook(&catch_debugger);
        g_debugger.clear();
    }
    // Removes the hook so later tests don't write into g_debugger after it is cleared.
    void TearDown() override { port::set_debugger_hook(nullptr); }
    Host host_;
};

TEST_F(Fetch, AsksDirectlyThenFallsBackInOrder) {
    struct Case {
        std::uint32_t acro_support, served, asked;
        bool ok;
        std::uint32_t recorded;
        std::vector<std::uint32_t> asks;
    };
    const Case cases[] = {
        // A current AcroSupport: asked directly, the version from entry 103.
        {0x80000, 0x60000, 0x60000, true, 0x60000, {0x60000}},
        {0x60000, 0x70000, 0x60000, true, 0x70000, {0x60000}},
        // Not served at the version asked: fall-backs only at or above it.
        {0x60000, 0x50000, 0x60000, false, 0, {0x60000}},
        {0x60000, 0x50000, 0x50000, true, 0x50000, {0x50000}},
        // An old AcroSupport: fall-backs only, in their fixed order.
        {0x50000, 0x50000, 0x50000, true, 0x50000, {0x50001, 0x50000}},
        {0x50000, 0x40000, 0x40000, true, 0x40000, {0x50001, 0x50000, 0x40005, 0x40000}},
        {0x50000,
         0x20001,
         0x20001,
         true,
         0x20001,
         {0x50001, 0x50000, 0x40005, 0x40000, 0x20003, 0x20002, 0x20001}},
        {0x50000, 0x60000, 0x60000, false, 0, {}},
        {0,
         0x10000,
         0x20000,
         false,
         0,
         {0x50001, 0x50000, 0x40005, 0x40000, 0x20003, 0x20002, 0x20001}},
    };
    // Each case resets the AcroSupport slot, the served version and the recorded asks, so no case
    // sees another's state.
    for (const Case &c : cases) {
        host().acro_support = TableSlot{host_.table(kAcroSupport), c.acro_support};
        host_.served["Cos"] = c.served;
        host_.asks.clear();
        // The slot starts zeroed, so a failed fetch must leave version 0 and a null table.
        TableSlot slot{};
        EXPECT_EQ(fetch_table("Cos", c.asked, slot), c.ok)
            << std::hex << c.served << " " << c.asked;
        EXPECT_EQ(slot.version, c.recorded) << std::hex << c.served << " " << c.asked;
        EXPECT_EQ(slot.table != nullptr, c.ok);
        std::vector<std::uint32_t> asked;
        for (const Ask &a : host_.asks) {
            asked.push_back(a.version);
        }
        EXPECT_EQ(asked, c.asks) << std::hex << c.served << " " << c.asked;
    }
}

// The high bit 0x80000000 is shown as "(beta)" and the rest in lower-case hex without it:
// 0x80060000 prints as "(beta)60000", 0x6000a as "6000a".
TEST_F(Fetch, AFailureWritesTheDebuggerLineWithTheBetaMark) {
    host().acro_support = TableSlot{host_.table(kAcroSupport), 0x80000};
    // Cos is then served at no version, so both fetches fail.
    host_.served.erase("Cos");
    TableSlot slot{};
    EXPECT_FALSE(fetch_table("Cos", 0x80060000u, slot));
    EXPECT_FALSE(fetch_table("Cos", 0x6000au, slot));
    EXPECT_EQ(g_debugger, "failed on Cos version (beta)60000\nfailed on Cos version 6000a\n");
}

// When the host gives no version for a table, the AcroSupport slot keeps the 0x80000 that was
// asked, and Cos is still recorded at 0x60000.
TEST_F(Fetch, AcroSupportWithoutAVersionKeepsTheVersionAsked) {
    host_.table_version_answer = kNoTableVersion;
    host_.served["AcroSupport"] = 0x80000;
    std::uint32_t answered = 0;
    HandshakeProc hs = nullptr;
    ASSERT_TRUE(PlugInMain(kHandshakeVersion, &answered, &hs, nullptr));
    // The entry record is filled by hand with the version and the Core table, as the host would
    // pass it.
    EntryRecord record{};
    record.version = kHandshakeVersion;
    record.core = host_.table(kCore);
    ASSERT_TRUE(hs(kHandshakeVersion, &record));
    EXPECT_EQ(host().acro_support.version, 0x80000u);
    EXPECT_EQ(host().cos.version, 0x60000u);
    // The handshake refuses a null record, and also a record whose Core table is null.
    EXPECT_FALSE(hs(kHandshakeVersion, nullptr));
    record.core = nullptr;
    EXPECT_FALSE(hs(kHandshakeVersion, &record));
}

// With null host data both kept values stay null. With an array only its first two entries are
// read, and the second also becomes the module instance.
TEST_F(Fetch, PlugInMainKeepsTwoValuesOfTheHostData) {
    std::uint32_t answered = 0;
    HandshakeProc hs = nullptr;
    ASSERT_TRUE(PlugInMain(kHandshakeVersion, &answered, &hs, nullptr));
    EXPECT_EQ(host().host_data[0], nullptr);
    EXPECT_EQ(host().host_data[1], nullptr);
    int a = 0, b = 0;
    void *data[3] = {&a, &b, nullptr};
    ASSERT_TRUE(PlugInMain(kHandshakeVersion, &answered, &hs, data));
    EXPECT_EQ(host().host_data[0], &a);
    EXPECT_EQ(host().host_data[1], &b);
    EXPECT_EQ(host().module_instance, &b);
    // A null pointer for the answered version makes PlugInMain return false.
    EXPECT_FALSE(PlugInMain(kHandshakeVersion, nullptr, &hs, data));
}

}  // namespace
}  // namespace morvane::pdf::standin
