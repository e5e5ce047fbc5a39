// The sensing chip: its reset (42) and raw register access (43 read, 44
// write). None of these waits for an interlock.
#include <cstdio>

#include "morvane/morvane-calibration.h"
#include "reports/report_catalog.h"
#include "reports/report_family.h"

namespace morvane::layouts {

using report::bits_at;
using report::bytes_at;
using report::Field;
using report::flag_at;
using report::Print;
using report::u8_at;

namespace {

using Reset = morvane_hid_feature_asic_reset;
// A 2-byte report whose byte 1 is split into hardware_reset in bit 0 and reserved in bits 1 to 7.
constexpr Field kResetFields[] = {
    {"report_id", MORVANE_MEMBER(Reset, report_id), u8_at(0), Print::HHU},
    {"hardware_reset", MORVANE_MEMBER(Reset, hardware_reset), flag_at(1, 0), Print::HHU},
    {"reserved", MORVANE_MEMBER(Reset, reserved), bits_at(1, 1, 7), Print::HHU},
};

using RegisterGet = morvane_hid_feature_register_get;
// register_info is 8 raw bytes from offset 1, giving 9 bytes in all. Print::None keeps the generic
// printer off it, and morvane_print_asic_register prints it by hand.
constexpr Field kRegisterGetFields[] = {
    {"report_id", MORVANE_MEMBER(RegisterGet, report_id), u8_at(0), Print::HHU},
    {"register_info", MORVANE_MEMBER(RegisterGet, register_info), bytes_at(1, 8), Print::None},
};

using RegisterSet = morvane_hid_feature_register_set;
// Three single bytes at offsets 0 to 2, matching the layout size of 3.
constexpr Field kRegisterSetFields[] = {
    {"report_id", MORVANE_MEMBER(RegisterSet, report_id), u8_at(0), Print::HHU},
    {"register_id", MORVANE_MEMBER(RegisterSet, register_id), u8_at(1), Print::HHU},
    {"register_value", MORVANE_MEMBER(RegisterSet, register_value), u8_at(2), Print::HHU},
};

}  // namespace

// Reset and register set are write only and have no printer.
constexpr report::Layout asic_reset{42, 2, "", 0, kResetFields};
// The label width of 14 is shared by the generic field printer and the hand-printed register_info
// label below.
constexpr report::Layout register_get{43, 9, "morvane_hid_feature_register_get structure:", 14,
                                      kRegisterGetFields};
constexpr report::Layout register_set{44, 3, "", 0, kRegisterSetFields};

}  // namespace morvane::layouts

using namespace morvane;

extern "C" {

morvane_error_code morvane_set_asic_reset(morvane_device *device,
                                          morvane_hid_feature_asic_reset report) {
    MORVANE_FUNCTION_SCOPE();
    return report::set_record(device, layouts::asic_reset, report);
}

morvane_hid_feature_register_get morvane_get_asic_register(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    return report::get_record<morvane_hid_feature_register_get>(device, layouts::register_get);
}

void morvane_get_asic_register_ref(morvane_device *device,
                                   morvane_hid_feature_register_get *report) {
    MORVANE_FUNCTION_SCOPE();
    *report = morvane_get_asic_register(device);
}

// The register bytes go on a line of their own under the label line.
void morvane_print_asic_register(morvane_hid_feature_register_get *report) {
    MORVANE_FUNCTION_SCOPE();
    const report::Layout &layout = layouts::register_get;
    report::print_header(layout.header);
    if (report == nullptr) {
        std::printf("  NULL\n");
        return;
    }
    // fields[0] is report_id, the only field the generic printer handles for this report.
    report::print_field(layout.fields[0], layout.label_width, report);
    // The label is right-aligned in 14 columns, like the generic lines above it.
    std::printf("%*s =\n", layout.label_width, "register_info");
    // Each byte prints as two lowercase hex digits and a space, so 0x0a prints as "0a ".
    for (uint8_t byte : report->register_info) std::printf("%02x ", byte);
    std::printf("\n");
}

morvane_error_code morvane_set_asic_register(morvane_device *device,
                                             morvane_hid_feature_register_set report) {
    MORVANE_FUNCTION_SCOPE();
    return report::set_record(device, layouts::register_set, report);
}

}  // extern "C"
