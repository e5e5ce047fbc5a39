// The serial number (report 27): at most 31 characters; an erased field
// (all 0xFF) reads as an empty text.
#include <algorithm>
#include <cstdio>

#include "base/log.h"
#include "morvane/morvane-device.h"
#include "morvane/morvane-identity.h"
#include "reports/report_catalog.h"
#include "reports/report_family.h"

namespace morvane::identity {

namespace {

using Serial = morvane_hid_feature_serial_number;
// The write key bytes go out with the writer only; a read leaves them 0.
constexpr report::Field kSerialFields[] = {
    {"report_id", MORVANE_MEMBER(Serial, report_id), report::u8_at(0), report::Print::HHU},
    {"serial_number", MORVANE_MEMBER(Serial, serial_number), report::bytes_at(1, 32),
     report::Print::None},
};

constexpr report::Layout kSerial{27, 35, "morvane_hid_feature_serial_number structure:", 14,
                                 kSerialFields};

}  // namespace

}  // namespace morvane::identity

namespace morvane::layouts {

constexpr report::Layout serial_number = identity::kSerial;

}  // namespace morvane::layouts

namespace morvane::identity {}  // namespace morvane::identity

using namespace morvane;

extern "C" {

morvane_hid_feature_serial_number morvane_get_serial_number(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    auto record =
        report::get_record<morvane_hid_feature_serial_number>(device, layouts::serial_number);
    // Byte 32 of the wire never reaches the text: the member keeps room
    // for its terminator.
    record.serial_number[sizeof record.serial_number - 1] = '\0';
    std::replace(std::begin(record.serial_number), std::end(record.serial_number),
                 static_cast<char>(0xFF), '\0');
    return record;
}

void morvane_get_serial_number_ref(morvane_device *device,
                                   morvane_hid_feature_serial_number *report) {
    MORVANE_FUNCTION_SCOPE();
    *report = morvane_get_serial_number(device);
}

void morvane_print_serial_number(morvane_hid_feature_serial_number *report) {
    MORVANE_FUNCTION_SCOPE();
    const report::Layout &layout = layouts::serial_number;
    report::print_header(layout.header);
    if (report == nullptr) {
        std::printf("  NULL\n");
        return;
    }
    report::print_field(layout.fields[0], layout.label_width, report);
    // Bounded by the member, so a record filled by hand without a
    // terminator never reads past it.
    std::printf("%*s = '%.*s'\n", layout.label_width, "serial_number",
                static_cast<int>(sizeof report->serial_number), report->serial_number);
}

}  // extern "C"
