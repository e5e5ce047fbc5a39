// Driver modules named in the registry, against the fake registry and
// module loader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drivers/modules/driver_modules.h"
#include "drivers/session/citrix_driver.h"
#include "drivers/session/rdp_driver.h"
#include "morvane/morvane-driver.h"
#include "morvane/morvane-list.h"
#include "support/sim_log_capture.h"
#include "windows/idle_driver_table.h"
#include "windows/logic_fixture.h"

namespace morvane::windows::testing {
namespace {

// Each name function returns a string literal, so the pointer stays valid for the life of the
// tables built below; `driver_names` later reports these names, e.g. "TESTMOD".
const char *testmod_name() {
    return "TESTMOD";
}
const char *real_name() {
    return "REAL";
}
const char *citrix_name() {
    return "CITRIXVC";
}
morvane_device_driver testmod = idle_driver_table(testmod_name);
morvane_device_driver named_real = idle_driver_table(real_name);
morvane_device_driver named_citrix = idle_driver_table(citrix_name);
// A TESTMOD table with `device_read` cleared; loading null-op.dll logs "missing an operation" and
// adds no driver.
morvane_device_driver null_operation = [] {
    morvane_device_driver d = idle_driver_table(testmod_name);
    d.device_read = nullptr;
    return d;
}();

morvane_device_driver *get_testmod() {
    return &testmod;
}
morvane_device_driver *get_named_real() {
    return &named_real;
}
morvane_device_driver *get_named_citrix() {
    return &named_citrix;
}
morvane_device_driver *get_null_operation() {
    return &null_operation;
}
// Stands for a module whose export returns no table; null-table.dll adds nothing to the driver
// list.
morvane_device_driver *get_null_table() {
    return nullptr;
}

// The getter itself serves as the module's export in the fake loader; a nullptr entry stands for a
// module without the export.
void *entry(morvane_device_driver *(*get)()) {
    return reinterpret_cast<void *>(get);
}

RegistryValue value(const char *name, uint32_t type, std::string data) {
    return RegistryValue{name, type, std::move(data)};
}

// Walks the library's driver list from `first` via `next`, collecting names in registration order.
std::vector<std::string> driver_names() {
    std::vector<std::string> names;
    for (morvane_list_item *i = morvane_get_drivers()->first; i != nullptr; i = i->next)
        names.push_back(static_cast<morvane_device_driver *>(i->ptr)->get_name());
    return names;
}

class ModulesTest : public LogicTest {
  protected:
    void SetUp() override {
        LogicTest::SetUp();
        morvane_debug_init("ordavis");
        log.start(MORVANE_DEBUG_LEVEL_INFO);
        // missing.dll is left out of the fake modules, so loading it fails with code 126.
        fake.modules = {{"C:\\mods\\testmod.dll", entry(get_testmod)},
                        {"named-real.dll", entry(get_named_real)},
                        {"named-citrix.dll", entry(get_named_citrix)},
                        {"null-op.dll", entry(get_null_operation)},
                        {"null-table.dll", entry(get_null_table)},
                        {"no-export.dll", nullptr}};
    }
    void TearDown() override {
        LogicTest::TearDown();
        log.stop();
        morvane_debug_destroy();
    }
    sim::LogCapture log;
};

TEST_F(ModulesTest, BothHivesInOrderEachModuleOnce) {
    using namespace std::string_literals;
    // HKLM carries a string, a multi-string of five paths and a value of type 4, which is
    // rejected; HKCU repeats the testmod path.
    fake.hives[0] = std::vector<RegistryValue>{
        value("1", kRegSz, "C:\\mods\\testmod.dll"),
        value("2", kRegMultiSz,
              "named-real.dll\0null-op.dll\0null-table.dll\0no-export.dll\0missing.dll\0\0"s),
        value("3", 4, "\x01\0\0\0"s),
    };
    fake.hives[1] = std::vector<RegistryValue>{value("1", kRegSz, "C:\\mods\\testmod.dll")};
    start();
    // REAL is already loaded, so named-real.dll is skipped; TESTMOD is added once although both
    // hives name it, and the remote-session drivers come last.
    EXPECT_EQ(driver_names(), (std::vector<std::string>{"REAL", "TESTMOD", "CITRIXVC", "MSRDP"}));
    EXPECT_EQ(fake.altered, (std::vector<bool>{true, false, false, false, false, false, true}));
    // "5 of 5" counts all five paths of the multi-string, including the missing one.
    for (const char *line : {
             "Attempting to load additional driver: C:\\mods\\testmod.dll",
             "Attempting to load additional driver (5 of 5): missing.dll",
             "Driver 'REAL' is already loaded, skipping.",
             "Module driver table is missing an operation: path=null-op.dll",
             "Module missing entry point plugin_get_driver: path=no-export.dll",
             "Unable to load module: path=missing.dll, code=126",
             "Unrecognized data type for key: 3, 4",
             "Found an additional driver entry: hive=HKLM, key=Software\\Morvane "
             "Corporation\\Ordavis\\AdditionalDrivers, keyName=3, value=",
             "Driver 'TESTMOD' is already loaded, skipping.",
         })
        EXPECT_TRUE(log.contains(line)) << line;
}

// A module may carry a remote-session driver's name; the library's own
// remote-session drivers are registered after it all the same.
TEST_F(ModulesTest, RemoteSessionDriversFollowAModuleOfTheSameName) {
    fake.hives[0] = std::vector<RegistryValue>{value("1", kRegSz, "named-citrix.dll")};
    start();
    // Names alone cannot tell the two CITRIXVC entries apart; `morvane_list_find` checks each
    // table by pointer.
    EXPECT_EQ(driver_names(), (std::vector<std::string>{"REAL", "CITRIXVC", "CITRIXVC", "MSRDP"}));
    morvane_list *drivers = morvane_get_drivers();
    EXPECT_NE(morvane_list_find(drivers, &named_citrix), nullptr);
    EXPECT_NE(morvane_list_find(drivers, &morvane_citrix_driver), nullptr);
    EXPECT_NE(morvane_list_find(drivers, &morvane_rdp_driver), nullptr);
}

TEST_F(ModulesTest, TwelvePathsLoadTheFirstTen) {
    std::string data;
    // Twelve NUL-terminated paths with no closing empty string, so the split must stop at the
    // data's end.
    for (int i = 1; i <= 12; ++i) data += "m" + std::to_string(i) + ".dll" + std::string(1, '\0');
    fake.hives[0] = std::vector<RegistryValue>{value("list", kRegMultiSz, data)};
    start();
    // Only ten of the twelve load; the progress count also shows ten as the total.
    ASSERT_EQ(fake.loaded.size(), 10u);
    EXPECT_EQ(fake.loaded.back(), "m10.dll");
    EXPECT_TRUE(log.contains("Attempting to load additional driver (10 of 10): m10.dll"));
}

// No hive has values, so opening the key fails with code 2 for HKLM first, then HKCU.
TEST_F(ModulesTest, NoKeyInEitherHiveGivesTwoWarnings) {
    start();
    auto warnings = log.messages(MORVANE_DEBUG_LEVEL_WARNING);
    // The remote-session drivers report their own missing channel modules.
    std::erase_if(warnings, [](const std::string &line) {
        return line.find("Citrix") != line.npos || line.find("MSRDP") != line.npos ||
               line.find("Windows reported an error") != line.npos;
    });
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0],
              "There was a problem attempting to open additonal drivers: hive=HKLM, code=2");
    EXPECT_EQ(warnings[1],
              "There was a problem attempting to open additonal drivers: hive=HKCU, code=2");
}

TEST(MultiString, SplitsWithinTheDataAndStopsAtAnEmptyString) {
    using namespace std::string_literals;
    EXPECT_EQ(split_multi_string("a.dll\0b.dll"s), (std::vector<std::string>{"a.dll", "b.dll"}));
    // The empty string after a.dll ends the list, so b.dll is never read.
    EXPECT_EQ(split_multi_string("a.dll\0\0b.dll\0"s), (std::vector<std::string>{"a.dll"}));
    EXPECT_TRUE(split_multi_string(""s).empty());
}

}  // namespace
}  // namespace morvane::windows::testing
