// Decoding and encoding one record through its layout, for byte-level
// codec tests.
#pragma once

#include <cstdint>
#include <vector>

#include "reports/report_family.h"
#include "reports/report_layout.h"

namespace morvane_test {

// Decodes `wire` (padded with zeros to the report's length) into a record.
template <class Record>
Record decoded(const morvane::report::Layout &layout, std::vector<uint8_t> wire) {
    wire.resize(layout.length);
    Record record{};
    morvane::report::decode(layout.fields, wire.data(), &record);
    return record;
}

// The report buffer a setter would send for `record`.
template <class Record>
std::vector<uint8_t> encoded(const morvane::report::Layout &layout, const Record &record) {
    morvane::report::Buffer buffer;
    morvane::report::encode_record(layout, record, buffer);
    return {buffer.begin(), buffer.begin() + layout.length};
}

}  // namespace morvane_test
