// Further drivers named in the registry: each value of the key names one
// module path (REG_SZ) or several (REG_MULTI_SZ); every module exports
// plugin_get_driver, which hands out its driver table.
#include <cstring>
#include <string>
#include <vector>

#include "base/log.h"
#include "drivers/modules/driver_modules.h"
#include "drivers/session/citrix_driver.h"
#include "drivers/session/rdp_driver.h"
#include "drivers/windows/system_codes.h"
#include "drivers/windows/system_port.h"

namespace morvane::windows {
namespace {

// Both hives are opened at this same path.
constexpr const char *kKeyPath = "Software\\Morvane Corporation\\Ordavis\\AdditionalDrivers";
// Paths beyond this count in one multi-string value are ignored.
constexpr int kMaxPathsPerValue = 10;

using GetDriverFunc = morvane_device_driver *(*)();

// Only these types are logged with their data; of the three, only REG_SZ and REG_MULTI_SZ are then
// loaded, so an expandable string falls to the unrecognized-type branch.
bool is_text_type(uint32_t type) {
    return type == kRegSz || type == kRegExpandSz || type == kRegMultiSz;
}

// A drive form needs at least three characters, e.g. "C:\d\x.dll" or "C:/x.dll"; a UNC form starts
// with two backslashes. "x.dll" or "d\x.dll" gives false. A one-character path still ends at its
// terminator, so path[1] is that zero. The result is handed to load_module as a flag.
bool is_absolute(const char *path) {
    const bool drive =
        std::strlen(path) >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    const bool unc = path[0] == '\\' && path[1] == '\\';
    return drive || unc;
}

// Every operation of a table, the four the library fills excepted.
bool table_complete(const morvane_device_driver &d) {
    // A module whose table lacks any operation tested here is refused before it is registered.
    return d.driver_init && d.driver_destroy && d.open_device && d.close_device && d.list_devices &&
           d.device_read && d.set_output_report && d.set_feature_report && d.get_feature_report &&
           d.get_name && d.thread_running && d.wait_thread && d.shutdown && d.free_device;
}

}  // namespace

// Example: "a.dll\0b.dll\0\0" gives "a.dll" (0 to 5), then "b.dll" (6 to 11), then at 12 the next
// zero lies at 12, an empty string, so the loop stops with two paths. Without a final zero, the
// last piece runs to the end of the data.
std::vector<std::string> split_multi_string(const std::string &data) {
    std::vector<std::string> paths;
    size_t at = 0;
    while (at < data.size() && paths.size() < kMaxPathsPerValue) {
        const size_t end = data.find('\0', at);
        const size_t stop = end == std::string::npos ? data.size() : end;
        if (stop == at)
            break;  // an empty string ends the list
        paths.emplace_back(data, at, stop - at);
        at = stop + 1;
    }
    return paths;
}

}  // namespace morvane::windows

extern "C" {

// Walks the registered drivers in order and compares names case-sensitively. A null name, no
// driver list, or a driver without get_name or returning null never matches.
uint8_t morvane_driver_name_loaded(const char *name) {
    morvane_list *drivers = morvane_get_drivers();
    if (drivers == nullptr || name == nullptr)
        return 0;
    for (morvane_list_item *item = drivers->first; item != nullptr; item = item->next) {
        auto *driver = static_cast<morvane_device_driver *>(item->ptr);
        const char *registered = driver->get_name != nullptr ? driver->get_name() : nullptr;
        if (registered != nullptr && std::strcmp(registered, name) == 0)
            return 1;
    }
    return 0;
}

// Each failing step logs and returns without registering anything, so a bad module never stops the
// loading of the other paths.
void morvane_load_dll(const char *path) {
    MORVANE_FUNCTION_SCOPE();
    using namespace morvane::windows;
    if (path == nullptr || path[0] == '\0')
        return;
    Port &system = port();
    uint32_t code = 0;
    // On failure, code receives the system error code for the log.
    Handle module = system.load_module(path, is_absolute(path), code);
    if (module == nullptr) {
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING, "Unable to load module: path=%s, code=%u", path,
                    static_cast<unsigned>(code));
        return;
    }
    auto get_driver =
        reinterpret_cast<GetDriverFunc>(system.find_export(module, "plugin_get_driver"));
    if (get_driver == nullptr) {
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING,
                    "Module missing entry point plugin_get_driver: path=%s", path);
        return;
    }
    // A module that hands out no table is ignored without a log line.
    morvane_device_driver *table = get_driver();
    if (table == nullptr)
        return;
    if (!table_complete(*table)) {
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING,
                    "Module driver table is missing an operation: path=%s", path);
        return;
    }
    // table_complete guarantees get_name exists. A name already registered is skipped, so the
    // first driver loaded under a name is the one kept.
    const char *name = table->get_name();
    if (morvane_driver_name_loaded(name)) {
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "Driver '%s' is already loaded, skipping.", name);
        return;
    }
    morvane_add_device_driver(table);
}

// hive is 0 for local machine, 1 for current user.
void morvane_load_additional_drivers_hive(int hive, const char *label) {
    MORVANE_FUNCTION_SCOPE();
    using namespace morvane::windows;
    Port &system = port();
    uint32_t code = 0;
    Handle key = system.open_key(hive, kKeyPath, code);
    if (key == nullptr) {
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING,
                    "There was a problem attempting to open additonal drivers: hive=%s, code=%lu",
                    label, static_cast<unsigned long>(code));
        return;
    }
    uint32_t count = 0;
    // Once the key is open, it is closed on this early return and after the loop; a failed open
    // leaves nothing to close.
    if (!system.value_count(key, count, code)) {
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING,
                    "There was a problem attempting to enumerate additional drivers: hive=%s, "
                    "code=%lu",
                    label, static_cast<unsigned long>(code));
        system.close_key(key);
        return;
    }
    // A value that cannot be read is skipped; the remaining indexes are still read.
    for (uint32_t index = 0; index < count; ++index) {
        RegistryValue value;
        if (!system.read_value(key, index, value, code)) {
            MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING,
                        "There was a problem enumerating a key value: hive=%s, idx=%i, code=%lu, "
                        "key=%s",
                        label, static_cast<int>(index), static_cast<unsigned long>(code), kKeyPath);
            continue;
        }
        // The data ends in two zero bytes whatever the value held, so it
        // reads as text up to its first zero.
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO,
                    "Found an additional driver entry: hive=%s, key=%s, keyName=%s, value=%s",
                    label, kKeyPath, value.name.c_str(),
                    is_text_type(value.type) ? value.data.c_str() : "");
        // A multi-string value can load several modules, each through the same checks as a single
        // path.
        if (value.type == kRegMultiSz) {
            const std::vector<std::string> paths = split_multi_string(value.data);
            for (size_t i = 0; i < paths.size(); ++i) {
                MORVANE_LOG(
                    MORVANE_DEBUG_LEVEL_INFO, "Attempting to load additional driver (%i of %i): %s",
                    static_cast<int>(i + 1), static_cast<int>(paths.size()), paths[i].c_str());
                morvane_load_dll(paths[i].c_str());
            }
        } else if (value.type == kRegSz) {
            MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "Attempting to load additional driver: %s",
                        value.data.c_str());
            morvane_load_dll(value.data.c_str());
        } else {
            MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING, "Unrecognized data type for key: %s, %u",
                        value.name.c_str(), static_cast<unsigned>(value.type));
        }
    }
    system.close_key(key);
}

// Local machine comes first, so a module name loaded from it wins over the same name from the
// current user. The two session drivers are added without a name check.
void morvane_load_additional_drivers(void) {
    MORVANE_FUNCTION_SCOPE();
    morvane_load_additional_drivers_hive(0, "HKLM");
    morvane_load_additional_drivers_hive(1, "HKCU");
    // The remote-session drivers come after the modules, whatever names the
    // modules carry.
    morvane_add_device_driver(&morvane_citrix_driver);
    morvane_add_device_driver(&morvane_rdp_driver);
}

// Only the function-scope log on this platform; the destroy hook below does nothing.
void morvane_os_init(void) {
    MORVANE_FUNCTION_SCOPE();
}

void morvane_os_destroy(void) {}

}  // extern "C"
