// The plain identity reports: display information (100), capabilities
// (11), version (22), coordinate range (23) and contact count (16).
#include <cstdio>

#include "base/log.h"
#include "morvane/morvane-device.h"
#include "morvane/morvane-identity.h"
#include "reports/report_catalog.h"
#include "reports/report_family.h"

namespace morvane::identity {

using report::bytes_at;
using report::Field;
using report::Layout;
using report::le16_at;
using report::le16_signed_at;
using report::le32_at;
using report::Print;
using report::u8_at;

namespace {

using DisplayInfo = morvane_hid_feature_display_info;
// Offsets follow the wire. Byte 0 is the report id, width and height are little-endian 16-bit
// values at 1 and 3, and bytes 5 to 9 are single-byte fields, ten bytes in all as kDisplayInfo
// states.
constexpr Field kDisplayInfoFields[] = {
    {"report_id", MORVANE_MEMBER(DisplayInfo, report_id), u8_at(0), Print::HHU},
    {"width", MORVANE_MEMBER(DisplayInfo, width), le16_at(1), Print::HU},
    {"height", MORVANE_MEMBER(DisplayInfo, height), le16_at(3), Print::HU},
    {"color_depth", MORVANE_MEMBER(DisplayInfo, color_depth), u8_at(5), Print::HHU},
    {"text_width", MORVANE_MEMBER(DisplayInfo, text_width), u8_at(6), Print::HHU},
    {"text_height", MORVANE_MEMBER(DisplayInfo, text_height), u8_at(7), Print::HHU},
    {"region_count", MORVANE_MEMBER(DisplayInfo, region_count), u8_at(8), Print::HHU},
    {"max_caption_length", MORVANE_MEMBER(DisplayInfo, max_caption_length), u8_at(9), Print::HHU},
};

using Capabilities = morvane_hid_capabilities;
// The last field, a 32-bit value at byte 61, ends at byte 64, so kCapabilities gives 65 bytes. The
// first string is the printed label, so a label such as calibration_x_min need not match the
// member it reads.
constexpr Field kCapabilitiesFields[] = {
    {"report_id", MORVANE_MEMBER(Capabilities, report_id), u8_at(0), Print::HHU},
    {"supported_reports", MORVANE_MEMBER(Capabilities, supported_reports), le16_at(1), Print::HU},
    {"coordinate_modes", MORVANE_MEMBER(Capabilities, coordinate_modes), u8_at(3), Print::HHU},
    {"reserved1", MORVANE_MEMBER(Capabilities, reserved1), u8_at(4), Print::None},
    {"display_id", MORVANE_MEMBER(Capabilities, display_id), u8_at(5), Print::HHU},
    {"brightness_levels", MORVANE_MEMBER(Capabilities, brightness_levels), u8_at(6), Print::HHU},
    {"contrast_levels", MORVANE_MEMBER(Capabilities, contrast_levels), u8_at(7), Print::HHU},
    {"color_depth", MORVANE_MEMBER(Capabilities, color_depth), u8_at(8), Print::HHU},
    {"display_width", MORVANE_MEMBER(Capabilities, display_width), le16_at(9), Print::HU},
    {"display_height", MORVANE_MEMBER(Capabilities, display_height), le16_at(11), Print::HU},
    {"digitizer_width", MORVANE_MEMBER(Capabilities, digitizer_width), le16_at(13), Print::HU},
    {"digitizer_height", MORVANE_MEMBER(Capabilities, digitizer_height), le16_at(15), Print::HU},
    {"coordinate_xmin", MORVANE_MEMBER(Capabilities, coordinate_xmin), le16_at(17), Print::HU},
    {"coordinate_xmax", MORVANE_MEMBER(Capabilities, coordinate_xmax), le16_at(19), Print::HU},
    {"coordinate_ymin", MORVANE_MEMBER(Capabilities, coordinate_ymin), le16_at(21), Print::HU},
    {"coordinate_ymax", MORVANE_MEMBER(Capabilities, coordinate_ymax), le16_at(23), Print::HU},
    {"calibration_x_min", MORVANE_MEMBER(Capabilities, calibration_xmin), le16_at(25), Print::U},
    {"calibration_x_max", MORVANE_MEMBER(Capabilities, calibration_xmax), le16_at(27), Print::U},
    {"calibration_y_min", MORVANE_MEMBER(Capabilities, calibration_ymin), le16_at(29), Print::U},
    {"calibration_y_max", MORVANE_MEMBER(Capabilities, calibration_ymax), le16_at(31), Print::U},
    {"reserved_4", MORVANE_MEMBER(Capabilities, reserved_4), le32_at(33), Print::U},
    {"reserved_5", MORVANE_MEMBER(Capabilities, reserved_5), le32_at(37), Print::U},
    {"mag_reader_id", MORVANE_MEMBER(Capabilities, mag_reader_id), u8_at(41), Print::HHU},
    {"reserved_6", MORVANE_MEMBER(Capabilities, reserved_6), u8_at(42), Print::HHU},
    {"reserved_7", MORVANE_MEMBER(Capabilities, reserved_7), le16_at(43), Print::HU},
    {"supports_screens_resources", MORVANE_MEMBER(Capabilities, supports_screens_resources),
     u8_at(45), Print::U},
    {"reserved_9", MORVANE_MEMBER(Capabilities, reserved_9), u8_at(46), Print::U},
    // The pad sends 16 bits here; the member takes them sign-extended.
    {"reserved_10", MORVANE_MEMBER(Capabilities, reserved_10), le16_signed_at(47), Print::U},
    {"reserved_11", MORVANE_MEMBER(Capabilities, reserved_11), le32_at(49), Print::U},
    {"reserved_12", MORVANE_MEMBER(Capabilities, reserved_12), le32_at(53), Print::U},
    {"reserved_13", MORVANE_MEMBER(Capabilities, reserved_13), le32_at(57), Print::U},
    {"reserved_14", MORVANE_MEMBER(Capabilities, reserved_14), le32_at(61), Print::U},
};

using Version = morvane_hid_feature_version;
// The two version triples print as dotted lines of their own.
constexpr Field kVersionFields[] = {
    {"report_id", MORVANE_MEMBER(Version, report_id), u8_at(0), Print::HHU},
    {"kernel_version", MORVANE_MEMBER(Version, kernel_version), bytes_at(1, 3), Print::None},
    {"firmware_version", MORVANE_MEMBER(Version, firmware_version), bytes_at(4, 3), Print::None},
    {"asic_signature", MORVANE_MEMBER(Version, asic_signature), le16_at(7), Print::HU},
};

using CoordinateRange = morvane_hid_feature_coordinate_range;
// Four little-endian 16-bit bounds follow the id byte, at 1, 3, 5 and 7, so the report ends at
// byte 8 and is 9 bytes long.
constexpr Field kCoordinateRangeFields[] = {
    {"report_id", MORVANE_MEMBER(CoordinateRange, report_id), u8_at(0), Print::HHU},
    {"x_min", MORVANE_MEMBER(CoordinateRange, x_min), le16_at(1), Print::HU},
    {"x_max", MORVANE_MEMBER(CoordinateRange, x_max), le16_at(3), Print::HU},
    {"y_min", MORVANE_MEMBER(CoordinateRange, y_min), le16_at(5), Print::HU},
    {"y_max", MORVANE_MEMBER(CoordinateRange, y_max), le16_at(7), Print::HU},
};

using ContactCount = morvane_hid_feature_contact_count_maximum;
// The report is two bytes: the id and a single-byte maximum contact count.
constexpr Field kContactCountFields[] = {
    {"report_id", MORVANE_MEMBER(ContactCount, report_id), u8_at(0), Print::HHU},
    {"contact_count_max", MORVANE_MEMBER(ContactCount, contact_count_max), u8_at(1), Print::HHU},
};

// Each layout gives the report id, the length in bytes with the id byte counted, the header text,
// the label width and the field table. Display info is report 100 and is 10 bytes long.
constexpr Layout kDisplayInfo{100, 10, "morvane_hid_feature_display_info structure:", 20,
                              kDisplayInfoFields};
// Width 26 is the length of the longest label, supports_screens_resources, so every capabilities
// label fits in the label column.
constexpr Layout kCapabilities{11, 65, "morvane_hid_capabilities structure:", 26,
                               kCapabilitiesFields};
// Version is 9 bytes: the id, two 3-byte triples at bytes 1 and 4, and the 16-bit signature at
// bytes 7 and 8.
constexpr Layout kVersion{22, 9, "morvane_hid_feature_version structure:", 18, kVersionFields};
constexpr Layout kCoordinateRange{23, 9, "morvane_hid_feature_coordinate_range structure:", 10,
                                  kCoordinateRangeFields};
constexpr Layout kContactCount{16, 2, "morvane_hid_feature_contact_count_maximum structure:", 18,
                               kContactCountFields};

// Right-aligns the label in width columns. A value of {1, 4, 12} prints as the label, then " =
// 1.4.12".
void print_triple(const char *label, int width, const uint8_t (&value)[3]) {
    std::printf("%*s = %hhu.%hhu.%hhu\n", width, label, value[0], value[1], value[2]);
}

}  // namespace

}  // namespace morvane::identity

namespace morvane::layouts {

// The getters and printers below reach their tables through these morvane::layouts names, so each
// report's wire layout is defined once and serves both reading and printing.
constexpr report::Layout display_info = identity::kDisplayInfo;
constexpr report::Layout capabilities = identity::kCapabilities;
constexpr report::Layout version = identity::kVersion;
constexpr report::Layout coordinate_range = identity::kCoordinateRange;
constexpr report::Layout contact_count_maximum = identity::kContactCount;

}  // namespace morvane::layouts

using namespace morvane;

extern "C" {

// get_record reads report 100 and decodes it through the display-info field table into the
// returned struct.
morvane_hid_feature_display_info morvane_get_display_info(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    return report::get_record<morvane_hid_feature_display_info>(device, layouts::display_info);
}

// Overwrites *report with the by-value result; report must point to a writable record. The other
// _ref functions below follow the same rule.
void morvane_get_display_info_ref(morvane_device *device,
                                  morvane_hid_feature_display_info *report) {
    MORVANE_FUNCTION_SCOPE();
    *report = morvane_get_display_info(device);
}

// report::print works from the layout's header, label width and field table, so a change to
// kDisplayInfo changes this output.
void morvane_print_display_info(morvane_hid_feature_display_info *report) {
    MORVANE_FUNCTION_SCOPE();
    report::print(layouts::display_info, report);
}

// Follows the same path as display info, using the 65-byte layout for report 11.
morvane_hid_capabilities morvane_get_capabilities(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    return report::get_record<morvane_hid_capabilities>(device, layouts::capabilities);
}

void morvane_get_capabilities_ref(morvane_device *device, morvane_hid_capabilities *report) {
    MORVANE_FUNCTION_SCOPE();
    *report = morvane_get_capabilities(device);
}

void morvane_print_capabilities(morvane_hid_capabilities *report) {
    MORVANE_FUNCTION_SCOPE();
    report::print(layouts::capabilities, report);
}

// Reads report 22 as 9 bytes; the two triples are copied as raw bytes, with no byte-order change.
morvane_hid_feature_version morvane_get_version(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    return report::get_record<morvane_hid_feature_version>(device, layouts::version);
}

void morvane_get_version_ref(morvane_device *device, morvane_hid_feature_version *report) {
    MORVANE_FUNCTION_SCOPE();
    *report = morvane_get_version(device);
}

// Prints by hand rather than through report::print, so the two triples, marked Print::None in the
// table, come out as dotted lines.
void morvane_print_version(morvane_hid_feature_version *report) {
    MORVANE_FUNCTION_SCOPE();
    const report::Layout &layout = layouts::version;
    report::print_header(layout.header);
    // A null record prints the header and then NULL, with no field lines.
    if (report == nullptr) {
        std::printf("  NULL\n");
        return;
    }
    // Indices 0 and 3 are report_id and asic_signature in kVersionFields. Reordering that table
    // changes which fields print here, while the triples keep their place between them.
    report::print_field(layout.fields[0], layout.label_width, report);
    identity::print_triple("kernel_version", layout.label_width, report->kernel_version);
    identity::print_triple("firmware_version", layout.label_width, report->firmware_version);
    report::print_field(layout.fields[3], layout.label_width, report);
}

// Reads report 23 through its 9-byte layout.
morvane_hid_feature_coordinate_range morvane_get_coordinate_range(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    return report::get_record<morvane_hid_feature_coordinate_range>(device,
                                                                    layouts::coordinate_range);
}

void morvane_get_coordinate_range_ref(morvane_device *device,
                                      morvane_hid_feature_coordinate_range *report) {
    MORVANE_FUNCTION_SCOPE();
    *report = morvane_get_coordinate_range(device);
}

// The coordinate-range layout uses label width 10, enough for its longest label, report_id.
void morvane_print_coordinate_range(morvane_hid_feature_coordinate_range *report) {
    MORVANE_FUNCTION_SCOPE();
    report::print(layouts::coordinate_range, report);
}

morvane_hid_feature_contact_count_maximum morvane_get_contact_count_maximum(
    morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    // Reads report 16 through its 2-byte layout.
    return report::get_record<morvane_hid_feature_contact_count_maximum>(
        device, layouts::contact_count_maximum);
}

void morvane_get_contact_count_maximum_ref(morvane_device *device,
                                           morvane_hid_feature_contact_count_maximum *report) {
    MORVANE_FUNCTION_SCOPE();
    *report = morvane_get_contact_count_maximum(device);
}

// Prints the two contact-count fields through the layout, with label width 18.
void morvane_print_contact_count_maximum(morvane_hid_feature_contact_count_maximum *report) {
    MORVANE_FUNCTION_SCOPE();
    report::print(layouts::contact_count_maximum, report);
}

}  // extern "C"
