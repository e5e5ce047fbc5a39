// The simulated pad's legacy region store (reports 110 to 115).
#include "sim/sim_legacy_regions.h"
#include "support/byte_helpers.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace morvane::sim {

namespace {

// Report ids of the region family. 110 and 111 get only a read handler below, and 112 to 115 get
// only a write handler.
constexpr uint8_t kTable = 110;
constexpr uint8_t kDefaultTable = 111;
constexpr uint8_t kSetRegion = 112;
constexpr uint8_t kUpdateRegion = 113;
constexpr uint8_t kDeleteRegion = 114;
constexpr uint8_t kCommit = 115;

// Bytes of a region record besides the caption. record_length() adds the pad's caption length, so
// a caption length of 20 gives 49-byte records.
constexpr size_t kFixedRecordLength = 29;

using Slots = std::vector<std::vector<uint8_t>>;

// One pad's region records in three layers. Index n - 1 of each layer holds region n. The registry
// and every installed handler share the store through a shared_ptr.
struct Store {
    uint8_t caption_length = 0;
    Slots working;
    Slots committed;
    Slots factory;

    size_t record_length() const { return caption_length + kFixedRecordLength; }

    // Factory, and any value outside the three enumerators, falls through to the factory layer.
    Slots &layer(RegionLayer which) {
        switch (which) {
            case RegionLayer::Working:
                return working;
            case RegionLayer::Committed:
                return committed;
            case RegionLayer::Factory:
                break;
        }
        return factory;
    }
};

// Stores by pad; entries of pads that are gone are replaced when a new pad
// takes the address. Guarded by the pad's own lock once found.
std::mutex registry_lock;
// The map is allocated once and never deleted, so it is not destroyed at program exit.
std::map<const SimPad *, std::shared_ptr<Store>> &stores() {
    static auto *registry = new std::map<const SimPad *, std::shared_ptr<Store>>;
    return *registry;
}

// Returns a copy of the shared_ptr, so the store stays alive after the registry lock is released.
// It is null for a pad that does not declare report 110, because install_legacy_regions returns
// before registering such a pad.
std::shared_ptr<Store> store_of(const SimPad &pad) {
    std::lock_guard guard(registry_lock);
    auto found = stores().find(&pad);
    return found == stores().end() ? nullptr : found->second;
}

using test_support::put_le16;

struct Rgba {
    uint8_t r, g, b, a;
};

// Writes the foreground RGBA at record bytes 16 to 19 and the background at bytes 20 to 23.
void put_colours(std::vector<uint8_t> &record, Rgba foreground, Rgba background) {
    const uint8_t bytes[] = {foreground.r, foreground.g, foreground.b, foreground.a,
                             background.r, background.g, background.b, background.a};
    std::copy(std::begin(bytes), std::end(bytes), record.begin() + 16);
}

// Copies at most caption_length characters from byte 28. With a caption length of 4, "Cancel" is
// stored as "Canc", and the remaining bytes keep their zero fill.
void put_caption(std::vector<uint8_t> &record, uint8_t caption_length, std::string_view text) {
    std::copy_n(text.begin(), std::min<size_t>(text.size(), caption_length), record.begin() + 28);
}

// Region numbers are 1-based. With three slots only 1 to 3 pass, and 0 never does.
bool valid_slot(const Store &store, uint8_t number) {
    return number >= 1 && number <= store.working.size();
}

// Byte 0 of the request is the report id, so the record starts at byte 1, and its byte 0 is the
// region number. The slot takes the request's length minus one, not record_length().
bool set_region(Store &store, SimPad &pad, std::span<const uint8_t> bytes) {
    const uint8_t number = bytes[1];
    if (!valid_slot(store, number)) {
        pad.violation("set region: no slot " + std::to_string(number));
        return false;
    }
    store.working[number - 1].assign(bytes.begin() + 1, bytes.end());
    return true;
}

// Function enable: a button's enable bit, a container's ink enable.
bool update_region(Store &store, SimPad &pad, std::span<const uint8_t> bytes) {
    const uint8_t number = bytes[1];
    if (!valid_slot(store, number)) {
        pad.violation("update region: no slot " + std::to_string(number));
        return false;
    }
    std::vector<uint8_t> &record = store.working[number - 1];
    // Request byte 2 holds the new enable state in bit 0 and the visibility in bit 1.
    const bool enable = (bytes[2] & 1) != 0;
    const bool visible = (bytes[2] & 2) != 0;
    // Only the visible flag of record byte 2 changes; the touch, in-use and frame flags are kept.
    record[2] = static_cast<uint8_t>((record[2] & ~kVisible) | (visible ? kVisible : 0));
    // Buttons (type 1) keep their enable bit in byte 25 and containers (type 0) in byte 24, as the
    // default records lay them out. Other types get no enable change.
    const size_t enable_byte = record[1] == 1 ? 25 : 24;
    if (record[1] <= 1)
        record[enable_byte] = static_cast<uint8_t>((record[enable_byte] & ~1) | (enable ? 1 : 0));
    // Request bytes 4 to 7 replace the foreground colour at record bytes 16 to 19.
    std::copy_n(bytes.begin() + 4, 4, record.begin() + 16);
    return true;
}

bool delete_region(Store &store, SimPad &pad, std::span<const uint8_t> bytes) {
    const uint8_t number = bytes[1];
    if (!valid_slot(store, number)) {
        pad.violation("delete region: no slot " + std::to_string(number));
        return false;
    }
    // The slot is not removed. It becomes a zero record of full length that keeps its number in
    // byte 0, so later reads still list it.
    std::vector<uint8_t> empty(store.record_length(), 0);
    empty[0] = number;
    store.working[number - 1] = std::move(empty);
    return true;
}

// Value 1 saves the working layer into the committed layer, and value 0 restores the working layer
// from it. The factory layer is never touched here.
bool commit(Store &store, SimPad &pad, std::span<const uint8_t> bytes) {
    switch (bytes[1]) {
        case 1:
            store.committed = store.working;
            return true;
        case 0:
            store.working = store.committed;
            return true;
        default:
            pad.violation("region commit: value " + std::to_string(bytes[1]));
            return false;
    }
}

// Concatenates the records after the id byte. Three records of 49 bytes fill bytes 1 to 147, so
// the report's declared length has to cover byte 0 plus every record.
void write_table(const Slots &slots, std::span<uint8_t> bytes) {
    size_t offset = 1;
    for (const auto &record : slots) {
        std::copy(record.begin(), record.end(), bytes.begin() + offset);
        offset += record.size();
    }
}

void install_legacy_regions(SimPad &pad) {
    // Pads that do not declare report 110 get no store, no handlers and no registry entry.
    if (!pad.declares(kTable))
        return;
    auto store = std::make_shared<Store>();
    store->caption_length = pad.profile().max_caption_length;
    // Slots beyond the three defaults come back from default_legacy_region as zero records
    // carrying only their number.
    for (unsigned n = 1; n <= pad.profile().region_count; ++n)
        store->factory.push_back(
            default_legacy_region(static_cast<uint8_t>(n), store->caption_length));
    // All three layers start as equal copies of the factory records.
    store->working = store->committed = store->factory;
    {
        std::lock_guard guard(registry_lock);
        stores()[&pad] = store;
    }

    // Each handler captures the store, which therefore lives as long as the pad keeps its
    // handlers. The handlers run from SimPad::access under the pad's lock, as legacy_region and
    // put_legacy_region also do.
    pad.install(kTable, ReportHandler{[store](SimPad &, std::span<uint8_t> bytes) {
                                          write_table(store->working, bytes);
                                          return true;
                                      },
                                      nullptr});
    pad.install(kDefaultTable, ReportHandler{[store](SimPad &, std::span<uint8_t> bytes) {
                                                 write_table(store->factory, bytes);
                                                 return true;
                                             },
                                             nullptr});
    pad.install(kSetRegion, ReportHandler{nullptr, [store](SimPad &p, auto bytes) {
                                              return set_region(*store, p, bytes);
                                          }});
    pad.install(kUpdateRegion, ReportHandler{nullptr, [store](SimPad &p, auto bytes) {
                                                 return update_region(*store, p, bytes);
                                             }});
    pad.install(kDeleteRegion, ReportHandler{nullptr, [store](SimPad &p, auto bytes) {
                                                 return delete_region(*store, p, bytes);
                                             }});
    pad.install(kCommit, ReportHandler{nullptr, [store](SimPad &p, auto bytes) {
                                           return commit(*store, p, bytes);
                                       }});
}

const RegisterInstaller registered{&install_legacy_regions};

}  // namespace

// Record layout as built here: byte 0 number, byte 1 type, byte 2 flags, four little-endian 16-bit
// values at bytes 8 to 15, colours at 16 to 23, enable bits at 24 or 25, and the caption from byte
// 28.
std::vector<uint8_t> default_legacy_region(uint8_t number, uint8_t caption_length) {
    std::vector<uint8_t> record(caption_length + kFixedRecordLength, 0);
    record[0] = number;
    const Rgba black{0x00, 0x00, 0x00, 0xFF};
    const Rgba white{0xFF, 0xFF, 0xFF, 0xFF};
    switch (number) {
        case kSigningRegion:  // the signing area: the upper part of the display
            record[1] = 0;    // container
            record[2] = kAcceptTouch | kVisible | kInUse;
            put_le16(record, 8, 0);
            put_le16(record, 10, 239);
            put_le16(record, 12, 0);
            put_le16(record, 14, 47);
            put_colours(record, black, white);
            record[24] = 1;  // ink enable
            break;
        case kOkRegion:
            record[1] = 1;  // button
            record[2] = kAcceptTouch | kVisible | kInUse | kHasFrame;
            put_le16(record, 8, 10);
            put_le16(record, 10, 90);
            put_le16(record, 12, 50);
            put_le16(record, 14, 63);
            put_colours(record, black, white);
            record[25] = 0x03;  // enable, highlight on select
            put_caption(record, caption_length, "OK");
            break;
        case kCancelRegion:
            record[1] = 1;  // button
            record[2] = kAcceptTouch | kVisible | kInUse | kHasFrame;
            put_le16(record, 8, 150);
            put_le16(record, 10, 230);
            put_le16(record, 12, 50);
            put_le16(record, 14, 63);
            put_colours(record, black, white);
            record[25] = 0x05;  // enable, clear on select
            put_caption(record, caption_length, "Cancel");
            break;
        // Any other number, including 0, stays all zero apart from byte 0.
        default:
            break;
    }
    return record;
}

std::vector<uint8_t> legacy_region(const SimPad &pad, RegionLayer layer, uint8_t number) {
    // The store is found under the registry lock first, and its slots are then read under the
    // pad's lock; the two locks are never held together.
    std::shared_ptr<Store> store = store_of(pad);
    if (store == nullptr)
        return {};
    std::lock_guard guard(pad.mutex());
    const Slots &slots = store->layer(layer);
    // An unknown pad, or a number outside the layer, gives an empty vector rather than a zero
    // record.
    if (number < 1 || number > slots.size())
        return {};
    return slots[number - 1];
}

void put_legacy_region(SimPad &pad, RegionLayer layer, std::span<const uint8_t> record) {
    std::shared_ptr<Store> store = store_of(pad);
    // An empty record has no region number in byte 0 and is ignored, as is a pad without a store.
    if (store == nullptr || record.empty())
        return;
    std::lock_guard guard(pad.mutex());
    Slots &slots = store->layer(layer);
    const uint8_t number = record[0];
    if (number < 1 || number > slots.size())
        return;
    // The slot always gets full record length. A 10-byte record is padded with zeros, and a longer
    // one is cut at record_length().
    std::vector<uint8_t> bytes(store->record_length(), 0);
    std::copy_n(record.begin(), std::min(record.size(), bytes.size()), bytes.begin());
    slots[number - 1] = std::move(bytes);
}

}  // namespace morvane::sim
