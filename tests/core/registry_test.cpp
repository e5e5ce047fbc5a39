/*
 * Tests the driver registry. The fake drivers are tables whose callbacks log "operation:name" into
 * calls. Before morvane_init the registry is empty and adding a driver has no effect. init
 * registers the local driver "REAL" first, then runs every listed driver's init and sets its
 * initialized flag from the result. Destroy calls driver_destroy for the started drivers and
 * shutdown for all of them, and then drops the registry. Duplicate tables are listed once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvane/morvane-device.h"
#include "morvane/morvane-driver.h"

namespace {

// Calls made on the fake drivers, in order, as "operation:name".
std::vector<std::string> calls;

// Each N gives a distinct set of statics, so several fakes can have their own name and init result
// even though their callbacks are plain function pointers with no state.
template <int N>
struct FakeDriver {
    // Set by each test before the table is used; the log entries and get_name both read it.
    static inline const char *name = nullptr;
    static inline morvane_error_code init_result = MORVANE_CODE_SUCCESS;

    static morvane_error_code init() {
        calls.push_back(std::string("init:") + name);
        return init_result;
    }
    static morvane_error_code destroy(morvane_device_driver *) {
        calls.push_back(std::string("destroy:") + name);
        return MORVANE_CODE_SUCCESS;
    }
    static void shutdown() { calls.push_back(std::string("shutdown:") + name); }
    static const char *get_name() { return name; }

    // Only these four members are set; value-initialization leaves the rest null, so any non-null
    // library member afterwards was filled in by the registry.
    static morvane_device_driver table() {
        morvane_device_driver t{};
        t.driver_init = init;
        t.driver_destroy = destroy;
        t.shutdown = shutdown;
        t.get_name = get_name;
        return t;
    }
};

// Dereferences the list without a check, so it may be called only between morvane_init and
// morvane_destroy.
std::vector<std::string> driver_names() {
    std::vector<std::string> names;
    morvane_list *drivers = morvane_get_drivers();
    for (auto *item = drivers->first; item != nullptr; item = item->next)
        names.push_back(static_cast<morvane_device_driver *>(item->ptr)->get_name());
    return names;
}

TEST(Registry, EmptyBeforeInit) {
    EXPECT_EQ(morvane_get_driver_count(), 0u);
    EXPECT_EQ(morvane_get_drivers(), nullptr);
}

// Adding before init neither fills the library members nor registers the table.
TEST(Registry, AddingBeforeInitLeavesTableUnfilledAndUnregistered) {
    FakeDriver<0>::name = "EARLY";
    morvane_device_driver table = FakeDriver<0>::table();
    morvane_add_device_driver(&table);
    EXPECT_EQ(table.debug, nullptr);
    EXPECT_EQ(table.report_error, nullptr);
    EXPECT_EQ(table.input_report, nullptr);
    EXPECT_EQ(table.get_hotplug_callbacks, nullptr);
    EXPECT_EQ(morvane_get_driver_count(), 0u);
}

// REAL is listed first and is already started, and its library callbacks are filled in; destroy
// drops the registry entirely.
TEST(Registry, InitRegistersTheLocalDriverFirstAndFillsItsLibraryMembers) {
    morvane_init();
    ASSERT_EQ(driver_names(), std::vector<std::string>{"REAL"});
    auto *real = static_cast<morvane_device_driver *>(morvane_get_drivers()->first->ptr);
    EXPECT_EQ(real->initialized, 1);
    EXPECT_NE(real->debug, nullptr);
    EXPECT_NE(real->report_error, nullptr);
    EXPECT_NE(real->input_report, nullptr);
    EXPECT_NE(real->get_hotplug_callbacks, nullptr);
    morvane_destroy();
    EXPECT_EQ(morvane_get_drivers(), nullptr);
    EXPECT_EQ(morvane_get_driver_count(), 0u);
}

// The second add of the same table address is ignored, and one remove takes the entry out.
TEST(Registry, DuplicateTableIsListedOnce) {
    morvane_init();
    FakeDriver<1>::name = "ONE";
    morvane_device_driver table = FakeDriver<1>::table();
    morvane_add_device_driver(&table);
    morvane_add_device_driver(&table);
    EXPECT_EQ(driver_names(), (std::vector<std::string>{"REAL", "ONE"}));
    morvane_remove_device_driver(&table);
    EXPECT_EQ(driver_names(), std::vector<std::string>{"REAL"});
    morvane_destroy();
}

// A second init runs every listed driver's init again; destroy calls
// driver_destroy only for the started ones and shutdown for all, each once,
// in registry order.
TEST(Registry, InitResultsDecideInitializedAndDestroyOrder) {
    morvane_init();
    FakeDriver<1>::name = "A";
    // 2 is neither the success code (1) nor the error code, yet A ends up initialized, while B's
    // error leaves it at 0.
    FakeDriver<1>::init_result = static_cast<morvane_error_code>(2);
    FakeDriver<2>::name = "B";
    FakeDriver<2>::init_result = MORVANE_CODE_ERROR;
    FakeDriver<3>::name = "C";
    FakeDriver<3>::init_result = MORVANE_CODE_SUCCESS;
    morvane_device_driver a = FakeDriver<1>::table();
    morvane_device_driver b = FakeDriver<2>::table();
    morvane_device_driver c = FakeDriver<3>::table();
    morvane_add_device_driver(&a);
    morvane_add_device_driver(&b);
    morvane_add_device_driver(&c);
    // Clearing here keeps only the second init's calls; REAL logs nothing because it is not a
    // fake.
    calls.clear();
    morvane_init();
    EXPECT_EQ(driver_names(), (std::vector<std::string>{"REAL", "A", "B", "C"}));
    EXPECT_EQ(a.initialized, 1);
    EXPECT_EQ(b.initialized, 0);
    EXPECT_EQ(c.initialized, 1);
    morvane_destroy();
    EXPECT_EQ(calls,
              (std::vector<std::string>{"init:A", "init:B", "init:C", "destroy:A", "destroy:C",
                                        "shutdown:A", "shutdown:B", "shutdown:C"}));
    EXPECT_EQ(a.initialized, 1) << "destroy leaves initialized as it is";
}

// A driver whose own thread marks it active while its driver_init is still
// returning a failure (a remote session connected meanwhile) stays active,
// and is destroyed with the library.
morvane_device_driver *started_meanwhile = nullptr;
// Sets the flag through the global pointer while init is still running, then reports failure
// anyway.
morvane_error_code init_started_meanwhile() {
    calls.push_back("init:S");
    started_meanwhile->initialized = 1;
    return MORVANE_CODE_ERROR;
}

TEST(Registry, AFlagSetDuringInitIsNotOverwrittenByItsResult) {
    FakeDriver<4>::name = "S";
    morvane_device_driver s = FakeDriver<4>::table();
    s.driver_init = init_started_meanwhile;
    started_meanwhile = &s;
    morvane_init();
    // The table is added after the first init, and its flag is reset so that only the second
    // init's run can set it.
    morvane_add_device_driver(&s);
    s.initialized = 0;
    calls.clear();
    morvane_init();
    // The failing result did not clear the flag set during init, so destroy still calls
    // driver_destroy for S.
    EXPECT_EQ(s.initialized, 1);
    morvane_destroy();
    EXPECT_EQ(calls, (std::vector<std::string>{"init:S", "destroy:S", "shutdown:S"}));
}

// The second init does not register the local driver a second time.
TEST(Registry, SecondInitKeepsOneLocalDriver) {
    morvane_init();
    morvane_init();
    EXPECT_EQ(driver_names(), std::vector<std::string>{"REAL"});
    morvane_destroy();
}

}  // namespace
