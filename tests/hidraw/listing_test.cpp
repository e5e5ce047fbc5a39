// Listing pads among the hidraw nodes, and the small parsers it uses.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "build_config.h"
#include "drivers/linux/real_driver.h"
#include "hidraw/hidraw_fixture.h"
#include "hidraw/udev_counting.h"

namespace morvane::hidraw {
namespace {

using ::testing::HasSubstr;

// Starts from the default simulated pad and changes only vendor, product and model. Each attached
// node then differs just in the fields the listing filter reads, and every other field keeps the
// default profile's value.
sim::Profile pad_profile(uint16_t vendor, uint16_t product, std::string model = "Simulated Pad") {
    sim::Profile profile = sim::Profile::default_pad();
    profile.vendor_id = vendor;
    profile.product_id = product;
    profile.model = std::move(model);
    return profile;
}

// Inherits the HidrawTest fixture unchanged; the separate name only groups the listing cases.
class ListingTest : public HidrawTest {};

// True only when the udev context, enumeration, device and monitor counters are all zero, so
// nothing taken from udev is still held when it is called.
bool nothing_held(const UdevCounts &counts) {
    return counts.contexts == 0 && counts.enumerations == 0 && counts.devices == 0 &&
           counts.monitors == 0;
}

// The six nodes are attached in order, so their paths run from hidraw0 to hidraw5. Only the first
// and the last have the matching vendor, a product other than the skipped one, a USB parent and a
// readable vendor attribute. That is why the chain holds two records, in node order.
TEST_F(ListingTest, ListsOnlyTheMakersPadsAndSkipsWhatCannotBeLookedAt) {
    attach(pad_profile(MORVANE_USB_VENDOR_ID, 0x0101, "First Pad"));         // hidraw0
    attach(pad_profile(0x046d, 0x0101));                                     // other vendor
    attach(pad_profile(MORVANE_USB_VENDOR_ID, MORVANE_SKIPPED_PRODUCT_ID));  // skipped product
    attach(pad_profile(MORVANE_USB_VENDOR_ID, 0x0102),
           NodeOptions::without_usb_parent());  // I2C touchpad
    attach(pad_profile(MORVANE_USB_VENDOR_ID, 0x0103), NodeOptions::without_vendor_attribute());
    attach(pad_profile(MORVANE_USB_VENDOR_ID, 0x0202, "Second Pad"));  // hidraw5

    // list() is the fixture's helper around listing, and the records are checked in chain order.
    const std::vector<morvane_device *> records = list();

    ASSERT_EQ(records.size(), 2u);
    EXPECT_STREQ(records[0]->path, "/dev/hidraw0");
    EXPECT_EQ(records[0]->vendor_id, MORVANE_USB_VENDOR_ID);
    EXPECT_EQ(records[0]->product_id, 0x0101);
    EXPECT_STREQ(records[0]->manufacturer, "Morvane");
    EXPECT_STREQ(records[0]->model, "First Pad");
    // A listed record is bound to the real driver and starts closed, with open at 0; listing does
    // not open the node.
    EXPECT_EQ(records[0]->driver, &morvane_real_driver);
    EXPECT_EQ(records[0]->open, 0);
    EXPECT_STREQ(records[1]->path, "/dev/hidraw5");
    EXPECT_EQ(records[1]->product_id, 0x0202);
    EXPECT_STREQ(records[1]->model, "Second Pad");

    // The two nodes that cannot be looked at are reported at info level, and no warning is logged,
    // so these skips count as expected cases.
    const auto info = log.messages(MORVANE_DEBUG_LEVEL_INFO);
    EXPECT_THAT(info, ::testing::Contains(HasSubstr("Skipping HID device without a USB parent: ")));
    EXPECT_THAT(info, ::testing::Contains(
                          HasSubstr("Skipping HID device whose USB identifiers cannot be read: ")));
    EXPECT_TRUE(log.messages(MORVANE_DEBUG_LEVEL_WARNING).empty());
}

// A user whose pad is not listed finds in the log which vendor was looked
// for, every node seen and why it was left out.
TEST_F(ListingTest, TheLogNamesTheVendorEveryNodeAndWhyANodeWasSkipped) {
    attach(pad_profile(0x046d, 0xc52b));                                     // hidraw0
    attach(pad_profile(MORVANE_USB_VENDOR_ID, MORVANE_SKIPPED_PRODUCT_ID));  // hidraw1
    attach(pad_profile(MORVANE_USB_VENDOR_ID, 0x0101));                      // hidraw2

    ASSERT_EQ(list().size(), 1u);

    // Formats one expected line with up to two numbers. The second defaults to 0 and is ignored by
    // a format with a single conversion. Vendor and skipped product come from the build
    // configuration, so lines holding them are formatted rather than written out.
    auto text = [](const char *format, unsigned a, unsigned b = 0) {
        char line[160];
        std::snprintf(line, sizeof line, format, a, b);
        return std::string(line);
    };
    // Held as unsigned so they match the %04x conversions passed through the variadic snprintf.
    const unsigned vendor = MORVANE_USB_VENDOR_ID;
    const unsigned skipped = MORVANE_SKIPPED_PRODUCT_ID;
    const auto info = log.messages(MORVANE_DEBUG_LEVEL_INFO);
    const std::string expected[] = {
        text("Listing HID devices of vendor 0x%04x (product 0x%04x is skipped)", vendor, skipped),
        "Found HID device: path: /dev/hidraw0, vendor: 0x046d, product: 0xc52b",
        text("Skipping HID device /dev/hidraw0: vendor 0x046d is not 0x%04x", vendor),
        text("Found HID device: path: /dev/hidraw1, vendor: 0x%04x, product: 0x%04x", vendor,
             skipped),
        text("Skipping HID device /dev/hidraw1: product 0x%04x is the skipped product", skipped),
        text("Found HID device: path: /dev/hidraw2, vendor: 0x%04x, product: 0x0101", vendor),
    };
    // Each expected line must appear verbatim among the info messages, and the streamed text names
    // any line that was missing.
    for (const std::string &line : expected) EXPECT_THAT(info, ::testing::Contains(line)) << line;
    // hidraw2 is the one accepted node, so no skip line may name it.
    EXPECT_THAT(info,
                ::testing::Not(::testing::Contains(HasSubstr("Skipping HID device /dev/hidraw2"))));
}

TEST_F(ListingTest, NoPadGivesAnEmptyChainAndSuccess) {
    attach(pad_profile(0x046d, 0x0101));
    // Seeded with a non-null value so the test shows that listing stores nullptr itself rather
    // than leaving the caller's pointer untouched.
    morvane_device *chain = reinterpret_cast<morvane_device *>(0x1);
    // Only a node of another vendor is attached, so the result is success with an empty chain, not
    // an error.
    EXPECT_EQ(morvane_real_list_devices(&morvane_real_driver, &chain), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(chain, nullptr);
}

TEST_F(ListingTest, ReleasesEveryUdevObjectItTakes) {
    attach(pad_profile(MORVANE_USB_VENDOR_ID, 0x0101));
    attach(pad_profile(MORVANE_USB_VENDOR_ID, 0x0102), NodeOptions::without_usb_parent());
    attach(pad_profile(MORVANE_USB_VENDOR_ID, 0x0103), NodeOptions::without_vendor_attribute());
    attach(pad_profile(0x046d, 0x0101));
    morvane_destroy();  // the hot-plug thread's own objects come and go with events
    // Checked right after destroy, so the later zero check measures what listing alone took and
    // released.
    EXPECT_TRUE(nothing_held(udev_counts()));

    morvane_device *chain = nullptr;
    // The four nodes cover an accepted node, both kinds of unreadable node and a foreign vendor,
    // so each of these skip paths runs before the counters are checked.
    ASSERT_EQ(morvane_real_list_devices(&morvane_real_driver, &chain), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(morvane_count_device_list(chain), 1u);
    morvane_free_device_list(chain);

    EXPECT_TRUE(nothing_held(udev_counts()));
    morvane_init();  // for TearDown
}

// The parser reads lower-case digits only, so "1A2B" gives -1, while "1a2b" gives 1*4096 + 10*256
// + 2*16 + 11 = 6699. A space or a letter past f gives -1. "7fffffff" is the largest accepted
// value, while "80000000", one past INT_MAX, is refused with -1. A null pointer also gives -1.
TEST(HexToDecimal, ReadsLowerCaseHexadecimalOnly) {
    struct Case {
        const char *text;
        int value;
    };
    const Case cases[] = {
        {"1a2b", 6699},        {"1A2B", -1},     {"", 0},       {"0", 0},
        {"ffff", 65535},       {"1d5f", 0x1d5f}, {"12g4", -1},  {" 12", -1},
        {"7fffffff", INT_MAX}, {"80000000", -1}, {nullptr, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(morvane_hex_to_decimal(c.text), c.value) << (c.text ? c.text : "(null)");
}

// Runs the parser over one descriptor and returns the ids it marked, in ascending order. The map
// is first filled with 0xAA, so an entry the parser neither cleared nor set fails the 0-or-1 check
// below.
std::vector<int> declared(const std::vector<uint8_t> &descriptor) {
    uint8_t map[MORVANE_HID_REPORT_MAP_SIZE];
    std::memset(map, 0xAA, sizeof map);
    // A heap copy of exactly the descriptor's size, so a read past its end
    // is caught by the address sanitizer.
    auto bytes = std::make_unique<uint8_t[]>(descriptor.size());
    std::copy(descriptor.begin(), descriptor.end(), bytes.get());
    parse_hid_descriptor(bytes.get(), descriptor.size(), map);
    std::vector<int> ids;
    // Every entry must end as exactly 0 or 1; any other value is either the 0xAA fill left
    // untouched or a stray write.
    for (int id = 0; id < MORVANE_HID_REPORT_MAP_SIZE; ++id) {
        EXPECT_TRUE(map[id] == 0 || map[id] == 1) << id;
        if (map[id] != 0)
            ids.push_back(id);
    }
    return ids;
}

// Each case pairs a raw descriptor with the ids it must yield. The cases cover items cut off at
// the end, long items whose data must be skipped whole, and id 255, which is never recorded
// although ids 0 and 254 are.
TEST(ParseHidDescriptor, RecordsTheDeclaredReportIds) {
    struct Case {
        const char *what;
        std::vector<uint8_t> descriptor;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {"two report ids between other items",
         {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x0D, 0x75, 0x08,
          0x96, 0x07, 0x00, 0xB1, 0x02, 0x85, 0x64, 0xB1, 0x02, 0xC0},
         {13, 100}},
        {"id 255 is not recorded", {0x85, 0xFF, 0x85, 0xFE}, {254}},
        {"id 0 is recorded", {0x85, 0x00}, {0}},
        {"a four-byte item is stepped over", {0x27, 0x85, 0x01, 0x00, 0x00, 0x85, 0x02}, {2}},
        {"a report id with size code 0 still names the next byte", {0x84, 0x07}, {7}},
        {"a report id item cut off at the end", {0x09, 0x01, 0x85}, {}},
        {"an item whose data runs past the end", {0x85, 0x05, 0x96, 0x01}, {5}},
        // Long items are skipped by their own data size; bytes inside one
        // that look like a report id item are data, not items.
        {"a long item holding 0x85 bytes is skipped whole",
         {0xFE, 0x04, 0x10, 0x85, 0x21, 0x85, 0x22, 0x85, 0x03},
         {3}},
        {"a long item with no data", {0xFE, 0x00, 0x10, 0x85, 0x09}, {9}},
        {"a long item cut off after its prefix", {0x85, 0x01, 0xFE}, {1}},
        {"a long item whose data runs past the end", {0x85, 0x02, 0xFE, 0x09, 0x10, 0x85}, {2}},
        {"empty", {}, {}},
    };
    // The case's description is streamed so that a failing case names itself.
    for (const Case &c : cases) EXPECT_EQ(declared(c.descriptor), c.ids) << c.what;
}

// The map is filled with 1 before a call with no descriptor at all, so any entry still at 1
// afterwards shows the parser did not clear the whole map.
TEST(ParseHidDescriptor, ClearsTheMapFirst) {
    uint8_t map[MORVANE_HID_REPORT_MAP_SIZE];
    std::memset(map, 1, sizeof map);
    // A null pointer with length 0 must be accepted and still leave every entry at 0.
    parse_hid_descriptor(nullptr, 0, map);
    EXPECT_EQ(std::count(map, map + MORVANE_HID_REPORT_MAP_SIZE, 0), MORVANE_HID_REPORT_MAP_SIZE);
}

}  // namespace
}  // namespace morvane::hidraw
