// Output configuration (91): what the pad sends and how, with the flag byte
// that saves the settings as defaults or loads the factory settings.
#include <array>
#include <cstdio>

#include "morvane/morvane-config.h"
#include "reports/report_catalog.h"
#include "reports/report_family.h"

namespace morvane::layouts {

using report::bits_at;
using report::Field;
using report::flag_at;
using report::le16_at;
using report::le32_signed_at;
using report::Print;
using report::u8_at;

namespace {

using Output = morvane_hid_feature_output_parameters;

// The two directions differ only in how `compression` sits in byte 6.
constexpr std::array<Field, 7> output_fields(report::Wire compression) {
    // The printer below depends on this order: it reads indices 2 and 3 by position for the mode
    // and compression lines, and prints index 4 onward in a loop. The bytes run as follows: id at
    // 0, output_report in bytes 1 to 4, mode at 5, compression at 6, packets_per_second in bytes 7
    // and 8, and both flags in byte 9, so the table ends at byte 9.
    return {{
        {"report_id", MORVANE_MEMBER(Output, report_id), u8_at(0), Print::HHU},
        {"output_report", MORVANE_MEMBER(Output, output_report), le32_signed_at(1), Print::Hex04L},
        {"real_time", MORVANE_MEMBER(Output, output_mode), u8_at(5), Print::None},
        {"compression", MORVANE_MEMBER(Output, compression), compression, Print::None},
        {"packets_per_second", MORVANE_MEMBER(Output, packets_per_second), le16_at(7), Print::D},
        {"save_as_default", MORVANE_MEMBER(Output, save_as_default), flag_at(9, 0), Print::D},
        {"load_factory_settings", MORVANE_MEMBER(Output, load_factory_settings), flag_at(9, 7),
         Print::D},
    }};
}

// Reads take compression from a bit range starting at bit 0 of byte 6, so other bits of that byte
// never reach the member.
constexpr auto kReadFields = output_fields(bits_at(6, 0, 2));
// Writes send compression as the whole of byte 6. Every other field is identical in the two
// tables.
constexpr auto kWriteFields = output_fields(u8_at(6));

// Shared by both layouts and by the printer, so a read or a hand-printed record shows the same
// heading.
constexpr const char *kHeader = "morvane_hid_feature_output_parameters:";

// Any value that is not one of the three modes prints as UNKNOWN, including a value a caller
// stored out of range.
const char *output_mode_name(int mode) {
    switch (mode) {
        case REAL_TIME:
            return "REAL_TIME";
        case TRANSMIT_ON_CONFIRM:
            return "TRANSMIT_ON_CONFIRM";
        case TRANSMIT_ON_HOST_COMMAND:
            return "TRANSMIT_ON_HOST_COMMAND";
        default:
            return "UNKNOWN";
    }
}

// Same scheme for the four compression values; anything else prints as UNKNOWN.
const char *compression_name(int compression) {
    switch (compression) {
        case MORVANE_OUTPUT_UNCOMPRESSED_LORES:
            return "MORVANE_OUTPUT_UNCOMPRESSED_LORES";
        case MORVANE_OUTPUT_COMPRESSED_LORES:
            return "MORVANE_OUTPUT_COMPRESSED_LORES";
        case MORVANE_OUTPUT_UNCOMPRESSED_HIRES:
            return "MORVANE_OUTPUT_UNCOMPRESSED_HIRES";
        case MORVANE_OUTPUT_COMPRESSED_HIRES:
            return "MORVANE_OUTPUT_COMPRESSED_HIRES";
        default:
            return "UNKNOWN";
    }
}

}  // namespace

// Report 91, ten bytes, labels padded to 24. This is the only layout that decodes compression from
// bits.
constexpr report::Layout output_configuration_read{91, 10, kHeader, 24, kReadFields};
// Used only by the setter, so compression is written back as a full byte.
constexpr report::Layout output_configuration_write{91, 10, kHeader, 24, kWriteFields};

}  // namespace morvane::layouts

using namespace morvane;

extern "C" {

void morvane_get_output_configuration_ref(morvane_device *device,
                                          morvane_hid_feature_output_parameters *report) {
    MORVANE_FUNCTION_SCOPE();
    // Decodes through the read layout, with compression taken from the bit range of byte 6.
    report::read_record_ref(device, layouts::output_configuration_read, report);
}

// Returns by value a copy of whatever the _ref form writes into the local record.
morvane_hid_feature_output_parameters morvane_get_output_configuration(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    morvane_hid_feature_output_parameters record;
    morvane_get_output_configuration_ref(device, &record);
    return record;
}

// The mode and compression lines carry their names; the first four lines
// align in 24 characters and the last three in 23, as this printer always has.
void morvane_print_output_configuration(morvane_hid_feature_output_parameters *report) {
    MORVANE_FUNCTION_SCOPE();
    // The read table supplies the labels and members. Both tables share these and differ only in
    // where compression sits on the wire.
    const auto &fields = layouts::kReadFields;
    // The header prints before the null check, so a null record gives the heading followed by "
    // NULL".
    report::print_header(layouts::kHeader);
    if (report == nullptr) {
        std::printf("  NULL\n");
        return;
    }
    // Enumeration members are read as stored integers: a caller may hold
    // any value in them.
    const auto mode = static_cast<int>(report::read_member(fields[2].member, report));
    const auto compression = static_cast<int>(report::read_member(fields[3].member, report));
    report::print_field(fields[0], 24, report);
    report::print_field(fields[1], 24, report);
    // The label is right-aligned in 24 columns, followed by the stored number and its name, for
    // example "real_time = <n>: <name>".
    std::printf("%*s = %d: %s\n", 24, fields[2].label, mode, layouts::output_mode_name(mode));
    std::printf("%*s = %d: %s\n", 24, fields[3].label, compression,
                layouts::compression_name(compression));
    // Starting at 4 skips the mode and compression fields, which were printed by hand above.
    for (size_t i = 4; i < fields.size(); ++i) report::print_field(fields[i], 23, report);
}

morvane_error_code morvane_set_output_configuration(morvane_device *device,
                                                    morvane_hid_feature_output_parameters report) {
    // Goes through the write layout, so the compression member is sent whole in byte 6.
    return report::set_record_exit_first(device, layouts::output_configuration_write, report);
}

}  // extern "C"
