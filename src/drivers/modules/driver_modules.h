// Loading of driver modules named in the registry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "morvane/morvane-device.h"
#include "morvane/morvane-driver.h"

extern "C" {

// Loads one module and registers the driver table it hands out.
void morvane_load_dll(const char *path);
// Whether a registered driver's name equals the name exactly.
uint8_t morvane_driver_name_loaded(const char *name);
// Loads the modules one hive of the registry names (0 local machine, 1
// current user); the label names the hive in the log.
void morvane_load_additional_drivers_hive(int hive, const char *label);

}  // extern "C"

namespace morvane::windows {

// The module paths of a multi-string value: up to its first empty string
// or its end, at most ten.
std::vector<std::string> split_multi_string(const std::string &data);

}  // namespace morvane::windows
