// Peripheral (magnetic card) configuration (92) and display settings (102).
#include <cstdio>

#include "morvane/morvane-config.h"
#include "reports/report_catalog.h"
#include "reports/report_family.h"

namespace morvane::layouts {

using report::Field;
using report::flag_at;
using report::Print;
using report::u8_at;

namespace {

using Peripheral = morvane_hid_feature_peripheral_configuration;
// MORVANE_RESERVED(n) expands to a field labelled "reserved" followed by n, bound to member
// reserved n at byte 1+n and printed unsigned. For example, MORVANE_RESERVED(3) maps byte 4, so 1
// to 14 cover bytes 2 to 15.
#define MORVANE_RESERVED(n) \
    { "reserved" #n, MORVANE_MEMBER(Peripheral, reserved##n), u8_at(1 + n), Print::U }
// The byte map is: id 0, mag_card_output 1, reserved 2 to 15, and both flags in byte 16 at bits 0
// and 7, giving 17 bytes. The printer handles indices 0 and 1 itself and loops from index 2, so
// the order must hold.
constexpr Field kPeripheralFields[] = {
    {"report_id", MORVANE_MEMBER(Peripheral, report_id), u8_at(0), Print::HHU},
    // Printed as its three output bits rather than as one number.
    {"mag_card_output", MORVANE_MEMBER(Peripheral, mag_card_output), u8_at(1), Print::None},
    MORVANE_RESERVED(1),
    MORVANE_RESERVED(2),
    MORVANE_RESERVED(3),
    MORVANE_RESERVED(4),
    MORVANE_RESERVED(5),
    MORVANE_RESERVED(6),
    MORVANE_RESERVED(7),
    MORVANE_RESERVED(8),
    MORVANE_RESERVED(9),
    MORVANE_RESERVED(10),
    MORVANE_RESERVED(11),
    MORVANE_RESERVED(12),
    MORVANE_RESERVED(13),
    MORVANE_RESERVED(14),
    {"save_as_default", MORVANE_MEMBER(Peripheral, save_as_default), flag_at(16, 0), Print::D},
    {"load_factory_settings", MORVANE_MEMBER(Peripheral, load_factory_settings), flag_at(16, 7),
     Print::D},
};
#undef MORVANE_RESERVED

using Display = morvane_hid_feature_display_settings;
// Seven one-byte fields at offsets 0 to 6. Only set_command prints as plain unsigned; the rest use
// HHU.
constexpr Field kDisplaySettingsFields[] = {
    {"report_id", MORVANE_MEMBER(Display, report_id), u8_at(0), Print::HHU},
    {"brightness", MORVANE_MEMBER(Display, brightness), u8_at(1), Print::HHU},
    {"contrast", MORVANE_MEMBER(Display, contrast), u8_at(2), Print::HHU},
    {"red", MORVANE_MEMBER(Display, red), u8_at(3), Print::HHU},
    {"green", MORVANE_MEMBER(Display, green), u8_at(4), Print::HHU},
    {"blue", MORVANE_MEMBER(Display, blue), u8_at(5), Print::HHU},
    {"set_command", MORVANE_MEMBER(Display, set_command), u8_at(6), Print::U},
};

}  // namespace

// Report 92, 17 bytes. Its label width of 24 is also used by the hand-written bit lines in the
// printer.
constexpr report::Layout peripheral_configuration{
    92, 17, "morvane_hid_feature_peripheral_configuration:", 24, kPeripheralFields};
// Report 102, 7 bytes, with 12-column labels. The generic report::print handles it entirely.
constexpr report::Layout display_settings{
    102, 7, "morvane_hid_feature_display_settings structure:", 12, kDisplaySettingsFields};

}  // namespace morvane::layouts

using namespace morvane;

extern "C" {

void morvane_get_peripheral_configuration_ref(
    morvane_device *device, morvane_hid_feature_peripheral_configuration *report) {
    MORVANE_FUNCTION_SCOPE();
    // The same layout serves both reading and writing, since no field differs by direction.
    report::read_record_ref(device, layouts::peripheral_configuration, report);
}

// Value form built on the _ref form; the display settings below are wired the other way round.
morvane_hid_feature_peripheral_configuration morvane_get_peripheral_configuration(
    morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    morvane_hid_feature_peripheral_configuration record;
    morvane_get_peripheral_configuration_ref(device, &record);
    return record;
}

void morvane_print_peripheral_configuration(morvane_hid_feature_peripheral_configuration *report) {
    MORVANE_FUNCTION_SCOPE();
    const report::Layout &layout = layouts::peripheral_configuration;
    report::print_header(layout.header);
    if (report == nullptr) {
        std::printf("  NULL\n");
        return;
    }
    const int width = layout.label_width;
    // The member is reached through field 1's descriptor, so the printer follows whatever member
    // that entry names.
    const auto output = static_cast<unsigned>(report::read_member(layout.fields[1].member, report));
    report::print_field(layout.fields[0], width, report);
    // Each line tests one mask. For example, a value with only MORVANE_MAG_CARD_KEYBOARD set
    // prints oem_output 0, keyboard_output 1 and keyboard_preamble 0. Bits outside the three masks
    // are never shown.
    std::printf("%*s = %d\n", width, "oem_output", (output & MORVANE_MAG_CARD_OEM_FORMAT) ? 1 : 0);
    std::printf("%*s = %d\n", width, "keyboard_output",
                (output & MORVANE_MAG_CARD_KEYBOARD) ? 1 : 0);
    std::printf("%*s = %d\n", width, "keyboard_preamble",
                (output & MORVANE_MAG_CARD_KEYBOARD_PREAMBLE) ? 1 : 0);
    // Starting at index 2 means mag_card_output itself never prints as a number, only as the three
    // bit lines above.
    for (size_t i = 2; i < layout.fields.size(); ++i)
        report::print_field(layout.fields[i], width, report);
}

morvane_error_code morvane_set_peripheral_configuration(
    morvane_device *device, morvane_hid_feature_peripheral_configuration report) {
    // Writes with the same layout the getter reads, including the reserved bytes, so values read
    // can be sent back unchanged.
    return report::set_record_exit_first(device, layouts::peripheral_configuration, report);
}

morvane_hid_feature_display_settings morvane_get_display_settings(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    // Here the value form does the decoding and the _ref form copies from it, the reverse of the
    // peripheral pair.
    return report::get_record<morvane_hid_feature_display_settings>(device,
                                                                    layouts::display_settings);
}

void morvane_get_display_settings_ref(morvane_device *device,
                                      morvane_hid_feature_display_settings *report) {
    // Writes straight through report, so the caller must pass a writable record.
    MORVANE_FUNCTION_SCOPE();
    *report = morvane_get_display_settings(device);
}

void morvane_print_display_settings(morvane_hid_feature_display_settings *report) {
    MORVANE_FUNCTION_SCOPE();
    // The generic printer uses the layout's header and 12-column labels.
    report::print(layouts::display_settings, report);
}

morvane_error_code morvane_set_display_settings(morvane_device *device,
                                                morvane_hid_feature_display_settings report) {
    MORVANE_FUNCTION_SCOPE();
    // Encodes all seven bytes, set_command included, from the passed copy.
    return report::set_record(device, layouts::display_settings, report);
}

}  // extern "C"
