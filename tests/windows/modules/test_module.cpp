// Driver modules for the registry tests, one per kind (MODULE_KIND):
// 1 a good module "TESTMOD", 2 no export, 3 a null table, 4 a table named
// "REAL", 5 a table with a null operation.
#include "windows/idle_driver_table.h"

namespace {

const char *name() {
    return MODULE_KIND == 4 ? "REAL" : "TESTMOD";
}

morvane_device_driver table = [] {
    morvane_device_driver d = morvane::windows::testing::idle_driver_table(name);
    if (MODULE_KIND == 5)
        d.device_read = nullptr;
    return d;
}();

}  // namespace

#if MODULE_KIND != 2
extern "C" __declspec(dllexport) morvane_device_driver *plugin_get_driver(void) {
    return MODULE_KIND == 3 ? nullptr : &table;
}
#else
extern "C" __declspec(dllexport) morvane_device_driver *some_other_entry(void) {
    return &table;
}
#endif
