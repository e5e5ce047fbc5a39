// Reader registration, callback snapshots and the deferred release of the
// region tables of a record closed under a reader.
#include "device/input_delivery.h"

#include "device/region_table.h"

namespace morvane::delivery {

namespace {

// Top of this thread's chain of Readers, linked through outer_; the chain stays correct only while
// Readers end in reverse order of creation, as scoped locals do.
thread_local const Reader *innermost = nullptr;

}  // namespace

// Up to eight callbacks stay in inline_; at the ninth, the first eight are copied into spill_ and
// every later one is appended there, and data() switches to spill_ once it is non-empty. Example:
// ten callbacks give spill_ ten entries and count_ 10.
void CallbackSnapshot::assign(const morvane_list *list) {
    has_list_ = list != nullptr;
    count_ = 0;
    spill_.clear();
    if (list == nullptr)
        return;
    for (const morvane_list_item *item = list->first; item != nullptr; item = item->next) {
        auto callback = reinterpret_cast<morvane_input_callback>(item->ptr);
        if (count_ < inline_.size() && spill_.empty()) {
            inline_[count_++] = callback;
            continue;
        }
        if (spill_.empty())
            spill_.assign(inline_.begin(), inline_.begin() + count_);
        spill_.push_back(callback);
        ++count_;
    }
}

// The reader is counted in the same locked section that copies the table pointer and the
// callbacks, so a close that comes later finds readers above zero.
Reader::Reader(morvane_device *device, Kind kind) : device_(device), outer_(innermost) {
    innermost = this;
    if (device == nullptr)
        return;
    std::lock_guard guard(slots::lock());
    slots::Slot &slot = slots::slot_locked(device);
    ++slot.readers;
    slot_ = &slot;
    closes_at_start_ = slot.closes.load(std::memory_order_relaxed);
    if (slot.buttons_ready) {
        view_.regions = const_cast<morvane_device_region_info *>(regions::current_table(device));
        view_.region_count = slot.region_count;
        view_.open = view_.regions != nullptr;
    }
    if (kind == kWithCallbacks)
        callbacks_.assign(device->input_callbacks);
}

Reader::~Reader() {
    innermost = outer_;
    if (slot_ == nullptr)
        return;
    std::lock_guard guard(slots::lock());
    --slot_->readers;
    // Wakes release_record, which waits until only the readers on its own thread remain.
    if (slot_->waiters > 0)
        slots::reader_ended().notify_all();
    if (slot_->readers > 0)
        return;
    // The record was closed while this reader used its tables. Released
    // under the slot lock, so a reopen cannot slip a new table in between.
    if (slot_->release_pending) {
        slot_->release_pending = false;
        regions::release_device_tables(device_);
    }
    if (slot_->forgotten)
        slots::forget_locked(device_);
}

// Compares the close counter with the value read at construction; a reader built on a null device
// has no slot and never reports a close.
bool Reader::closed_since_start() const {
    return slot_ != nullptr && slot_->closes.load(std::memory_order_acquire) != closes_at_start_;
}

const Reader *Reader::current(const morvane_device *device) {
    for (const Reader *reader = innermost; reader != nullptr; reader = reader->outer_)
        if (reader->device_ == device)
            return reader;
    return nullptr;
}

int Reader::on_this_thread(const morvane_device *device) {
    int count = 0;
    for (const Reader *reader = innermost; reader != nullptr; reader = reader->outer_)
        if (reader->device_ == device && reader->slot_ != nullptr)
            ++count;
    return count;
}

}  // namespace morvane::delivery
