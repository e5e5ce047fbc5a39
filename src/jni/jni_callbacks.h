// The two callbacks that carry the library's events into Java.
#pragma once

#include "morvane/morvane-input.h"

extern "C" {
void morvane_jni_read_callback(morvane_device *device, morvane_input_report *report,
                               uint8_t report_id, uint8_t *report_buffer, uint32_t report_length);
void morvane_jni_device_callback(morvane_hotplug_type type, const char *path);
}
