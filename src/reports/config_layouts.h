// The wire layouts of the operating configuration reports, shared by their
// codecs and by the tests that check them byte by byte.
#pragma once

#include "reports/report_layout.h"

namespace morvane::layouts {

extern const report::Layout power_state;          // report 21
extern const report::Layout device_configure;     // report 15
extern const report::Layout frequency_amplitude;  // report 20
extern const report::Layout operating_modes;      // report 40
extern const report::Layout general_parameters;   // report 41
// Report 91 reads `compression` from bits 0-1 of its byte but writes the
// whole byte, so it has one layout per direction.
extern const report::Layout output_configuration_read;
extern const report::Layout output_configuration_write;
extern const report::Layout peripheral_configuration;  // report 92
extern const report::Layout display_settings;          // report 102

inline constexpr uint8_t kStartupModeReport = 28;

}  // namespace morvane::layouts
