// The simulated pad's display content model (reports 140 to 172).
#include "sim/sim_content.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "sim/sim_legacy_regions.h"
#include "support/byte_helpers.h"

namespace morvane::sim {

namespace {

// Report ids of the content model: the resource reports 140-144, then the device region, screen
// and settings reports.
constexpr uint8_t kResourceIndex = 140;
constexpr uint8_t kResourceInfo = 141;
constexpr uint8_t kResourceBlock = 142;
constexpr uint8_t kResourceDelete = 143;
constexpr uint8_t kResourceAvailability = 144;
constexpr uint8_t kRegionIndex = 150;
constexpr uint8_t kDeviceRegion = 152;
constexpr uint8_t kDeviceRegionDelete = 153;
constexpr uint8_t kScreenIndex = 160;
constexpr uint8_t kScreenReport = 162;
constexpr uint8_t kScreenDelete = 163;
constexpr uint8_t kScreenEdit = 164;
constexpr uint8_t kLimits = 170;
constexpr uint8_t kActiveScreen = 171;
constexpr uint8_t kCommit = 172;

// Resource blocks carry at most 1024 data bytes each, starting at byte 21 of the block report;
// bytes 19 and 20 hold the count of valid bytes, low byte first.
constexpr size_t kBlockSize = 1024;
constexpr size_t kBlockDataOffset = 21;
// A region type of 255 marks an empty region slot; the same value in a resource header's type byte
// means no resource exists at that number.
constexpr uint8_t kTypeNull = 255;
constexpr uint8_t kResourceTypeInvalid = 255;

// Screen report offsets.
constexpr size_t kTimeout = 17, kTimeoutNext = 18, kRegionCount = 19;
// The screen's region numbers start at byte 20 and the next screen of each region at byte 50, at
// the same position: entry i is region byte 20 + i with next screen byte 50 + i, and byte 19
// counts the entries.
constexpr size_t kRegionList = 20, kNextList = 50;

// One complete set of display content; the working, saved and factory copies are each a Layer and
// are copied whole by commit.
struct Layer {
    std::vector<std::vector<uint8_t>> regions;  // region n at n - 1
    std::vector<std::vector<uint8_t>> screens;  // screen n at n - 1
    std::map<uint8_t, SimResource> resources;
};

// A resource being written block by block.
struct Upload {
    // True between a resource's first block and the block that fills its declared size.
    bool open = false;
    uint8_t number = 0;
    uint8_t type = 0;
    // Declared total size, taken from the first block only; later blocks' size and type bytes are
    // not read.
    uint32_t size = 0;
    std::vector<uint8_t> data;
};

// Per-pad state shared by every content handler through the shared pointer captured in install_on,
// and by the accessors below through the registry.
struct Content {
    uint8_t caption_length = 0;
    Layer working, saved, factory;
    // Index registers for the auto-incrementing reads: each get of report 152 or 162 returns the
    // region or screen at the index and then advances it by one.
    uint8_t region_index = 1;
    uint8_t screen_index = 1;
    // Resource numbers start at 0, unlike regions and screens; block_cursor is the byte offset of
    // the next block read from this resource.
    uint8_t resource_index = 0;
    size_t block_cursor = 0;
    uint8_t active = 1;
    Upload upload;

    // Region reports are 34 bytes plus the caption: with a 16-byte caption a region report is 50
    // bytes and the caption sits at bytes 33 to 48.
    size_t region_length() const { return caption_length + 34u; }

    // Any value other than Working or Saved falls through to the factory layer.
    Layer &layer(ContentLayer which) {
        switch (which) {
            case ContentLayer::Working:
                return working;
            case ContentLayer::Saved:
                return saved;
            case ContentLayer::Factory:
                break;
        }
        return factory;
    }
};

// Guards only the map itself; the Content it points to is guarded by the pad's own mutex in the
// accessors below.
std::mutex registry_lock;
std::map<const SimPad *, std::shared_ptr<Content>> &registry() {
    // Allocated once and never freed, so lookups stay valid even while static objects are being
    // destroyed.
    static auto *contents = new std::map<const SimPad *, std::shared_ptr<Content>>;
    return *contents;
}

// Returns a shared pointer copy, so the Content stays alive after registry_lock is released; null
// when no content was installed for this pad.
std::shared_ptr<Content> content_of(const SimPad &pad) {
    std::lock_guard guard(registry_lock);
    auto found = registry().find(&pad);
    return found == registry().end() ? nullptr : found->second;
}

using test_support::le16;
using test_support::le32;
// Little-endian: 0x01020304 is written as 04 03 02 01 starting at offset.
void put32(std::span<uint8_t> bytes, size_t offset, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A legacy record (offsets 0 to C + 28) as the pad's device region report.
std::vector<uint8_t> from_legacy(std::span<const uint8_t> legacy, size_t caption_length) {
    // The report is C + 34 bytes; legacy bytes 0 and 1 (number and type) go to report bytes 1 and
    // 2.
    std::vector<uint8_t> report(caption_length + 34, 0);
    report[0] = kDeviceRegion;
    report[1] = legacy[0];
    report[2] = legacy[1];
    const uint8_t flags = legacy[2];
    // Legacy flag bits 0 and 1 stay in place and legacy bit 4 becomes report bit 2, so legacy
    // flags 0x13 give report flags 0x07; the other legacy bits are dropped.
    report[3] = static_cast<uint8_t>((flags & 0x03) | ((flags & 0x10) ? 0x04 : 0));
    // Legacy bytes 8 to 23 move to report bytes 13 to 28.
    std::copy_n(legacy.begin() + 8, 16, report.begin() + 13);  // rectangle and colours
    switch (legacy[1]) {
        case 0:  // container: ink enable, width 2
            report[29] = legacy[24] & 1;
            report[30] = 2;
            break;
        case 1:  // button: enable, highlight, clear; the caption
            report[29] = legacy[25] & 0x07;
            std::copy_n(legacy.begin() + 28, caption_length, report.begin() + 33);
            break;
        case 2:  // line: width
            report[30] = legacy[25];
            break;
        default:
            break;
    }
    return report;
}

// A device region as the legacy record the pad mirrors it into.
std::vector<uint8_t> to_legacy(std::span<const uint8_t> report, size_t caption_length) {
    // The legacy record is C + 29 bytes, with the caption at byte 28.
    std::vector<uint8_t> legacy(caption_length + 29, 0);
    legacy[0] = report[1];
    legacy[1] = report[2];
    if (report[2] == kTypeNull)
        return legacy;  // an empty slot
    const uint8_t flags = report[3];
    // Report bits 0 and 1 stay, bits 0x04 and 0x08 are always set, and report bit 2 becomes legacy
    // 0x10: report flags 0x07 give 0x1F, which from_legacy turns back into 0x07.
    legacy[2] = static_cast<uint8_t>((flags & 0x03) | 0x04 | 0x08 | ((flags & 0x04) ? 0x10 : 0));
    std::copy_n(report.begin() + 13, 16, legacy.begin() + 8);
    switch (report[2]) {
        case 0:
            legacy[24] = report[29] & 1;
            break;
        case 1:
            legacy[25] = report[29] & 0x07;
            // With bit 0x10 of byte 29 set the legacy caption is left zeroed; only a button with
            // that bit clear carries its caption across.
            if ((report[29] & 0x10) == 0)
                std::copy_n(report.begin() + 33, caption_length, legacy.begin() + 28);
            break;
        case 2:
            legacy[25] = report[30];
            break;
        default:
            break;
    }
    return legacy;
}

// An empty slot keeps its number so a later get still shows which region it is.
std::vector<uint8_t> blank_region(const Content &content, uint8_t number) {
    std::vector<uint8_t> report(content.region_length(), 0);
    report[0] = kDeviceRegion;
    report[1] = number;
    report[2] = kTypeNull;
    return report;
}

std::vector<uint8_t> blank_screen(uint8_t number) {
    std::vector<uint8_t> report(kScreenReportLength, 0);
    report[0] = kScreenReport;
    report[1] = number;
    return report;
}

// Appends one entry and bumps the count; callers check the count against the per-screen limit
// before calling.
void add_screen_region(std::vector<uint8_t> &screen, uint8_t region, uint8_t next) {
    const uint8_t count = screen[kRegionCount];
    screen[kRegionList + count] = region;
    screen[kNextList + count] = next;
    screen[kRegionCount] = static_cast<uint8_t>(count + 1);
}

// Regions come from the legacy defaults passed through from_legacy, so the factory regions match
// the legacy model's defaults; every screen starts blank.
Layer factory_layer(const SimPad &pad, const Content &content) {
    Layer layer;
    for (unsigned n = 1; n <= pad.profile().region_count; ++n)
        layer.regions.push_back(
            from_legacy(default_legacy_region(static_cast<uint8_t>(n), content.caption_length),
                        content.caption_length));
    for (uint8_t n = 1; n <= kContentScreenCount; ++n) layer.screens.push_back(blank_screen(n));
    std::vector<uint8_t> &splash = layer.screens[0];
    // Screen 1 times out after 3 and then shows screen 2.
    splash[kTimeout] = 3;
    splash[kTimeoutNext] = 2;
    std::vector<uint8_t> &signature = layer.screens[1];
    // Screen 2 lists regions 1, 2 and 3, each leading to screen 1.
    for (uint8_t region = 1; region <= 3; ++region) add_screen_region(signature, region, 1);
    return layer;
}

// Refusals of numbers the pad has no item for: protocol violations, since
// the library is expected to stay within the pad's limits.
bool in_range(SimPad &pad, const char *what, unsigned number, size_t count) {
    // Numbers start at 1: with count 4, numbers 1 to 4 pass and 0 or 5 are reported as a
    // violation.
    if (number >= 1 && number <= count)
        return true;
    pad.violation(std::string(what) + ": no item " + std::to_string(number));
    return false;
}

// --- device regions

bool read_region(Content &c, std::span<uint8_t> bytes) {
    // With 3 regions and the index at 1, three gets return regions 1, 2 and 3; the fourth returns
    // false and leaves the index at 4 until the host sets it again.
    const uint8_t index = c.region_index;
    if (index < 1 || index > c.working.regions.size())
        return false;  // the pad answers nothing past its last region
    std::copy(c.working.regions[index - 1].begin(), c.working.regions[index - 1].end(),
              bytes.begin());
    // The index is a byte, so from 255 it wraps to 0, which the next read refuses.
    c.region_index = static_cast<uint8_t>(index + 1);
    return true;
}

void mirror_into_legacy(SimPad &pad, const Content &c, std::span<const uint8_t> report) {
    // Keeps the legacy region view in step with each device region write or delete, on the working
    // layer only.
    put_legacy_region(pad, RegionLayer::Working, to_legacy(report, c.caption_length));
}

bool write_region(Content &c, SimPad &pad, std::span<const uint8_t> bytes) {
    if (!in_range(pad, "device region", bytes[1], c.working.regions.size()))
        return false;
    // Stores the report as sent, at whatever length the host wrote it.
    c.working.regions[bytes[1] - 1].assign(bytes.begin(), bytes.end());
    mirror_into_legacy(pad, c, bytes);
    return true;
}

bool delete_region(Content &c, SimPad &pad, std::span<const uint8_t> bytes) {
    if (!in_range(pad, "device region delete", bytes[1], c.working.regions.size()))
        return false;
    // A deleted region becomes an empty slot, and its legacy mirror holds only the number and the
    // null type.
    c.working.regions[bytes[1] - 1] = blank_region(c, bytes[1]);
    mirror_into_legacy(pad, c, c.working.regions[bytes[1] - 1]);
    return true;
}

// --- screens

bool read_screen(Content &c, std::span<uint8_t> bytes) {
    const uint8_t index = c.screen_index;
    if (index < 1 || index > c.working.screens.size())
        return false;
    std::copy(c.working.screens[index - 1].begin(), c.working.screens[index - 1].end(),
              bytes.begin());
    c.screen_index = static_cast<uint8_t>(index + 1);
    return true;
}

bool write_screen(Content &c, SimPad &pad, std::span<const uint8_t> bytes) {
    if (!in_range(pad, "screen", bytes[1], c.working.screens.size()))
        return false;
    // The region count byte is checked before storing, so a stored screen never claims more
    // entries than the pad allows.
    if (bytes[kRegionCount] > kContentRegionsPerScreen) {
        pad.violation("screen: " + std::to_string(bytes[kRegionCount]) + " regions");
        return false;
    }
    c.working.screens[bytes[1] - 1].assign(bytes.begin(), bytes.end());
    return true;
}

bool delete_screen(Content &c, SimPad &pad, std::span<const uint8_t> bytes) {
    if (!in_range(pad, "screen delete", bytes[1], c.working.screens.size()))
        return false;
    c.working.screens[bytes[1] - 1] = blank_screen(bytes[1]);
    return true;
}

bool edit_screen(Content &c, SimPad &pad, std::span<const uint8_t> bytes) {
    // Edit layout: byte 7 flags (1 add or change next screen, 2 delete, 4 set timeout), byte 8
    // screen, byte 9 region, byte 10 next screen, bytes 11 and 12 timeout and its next screen.
    const uint8_t flags = bytes[7];
    if (!in_range(pad, "screen edit", bytes[8], c.working.screens.size()))
        return false;
    std::vector<uint8_t> &screen = c.working.screens[bytes[8] - 1];
    const uint8_t region = bytes[9];
    uint8_t count = screen[kRegionCount];
    auto first = screen.begin() + kRegionList;
    auto found = std::find(first, first + count, region);
    // at equals count when the region is not listed.
    const size_t at = static_cast<size_t>(found - first);
    // An add with the list already full is refused without a violation; bits set together are
    // applied in the order add, delete, timeout.
    if ((flags & 1) != 0) {  // add, or a new next screen for a region already there
        if (at < count)
            screen[kNextList + at] = bytes[10];
        else if (count < kContentRegionsPerScreen)
            add_screen_region(screen, region, bytes[10]);
        else
            return false;
    }
    // Deleting region 7 from [4, 7, 9] gives [4, 9] with the freed third entry zeroed and the
    // count set to 2; deleting a region not listed changes nothing.
    if ((flags & 2) != 0 && at < count) {  // delete: later entries move up
        for (size_t i = at; i + 1 < count; ++i) {
            screen[kRegionList + i] = screen[kRegionList + i + 1];
            screen[kNextList + i] = screen[kNextList + i + 1];
        }
        --count;
        screen[kRegionList + count] = 0;
        screen[kNextList + count] = 0;
        screen[kRegionCount] = count;
    }
    if ((flags & 4) != 0) {
        screen[kTimeout] = bytes[11];
        screen[kTimeoutNext] = bytes[12];
    }
    return true;
}

// --- resources

uint32_t space_used(const Layer &layer) {
    // Counts only completed resources; the bytes of an upload still open are not included.
    uint32_t used = 0;
    for (const auto &[number, value] : layer.resources)
        used += static_cast<uint32_t>(value.data.size());
    return used;
}

// Byte 1 the number and byte 2 the type, then size and checksum as 32-bit little-endian values at
// size_offset and four bytes later; with no resource only the number and type 255 are written.
void put_resource_header(std::span<uint8_t> bytes, uint8_t number, const SimResource *value,
                         size_t size_offset) {
    bytes[1] = number;
    bytes[2] = value != nullptr ? value->type : kResourceTypeInvalid;
    if (value == nullptr)
        return;
    put32(bytes, size_offset, static_cast<uint32_t>(value->data.size()));
    put32(bytes, size_offset + 4, resource_checksum(value->data));
}

// Looks only at the working layer.
const SimResource *indexed_resource(const Content &c) {
    auto found = c.working.resources.find(c.resource_index);
    return found == c.working.resources.end() ? nullptr : &found->second;
}

bool read_info(Content &c, std::span<uint8_t> bytes) {
    // The reply is cleared first so a missing resource leaves size and checksum at zero.
    std::fill(bytes.begin() + 1, bytes.end(), uint8_t{0});
    put_resource_header(bytes, c.resource_index, indexed_resource(c), 4);
    return true;
}

// The next block of the indexed resource; after the last block the cursor
// starts over.
bool read_block(Content &c, std::span<uint8_t> bytes) {
    std::fill(bytes.begin() + 1, bytes.end(), uint8_t{0});
    const SimResource *value = indexed_resource(c);
    put_resource_header(bytes, c.resource_index, value, 5);
    if (value == nullptr)
        return true;
    const size_t size = value->data.size();
    // For a 2500-byte resource, reads from cursor 0 return 1024, 1024 and then 452 bytes, after
    // which the cursor goes back to 0; an empty resource returns count 0 each time.
    const size_t count = std::min(kBlockSize, size - std::min(c.block_cursor, size));
    bytes[19] = static_cast<uint8_t>(count & 0xFF);
    bytes[20] = static_cast<uint8_t>(count >> 8);
    std::copy_n(value->data.begin() + static_cast<long>(c.block_cursor), count,
                bytes.begin() + kBlockDataOffset);
    // The cursor is not tied to a resource number; only a write of report 140 resets it.
    c.block_cursor += count;
    if (c.block_cursor >= size)
        c.block_cursor = 0;
    return true;
}

bool write_block(Content &c, SimPad &pad, std::span<const uint8_t> bytes) {
    const uint8_t number = bytes[1];
    // Resource numbers run from 0 to kContentResourceCount - 1.
    if (number >= kContentResourceCount) {
        pad.violation("resource block: no resource " + std::to_string(number));
        return false;
    }
    const uint32_t size = le32(bytes, 5);
    Upload &upload = c.upload;
    // The first block of a resource, or a block for a different number, starts a new upload and
    // drops any other upload still open.
    if (!upload.open || upload.number != number) {
        // Replacing an existing resource may reuse its space, since it is counted in room here.
        uint32_t room = kContentResourceSpace - space_used(c.working);
        if (auto old = c.working.resources.find(number); old != c.working.resources.end())
            room += static_cast<uint32_t>(old->second.data.size());
        // Refused without a violation, since running out of space is a state the host can meet.
        if (size > room)
            return false;  // no room: refused
        upload = Upload{true, number, bytes[2], size, {}};
    }
    // The pad takes at most a block, and never more than the size it was told.
    const size_t valid = std::min<size_t>(le16(bytes, 19), kBlockSize);
    // For a declared size of 1500, a first block of 1024 valid bytes is taken whole and a second
    // block of 1024 has only 476 taken.
    const size_t take = std::min(valid, static_cast<size_t>(upload.size) - upload.data.size());
    upload.data.insert(upload.data.end(), bytes.begin() + kBlockDataOffset,
                       bytes.begin() + static_cast<long>(kBlockDataOffset + take));
    // A declared size of 0 completes on its first block with empty data.
    if (upload.data.size() >= upload.size) {
        // The resource only becomes visible to reads once it is complete.
        c.working.resources[number] = SimResource{upload.type, std::move(upload.data)};
        upload = Upload{};
    }
    return true;
}

bool read_availability(Content &c, std::span<uint8_t> bytes) {
    std::fill(bytes.begin() + 1, bytes.end(), uint8_t{0});
    // Byte 1 is the number of free resource slots, bytes 2 to 5 the free space in bytes.
    bytes[1] = static_cast<uint8_t>(kContentResourceCount - c.working.resources.size());
    put32(bytes, 2, kContentResourceSpace - space_used(c.working));
    return true;
}

// --- limits, active screen, commit

bool read_limits(const SimPad &pad, Content &c, std::span<uint8_t> bytes) {
    // Bytes 1 to 8: screen count, region count, regions per screen, resource count, caption
    // length, text width twice, text height.
    std::fill(bytes.begin() + 1, bytes.end(), uint8_t{0});
    bytes[1] = kContentScreenCount;
    bytes[2] = static_cast<uint8_t>(c.working.regions.size());
    bytes[3] = kContentRegionsPerScreen;
    bytes[4] = kContentResourceCount;
    bytes[5] = c.caption_length;
    bytes[6] = pad.profile().text_width;
    bytes[7] = pad.profile().text_width;
    bytes[8] = pad.profile().text_height;
    return true;
}

// 1 saves working into saved, 0 reverts working to saved and 90 resets both to factory and makes
// screen 1 active; each copies the whole layer, resources included, but leaves the index
// registers, block cursor and any open upload as they are.
bool commit(Content &c, SimPad &pad, std::span<const uint8_t> bytes) {
    switch (bytes[1]) {
        case 1:
            c.saved = c.working;
            return true;
        case 0:
            c.working = c.saved;
            return true;
        case 90:
            c.working = c.saved = c.factory;
            c.active = 1;
            return true;
        default:
            pad.violation("screen and region commit: value " + std::to_string(bytes[1]));
            return false;
    }
}

using Get = std::function<bool(Content &, SimPad &, std::span<uint8_t>)>;
using Set = std::function<bool(Content &, SimPad &, std::span<const uint8_t>)>;

// Each lambda holds its own copy of the shared pointer, so the Content lives as long as any
// installed handler; a null get or set leaves that side of the handler empty.
void install_on(SimPad &pad, const std::shared_ptr<Content> &content, uint8_t id, Get get,
                Set set) {
    ReportHandler handler;
    if (get)
        handler.get = [content, get](SimPad &p, std::span<uint8_t> bytes) {
            return get(*content, p, bytes);
        };
    if (set)
        handler.set = [content, set](SimPad &p, std::span<const uint8_t> bytes) {
            return set(*content, p, bytes);
        };
    pad.install(id, std::move(handler));
}

void install_content(SimPad &pad) {
    // Only pads that declare the device region report get a content model.
    if (!pad.declares(kDeviceRegion))
        return;
    auto content = std::make_shared<Content>();
    content->caption_length = pad.profile().max_caption_length;
    content->factory = factory_layer(pad, *content);
    // Working and saved start as copies of factory, so a commit of 0 or 90 right after start
    // changes nothing.
    content->working = content->saved = content->factory;
    {
        std::lock_guard guard(registry_lock);
        // Registered before the handlers are installed, so the accessors below can find it.
        registry()[&pad] = content;
    }

    // Builds handlers for a byte member through a pointer to member, so the region and screen
    // index registers share one get and one set.
    auto index_get = [](uint8_t Content::*reg) {
        return [reg](Content &c, SimPad &, std::span<uint8_t> bytes) {
            bytes[1] = c.*reg;
            return true;
        };
    };
    auto index_set = [](uint8_t Content::*reg) {
        return [reg](Content &c, SimPad &, std::span<const uint8_t> bytes) {
            c.*reg = bytes[1];
            return true;
        };
    };
    install_on(pad, content, kRegionIndex, index_get(&Content::region_index),
               index_set(&Content::region_index));
    install_on(pad, content, kScreenIndex, index_get(&Content::screen_index),
               index_set(&Content::screen_index));
    install_on(pad, content, kResourceIndex, index_get(&Content::resource_index),
               [](Content &c, SimPad &, std::span<const uint8_t> bytes) {
                   c.resource_index = bytes[1];
                   // Byte 1 of report 140 is taken as the resource number with no range check.
                   c.block_cursor = 0;  // a new index starts from the first block
                   return true;
               });

    install_on(
        pad, content, kDeviceRegion,
        [](Content &c, SimPad &, std::span<uint8_t> b) { return read_region(c, b); }, write_region);
    install_on(pad, content, kDeviceRegionDelete, nullptr, delete_region);
    install_on(
        pad, content, kScreenReport,
        [](Content &c, SimPad &, std::span<uint8_t> b) { return read_screen(c, b); }, write_screen);
    install_on(pad, content, kScreenDelete, nullptr, delete_screen);
    install_on(pad, content, kScreenEdit, nullptr, edit_screen);
    install_on(
        pad, content, kLimits,
        [](Content &c, SimPad &p, std::span<uint8_t> b) { return read_limits(p, c, b); }, nullptr);
    install_on(
        pad, content, kActiveScreen,
        [](Content &c, SimPad &, std::span<uint8_t> b) {
            b[1] = c.active;
            return true;
        },
        [](Content &c, SimPad &p, std::span<const uint8_t> b) {
            // The active screen must be a screen number from 1 to the screen count.
            if (!in_range(p, "active screen", b[1], c.working.screens.size()))
                return false;
            c.active = b[1];
            return true;
        });
    install_on(pad, content, kCommit, nullptr, commit);

    install_on(
        pad, content, kResourceInfo,
        [](Content &c, SimPad &, std::span<uint8_t> b) { return read_info(c, b); }, nullptr);
    install_on(
        pad, content, kResourceBlock,
        [](Content &c, SimPad &, std::span<uint8_t> b) { return read_block(c, b); }, write_block);
    install_on(pad, content, kResourceDelete, nullptr,
               [](Content &c, SimPad &, std::span<const uint8_t> b) {
                   // Removes from the working layer only; a number with no resource is accepted
                   // and changes nothing.
                   c.working.resources.erase(b[1]);
                   return true;
               });
    install_on(
        pad, content, kResourceAvailability,
        [](Content &c, SimPad &, std::span<uint8_t> b) { return read_availability(c, b); },
        nullptr);
}

// Run for each new pad by the pad's registered installers.
const RegisterInstaller registered{&install_content};

}  // namespace

// The standard reflected CRC-32 with polynomial 0xEDB88320, initial and final value all ones;
// empty data gives 0.
uint32_t resource_checksum(std::span<const uint8_t> data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t byte : data) {
        crc ^= byte;
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied only on a set bit.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Looks up the content first under registry_lock, then reads under the pad's mutex; returns an
// empty vector for a pad without content or a number outside 1 to the region count.
std::vector<uint8_t> device_region(const SimPad &pad, ContentLayer layer, uint8_t number) {
    std::shared_ptr<Content> content = content_of(pad);
    if (content == nullptr)
        return {};
    std::lock_guard guard(pad.mutex());
    const auto &regions = content->layer(layer).regions;
    if (number < 1 || number > regions.size())
        return {};
    return regions[number - 1];
}

void put_device_region(SimPad &pad, ContentLayer layer, std::span<const uint8_t> report) {
    std::shared_ptr<Content> content = content_of(pad);
    if (content == nullptr || report.size() < 2)
        return;
    std::lock_guard guard(pad.mutex());
    auto &regions = content->layer(layer).regions;
    const uint8_t number = report[1];
    if (number < 1 || number > regions.size())
        return;
    // The stored report is padded with zeros or cut to the region length and gets byte 0 set to
    // 152, so a later get returns a full report; unlike a host write, this does not touch the
    // legacy mirror.
    std::vector<uint8_t> bytes(content->region_length(), 0);
    std::copy_n(report.begin(), std::min(report.size(), bytes.size()), bytes.begin());
    bytes[0] = kDeviceRegion;
    regions[number - 1] = std::move(bytes);
}

std::vector<uint8_t> screen_report(const SimPad &pad, ContentLayer layer, uint8_t number) {
    std::shared_ptr<Content> content = content_of(pad);
    if (content == nullptr)
        return {};
    std::lock_guard guard(pad.mutex());
    const auto &screens = content->layer(layer).screens;
    if (number < 1 || number > screens.size())
        return {};
    return screens[number - 1];
}

void put_screen(SimPad &pad, ContentLayer layer, std::span<const uint8_t> report) {
    std::shared_ptr<Content> content = content_of(pad);
    if (content == nullptr || report.size() < 2)
        return;
    std::lock_guard guard(pad.mutex());
    auto &screens = content->layer(layer).screens;
    const uint8_t number = report[1];
    if (number < 1 || number > screens.size())
        return;
    // Like put_device_region, sized to the screen report length with byte 0 forced to 162.
    std::vector<uint8_t> bytes(kScreenReportLength, 0);
    std::copy_n(report.begin(), std::min(report.size(), bytes.size()), bytes.begin());
    bytes[0] = kScreenReport;
    screens[number - 1] = std::move(bytes);
}

std::optional<SimResource> resource(const SimPad &pad, ContentLayer layer, uint8_t number) {
    std::shared_ptr<Content> content = content_of(pad);
    if (content == nullptr)
        return std::nullopt;
    std::lock_guard guard(pad.mutex());
    const auto &resources = content->layer(layer).resources;
    auto found = resources.find(number);
    if (found == resources.end())
        return std::nullopt;
    // Returns a copy of the resource, so callers can keep it after the lock is released.
    return found->second;
}

void put_resource(SimPad &pad, ContentLayer layer, uint8_t number, SimResource value) {
    std::shared_ptr<Content> content = content_of(pad);
    if (content == nullptr)
        return;
    std::lock_guard guard(pad.mutex());
    // Any number is accepted here, and an existing resource at that number is replaced.
    content->layer(layer).resources[number] = std::move(value);
}

uint8_t active_screen(const SimPad &pad) {
    std::shared_ptr<Content> content = content_of(pad);
    // The lock is taken even when the pad has no content; 0 then means no content model.
    std::lock_guard guard(pad.mutex());
    return content == nullptr ? 0 : content->active;
}

uint8_t region_index(const SimPad &pad) {
    std::shared_ptr<Content> content = content_of(pad);
    std::lock_guard guard(pad.mutex());
    return content == nullptr ? 0 : content->region_index;
}

uint8_t screen_index(const SimPad &pad) {
    std::shared_ptr<Content> content = content_of(pad);
    std::lock_guard guard(pad.mutex());
    return content == nullptr ? 0 : content->screen_index;
}

}  // namespace morvane::sim
