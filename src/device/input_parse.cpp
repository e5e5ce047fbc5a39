// Raw input report -> morvane_input_report, and the expected report lengths.
#include "device/input_parse.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "base/byte_order.h"
#include "base/log.h"
#include "device/input_delivery.h"
#include "morvane/morvane-driver.h"

namespace morvane::input {

namespace {

// Byte 0 of every raw report; parse and expected_length both switch on these ids.
constexpr uint8_t kCoordinate = 1;
constexpr uint8_t kExtendedCoordinate = 2;
constexpr uint8_t kAdcValues = 3;
constexpr uint8_t kCardSwipe = 12;
constexpr uint8_t kDebugCoordinate = 254;

// Two bytes starting at offset, read through get2 and narrowed to 16 bits.
uint16_t le16(const uint8_t *bytes, int offset) {
    return static_cast<uint16_t>(get2(bytes, offset));
}

// The enumeration members carry the pad's byte as it came, also values
// outside the enumeration's list, so they are written as plain integers.
template <class Enum>
void store_byte(Enum &member, uint8_t value) {
    // Copying a widened int stores any byte value 0 to 255 without an enum conversion, so a value
    // the enumeration does not list is kept; the assert makes the copy exactly the member's size.
    static_assert(std::is_enum_v<Enum> && sizeof(Enum) == sizeof(int));
    const int widened = value;
    std::memcpy(&member, &widened, sizeof(int));
}

// Bit 0 gives down and bit 4 gives data_source, and the other bits are ignored. Example: flags
// 0x11 set both.
void fill_sample_info(morvane_sample_info &info, uint8_t flags) {
    info.common.down = flags & 0x01;
    info.common.data_source = flags & 0x10;
}

// Uses bytes 0 to 5: flags at 1, x at 2 and 3, y at 4 and 5, which the 6-byte minimum covers.
void parse_coordinate(const uint8_t *bytes, morvane_hid_input_coordinate &out) {
    out.report_id = kCoordinate;
    fill_sample_info(out.sample_info, bytes[1]);
    out.x = le16(bytes, 2);
    out.y = le16(bytes, 4);
}

void parse_adc_values(const uint8_t *bytes, morvane_hid_input_adc_values &out) {
    out.report_id = kAdcValues;
    store_byte(out.data_type, bytes[1]);
    // A data type other than scan or channel is stored in data_type, but adc_data keeps the zeros
    // from calloc.
    if (bytes[1] == MORVANE_ADC_DATA_TYPE_SCAN) {
        morvane_hid_input_scan_values &scan = out.adc_data.scan_values;
        fill_sample_info(scan.sample_info, bytes[2]);
        scan.x_max = le16(bytes, 3);
        scan.x_min = le16(bytes, 5);
        scan.y_max = le16(bytes, 7);
        scan.y_min = le16(bytes, 9);
    } else if (bytes[1] == MORVANE_ADC_DATA_TYPE_CHANNEL) {
        morvane_hid_input_channel_values &channel = out.adc_data.channel_values;
        channel.channel_number = bytes[2];
        channel.sample1 = le16(bytes, 3);
        channel.sample2 = le16(bytes, 5);
        channel.sample3 = le16(bytes, 7);
        channel.sample4 = le16(bytes, 9);
    }
}

// The tracks are copied at their full widths and are not terminated.
void parse_card_swipe(const uint8_t *bytes, morvane_hid_input_card_swipe &out) {
    out.report_id = kCardSwipe;
    store_byte(out.card_format, bytes[1]);
    store_byte(out.track1_status, bytes[2]);
    store_byte(out.track2_status, bytes[3]);
    store_byte(out.track3_status, bytes[4]);
    // The tracks sit at fixed offsets 5, 84 and 124, after the four status bytes at 1 to 4.
    std::memcpy(out.track1, bytes + 5, sizeof out.track1);
    std::memcpy(out.track2, bytes + 84, sizeof out.track2);
    std::memcpy(out.track3, bytes + 124, sizeof out.track3);
}

// Unlike the plain coordinate, the flags are at byte 2; the 22-byte minimum covers the region byte
// at 21.
void parse_debug_coordinate(const uint8_t *bytes, morvane_hid_input_debug_coordinate &out) {
    out.report_id = kDebugCoordinate;
    fill_sample_info(out.sample_info, bytes[2]);
    out.offset = le16(bytes, 3);
    out.x_max = le16(bytes, 5);
    out.x_min = le16(bytes, 7);
    out.y_max = le16(bytes, 9);
    out.y_min = le16(bytes, 11);
    out.x_errcor = le16(bytes, 13);
    out.y_errcor = le16(bytes, 15);
    out.x_mapped = le16(bytes, 17);
    out.y_mapped = le16(bytes, 19);
    out.region = bytes[21];
}

// Frees the partly built report, so every refusal returns null and leaves the caller nothing to
// release.
morvane_input_report *refuse(morvane_input_report *report, const char *text) {
    MORVANE_REPORT_ERROR("%s", text);
    std::free(report);
    return nullptr;
}

morvane_input_report *parse(morvane_device *device, const RegionView &view, const uint8_t *bytes,
                            size_t length) {
    // calloc zeroes the whole report, so members a parser leaves unset read as zero.
    auto *report =
        static_cast<morvane_input_report *>(std::calloc(1, sizeof(morvane_input_report)));
    if (report == nullptr) {
        MORVANE_REPORT_ERROR("Unable to allocate memory for the input report.");
        return nullptr;
    }
    // Narrowed only for the %i format of the logs; the length checks use the full size_t.
    const int logged_length = static_cast<int>(length);
    switch (bytes[0]) {
        case kCoordinate:
            MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "Input Coordinate received of length: %i",
                        logged_length);
            // Each case checks its own minimum from expected_length before reading any byte past
            // 0.
            if (length < expected_length(kCoordinate))
                return refuse(report, "Buffer was too small to be an input coordinate buffer.");
            parse_coordinate(bytes, report->coordinate);
            break;
        case kExtendedCoordinate: {
            MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO,
                        "Input Extended Coordinate received of length: %i", logged_length);
            if (length < expected_length(kExtendedCoordinate))
                return refuse(report,
                              "Buffer was too small to be an extended input coordinate buffer.");
            // Without a device, state refers to these locals, so the button state starts at zero
            // and is not kept after the parse.
            uint8_t no_down = 0;
            uint8_t no_last = 0;
            ButtonState state = device != nullptr
                                    ? ButtonState{device->button_down, device->last_button}
                                    : ButtonState{no_down, no_last};
            // state refers to the device's button_down and last_button, or to the locals above,
            // and the view supplies the region table of the reader.
            synthesise_button(view, state, bytes, *report);
            break;
        }
        case kAdcValues:
            MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "ADC Value received of length: %i",
                        logged_length);
            if (length < expected_length(kAdcValues))
                return refuse(report, "Buffer was too small to be an adc value buffer.");
            parse_adc_values(bytes, report->adc_values);
            break;
        case kCardSwipe:
            if (length < expected_length(kCardSwipe))
                return refuse(report, "Buffer was too small to be a card swipe buffer.");
            parse_card_swipe(bytes, report->card_swipe);
            break;
        case kDebugCoordinate:
            MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "Debug Coordinate received of length: %i",
                        logged_length);
            if (length < expected_length(kDebugCoordinate))
                return refuse(report, "Buffer was too small to be a debug coordinate buffer.");
            parse_debug_coordinate(bytes, report->debug_coordinate);
            break;
        default:
            // An id other than the five known ones is refused, and the report is freed.
            return refuse(report, "Unknown input report in buffer.");
    }
    return report;
}

}  // namespace

morvane_input_report *parse_report(morvane_device *device, const RegionView &view,
                                   const uint8_t *buffer, size_t length) {
    MORVANE_NAMED_FUNCTION_SCOPE("morvane_parse_input_report");
    // A null or empty buffer is refused before byte 0 is read.
    if (buffer == nullptr || length == 0) {
        MORVANE_REPORT_ERROR("Buffer passed into morvane_parse_input_report was null or empty.");
        return nullptr;
    }
    return parse(device, view, buffer, length);
}

// Minimum lengths by report id; 0 marks an unknown id. Example: a buffer whose byte 0 is 12 must
// hold at least 231 bytes.
size_t expected_length(uint8_t report_id) {
    switch (report_id) {
        case kCoordinate:
            return 6;
        case kExtendedCoordinate:
            return 7;
        case kAdcValues:
            return 11;
        case kCardSwipe:
            return 231;
        case kDebugCoordinate:
            return 22;
        default:
            return 0;
    }
}

}  // namespace morvane::input

extern "C" {

// The region table looked at is the one of the delivery under way on this
// thread; called on its own, the parse holds the table for its duration
// only, so region pointers of the result last until the device is closed
// or its table is replaced.
morvane_input_report *morvane_parse_input_report(morvane_device *device, uint8_t *buffer,
                                                 size_t length) {
    using morvane::delivery::Reader;
    // Inside a delivery or another reader of this device on this thread, the parse uses that
    // reader's view and the same table as the delivery around it.
    if (const Reader *reader = Reader::current(device))
        return morvane::input::parse_report(device, reader->regions(), buffer, length);
    // kParseOnly skips copying the callback list, since a bare parse calls no callbacks.
    Reader reader(device, Reader::kParseOnly);
    return morvane::input::parse_report(device, reader.regions(), buffer, length);
}

size_t morvane_get_input_report_expected_length(uint8_t *buffer) {
    MORVANE_FUNCTION_SCOPE();
    if (buffer == nullptr) {
        MORVANE_REPORT_ERROR(
            "Buffer passed into morvane_get_input_report_expected_length was null.");
        return 0;
    }
    // Only byte 0 is read, so a one-byte buffer is enough here.
    const size_t length = morvane::input::expected_length(buffer[0]);
    if (length == 0)
        MORVANE_REPORT_ERROR("Unknown input report in buffer.");
    return length;
}

// The report comes from calloc in parse, so free releases it, and a null report does nothing, as
// with free.
void morvane_free_input_report(morvane_input_report *report) {
    MORVANE_FUNCTION_SCOPE();
    std::free(report);
}

}  // extern "C"
