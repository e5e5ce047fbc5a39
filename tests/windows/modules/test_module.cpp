// Driver modules for the registry tests, one per kind (MODULE_KIND):
// 1 a good module "TESTMOD", 2 no export, 3 a null table, 4 a table named
// "REAL", 5 a table with a null operation.
#include "morvane/morvane-device.h"

namespace {

morvane_error_code ok_init() {
    return MORVANE_CODE_SUCCESS;
}
morvane_error_code ok_destroy(morvane_device_driver *) {
    return MORVANE_CODE_SUCCESS;
}
morvane_error_code ok_device(morvane_device *) {
    return MORVANE_CODE_SUCCESS;
}
morvane_error_code no_list(morvane_device_driver *, morvane_device **) {
    return MORVANE_CODE_ERROR;
}
morvane_error_code ok_report(morvane_device *, uint8_t *, size_t) {
    return MORVANE_CODE_SUCCESS;
}
uint8_t not_running() {
    return 0;
}
void no_wait() {}
void no_shutdown() {}
const char *name() {
    return MODULE_KIND == 4 ? "REAL" : "TESTMOD";
}

morvane_device_driver table = {ok_init,   ok_destroy,  ok_device,
                               ok_device, no_list,     MODULE_KIND == 5 ? nullptr : ok_device,
                               ok_report, ok_report,   ok_report,
                               name,      not_running, no_wait,
                               0,         no_shutdown, nullptr,
                               ok_device, nullptr,     nullptr,
                               nullptr};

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
