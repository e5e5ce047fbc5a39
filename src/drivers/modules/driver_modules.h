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

}  // extern "C"

namespace morvane::windows {

// The module paths of a multi-string value: up to its first empty string
// or its end, at most ten.
std::vector<std::string> split_multi_string(const std::string &data);

void load_hive(int hive, const char *label);

}  // namespace morvane::windows
