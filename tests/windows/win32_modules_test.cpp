// Driver modules named in the registry under wine: both hives, the load
// order, each module's line in the log, the ten-path limit, no key.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvane/morvane-device.h"
#include "morvane/morvane-driver.h"
#include "support/sim_log_capture.h"

namespace {

// Key, looked up in both HKLM and HKCU, whose values name extra driver modules to load.
constexpr const char *kKey = "Software\\Morvane Corporation\\Ordavis\\AdditionalDrivers";

// A module of the build tree as wine sees it (the Z: drive is "/").
std::string module_path(const std::string &name) {
    // The build directory comes with forward slashes; prefixing Z: and turning every slash into a
    // backslash gives the wine path, e.g. "/b/mods" and "testmod" give "Z:\b\mods\testmod.dll".
    std::string path = std::string("Z:") + MORVANE_TEST_MODULE_DIR + "/" + name + ".dll";
    for (char &c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// Creates the key if it is absent and writes one value; the byte count is data.size() with no
// terminator added, so multi() supplies its own nulls. A failed ASSERT only leaves this helper.
void set_value(HKEY hive, const char *name, DWORD type, const std::string &data) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(hive, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE *>(data.data()),
                             static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// REG_MULTI_SZ layout: each path ends in a null and one more null ends the list, e.g. {"a", "b"}
// gives "a\0b\0\0".
std::string multi(const std::vector<std::string> &paths) {
    std::string data;
    for (const std::string &p : paths) data += p + std::string(1, '\0');
    return data + std::string(1, '\0');
}

// Names of the registered drivers in list order, which is the order they were loaded.
std::vector<std::string> driver_names() {
    std::vector<std::string> names;
    for (morvane_list_item *i = morvane_get_drivers()->first; i != nullptr; i = i->next)
        names.push_back(static_cast<morvane_device_driver *>(i->ptr)->get_name());
    return names;
}

class WineModules : public ::testing::Test {
  protected:
    // Removes keys left by an earlier run so only this test's values are read.
    void SetUp() override { remove_keys(); }
    void TearDown() override {
        // The library is destroyed before the capture and the debug log stop, so lines written
        // during the destroy still reach them.
        morvane_destroy();
        log.stop();
        morvane_debug_destroy();
        remove_keys();
    }
    // Debug log first, then the capture, then init, so the module loading that morvane_init does
    // is both logged and captured.
    void start() {
        morvane_debug_init("ordavis");
        log.start(MORVANE_DEBUG_LEVEL_INFO);
        morvane_init();
    }
    static void remove_keys() {
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kKey);
        RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
    }
    morvane::sim::LogCapture log;
};

TEST_F(WineModules, BothHivesLoadInOrderAndEachModuleOnce) {
    set_value(HKEY_LOCAL_MACHINE, "1", REG_SZ, module_path("testmod"));
    set_value(HKEY_LOCAL_MACHINE, "2", REG_MULTI_SZ,
              multi({module_path("namedreal"), module_path("nullop"), module_path("nulltable"),
                     module_path("noexport"), module_path("missing")}));
    // A REG_DWORD (type 4, the second number in the expected log line) holding 1; the loader must
    // reject its type.
    set_value(HKEY_LOCAL_MACHINE, "3", REG_DWORD, std::string("\x01\0\0\0", 4));
    // HKCU names testmod again, which must be skipped as already loaded.
    set_value(HKEY_CURRENT_USER, "1", REG_SZ, module_path("testmod"));
    start();
    // Of the seven paths only testmod adds a driver: namedreal's REAL is already loaded and the
    // other four fail, each with its own log line; code 126 is the system's "module not found".
    EXPECT_EQ(driver_names(), (std::vector<std::string>{"REAL", "TESTMOD", "CITRIXVC", "MSRDP"}));
    for (const std::string &line : {
             "Attempting to load additional driver: " + module_path("testmod"),
             "Attempting to load additional driver (1 of 5): " + module_path("namedreal"),
             std::string("Driver 'REAL' is already loaded, skipping."),
             "Module driver table is missing an operation: path=" + module_path("nullop"),
             "Module missing entry point plugin_get_driver: path=" + module_path("noexport"),
             "Unable to load module: path=" + module_path("missing") + ", code=126",
             std::string("Unrecognized data type for key: 3, 4"),
             std::string("Driver 'TESTMOD' is already loaded, skipping."),
         })
        EXPECT_TRUE(log.contains(line)) << line;
}

TEST_F(WineModules, TwelvePathsLoadTheFirstTen) {
    std::vector<std::string> paths;
    // Twelve paths, none of which exists, so each one only produces its attempt line.
    for (int i = 1; i <= 12; ++i) paths.push_back(module_path("absent" + std::to_string(i)));
    set_value(HKEY_CURRENT_USER, "list", REG_MULTI_SZ, multi(paths));
    start();
    // The count shown is capped at ten, and the eleventh path never appears in the log.
    EXPECT_TRUE(log.contains("Attempting to load additional driver (10 of 10): " + paths[9]));
    EXPECT_FALSE(log.contains(paths[10]));
}

TEST_F(WineModules, NoKeyInEitherHive) {
    start();
    // Only warnings about the key are counted; the other drivers' own warnings are dropped first.
    auto warnings = log.messages(MORVANE_DEBUG_LEVEL_WARNING);
    // No Citrix module and no remote session here: those drivers report
    // their own texts.
    std::erase_if(warnings, [](const std::string &line) {
        return line.find("Citrix") != line.npos || line.find("MSRDP") != line.npos ||
               line.find("Windows reported an error") != line.npos;
    });
    // One warning per hive, HKLM before HKCU, each with code 2, the system's "file not found" for
    // the missing key.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0],
              "There was a problem attempting to open additonal drivers: hive=HKLM, code=2");
    EXPECT_EQ(warnings[1],
              "There was a problem attempting to open additonal drivers: hive=HKCU, code=2");
}

// Outside a remote session, without the bridge, the remote desktop
// channel cannot be opened: the driver stays inactive and starts no thread.
TEST_F(WineModules, RemoteDesktopStaysInactiveWithoutASession) {
    start();
    morvane_device_driver *rdp = nullptr;
    for (morvane_list_item *i = morvane_get_drivers()->first; i != nullptr; i = i->next) {
        auto *driver = static_cast<morvane_device_driver *>(i->ptr);
        // Picks the remote desktop driver out of the registered list by its name.
        if (std::string(driver->get_name()) == "MSRDP")
            rdp = driver;
    }
    ASSERT_NE(rdp, nullptr);
    EXPECT_EQ(rdp->initialized, 0);
    EXPECT_EQ(rdp->thread_running(), 0);
    EXPECT_TRUE(log.contains("Failed to initialized 'MSRDP' driver"));
    // Besides the driver staying uninitialised with no thread, no window of the session watcher's
    // class exists.
    EXPECT_EQ(FindWindowA("MorvaneRDPConnectionWatcher", nullptr), nullptr);
}

}  // namespace
