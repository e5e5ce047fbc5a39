// The pad's own table of feature-report lengths (report id included). It is
// written from the pad's report list, not from the library's codecs, so a
// wrong length on either side shows up as a protocol violation.
#include "sim/sim_pad.h"

namespace morvane::sim {

namespace {

struct FixedLength {
    uint8_t id;
    uint16_t length;
};

// Every feature report of a pad with a display, screens and resources,
// except the region reports whose length follows the display information.
constexpr FixedLength kFixedLengths[] = {
    {10, 2},   {11, 65},  {13, 73},    {15, 3},   {16, 2},     {20, 4},   {21, 2},   {22, 9},
    {23, 9},   {25, 134}, {26, 2049},  {27, 35},  {28, 2},     {29, 3},   {40, 5},   {41, 6},
    {42, 2},   {43, 9},   {44, 3},     {50, 18},  {60, 22},    {91, 10},  {92, 17},  {100, 10},
    {101, 2},  {102, 7},  {103, 2049}, {104, 5},  {105, 1031}, {113, 12}, {114, 2},  {115, 2},
    {130, 2},  {131, 49}, {140, 2},    {141, 20}, {142, 1045}, {143, 2},  {144, 18}, {150, 2},
    {153, 2},  {160, 2},  {162, 80},   {163, 2},  {164, 13},   {170, 25}, {171, 2},  {172, 2},
    {230, 69}, {253, 67},
};

// Reports a pad only answers: identity, capabilities, operating modes and
// the ASIC register read-back.
constexpr uint8_t kReadOnly[] = {11, 16, 22, 23, 40, 43, 100};

bool is_screen_or_resource_report(uint8_t id) {
    return id >= 140 && id <= 172;
}

// Reports that draw on or read back the display.
bool is_display_content_report(uint8_t id) {
    return id == 101 || (id >= 103 && id <= 105);
}

}  // namespace

size_t SimPad::report_length(uint8_t id) const {
    if (!profile_.screens_and_resources && is_screen_or_resource_report(id))
        return 0;
    if (!profile_.has_display && is_display_content_report(id))
        return 0;

    const size_t caption = profile_.max_caption_length;
    switch (id) {
        case 110:  // legacy region table
        case 111:  // default legacy region table
            return profile_.region_count * (caption + 29) + 1;
        case 112:  // one legacy region
            return caption + 30;
        case 152:  // one device region
            return caption + 34;
        default:
            break;
    }
    for (const FixedLength &entry : kFixedLengths)
        if (entry.id == id)
            return entry.length;
    return 0;
}

bool SimPad::read_only(uint8_t id) const {
    for (uint8_t entry : kReadOnly)
        if (entry == id)
            return true;
    return false;
}

}  // namespace morvane::sim
