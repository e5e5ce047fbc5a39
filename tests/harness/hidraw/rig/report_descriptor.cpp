// Report descriptors of simulated pads.
#include "hidraw/rig/report_descriptor.h"

namespace morvane::hidraw {

namespace {

// HID short-item prefixes: the "16" ones take a two-byte little-endian payload, End Collection
// takes none, and the rest take one byte.
enum : uint8_t {
    kUsagePage16 = 0x06,
    kUsage = 0x09,
    kCollection = 0xA1,
    kEndCollection = 0xC0,
    kReportId = 0x85,
    kLogicalMinimum = 0x15,
    kLogicalMaximum16 = 0x26,
    kReportSize = 0x75,
    kReportCount16 = 0x96,
    kInput = 0x81,
    kFeature = 0xB1,
};

// Report ID, 8-bit fields, count of data bytes, then the main item.
void add_report(std::vector<uint8_t> &out, uint8_t main_item, uint8_t id, uint16_t length) {
    // The length counts the report id byte, which the Report ID item already supplies, so input
    // report 1 of length 6 declares 5 data bytes; a zero length declares none rather than wrapping
    // to 65535.
    const uint16_t count = length > 0 ? static_cast<uint16_t>(length - 1) : 0;
    // Logical maximum 255 goes in two bytes (0xFF, 0x00) so it is not read as a signed -1; the
    // main item's data 0x02 marks the fields as variable.
    out.insert(out.end(),
               {kReportId, id, kUsage, 0x01, kLogicalMinimum, 0x00, kLogicalMaximum16, 0xFF, 0x00,
                kReportSize, 0x08, kReportCount16, static_cast<uint8_t>(count & 0xFF),
                static_cast<uint8_t>(count >> 8), main_item, 0x02});
}

}  // namespace

std::vector<uint8_t> report_descriptor_of(const sim::SimPad &pad) {
    // Vendor usage page 0xFF00, written little-endian as 0x00, 0xFF, then usage 1 and an
    // Application collection.
    std::vector<uint8_t> out = {kUsagePage16, 0x00, 0xFF, kUsage, 0x01, kCollection, 0x01};
    for (const InputReport &input : kPadInputReports)
        add_report(out, kInput, input.id, input.length);
    // Each id from 1 to 254 is asked of the pad, and a zero length means it has no such feature
    // report; id 255 is left to with_feature.
    for (int id = 1; id < 255; ++id) {
        const size_t length = pad.report_length(static_cast<uint8_t>(id));
        if (length != 0)
            add_report(out, kFeature, static_cast<uint8_t>(id), static_cast<uint16_t>(length));
    }
    out.push_back(kEndCollection);
    return out;
}

// A trailing End Collection is dropped first so the new item lands inside the collection, then put
// back; a descriptor not ending in one simply gains the item and an End Collection.
std::vector<uint8_t> with_feature(std::vector<uint8_t> descriptor, uint8_t id, uint16_t length) {
    if (!descriptor.empty() && descriptor.back() == kEndCollection)
        descriptor.pop_back();
    add_report(descriptor, kFeature, id, length);
    descriptor.push_back(kEndCollection);
    return descriptor;
}

}  // namespace morvane::hidraw
