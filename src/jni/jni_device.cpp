/*
 * Tracks the device records that Java Device objects own, in one process-wide map from record
 * address to state guarded by one mutex, and reads a Device's record pointer out of its long
 * field. A read brackets its driver call with begin_read, which stores the baton in user_defined,
 * and end_read, which clears it. A close calls begin_close and then finish_close. Whichever of
 * finish_close and end_read runs last erases the entry and tells its caller to free the record, so
 * a record closed during a read is freed by that read.
 */
#include "jni/jni_device.h"

#include <atomic>
#include <map>
#include <mutex>

#include "jni/jni_cache.h"

namespace morvane::jni {

namespace {

// Allocated once and not deleted, so the lock stays usable while static objects are destroyed at
// exit.
std::mutex &records_lock() {
    static auto *mutex = new std::mutex;
    return *mutex;
}

// reading and closing mark calls in progress; free_after_read hands the free over to the running
// read.
struct State {
    bool reading = false;
    bool closing = false;
    bool free_after_read = false;
};

std::map<morvane_device *, State> &owned_records() {
    // Heap-allocated and not deleted for the same reason as the lock.
    static auto *records = new std::map<morvane_device *, State>;
    return *records;
}

}  // namespace

// A field value of 0 converts to a null record.
morvane_device *record_of(JNIEnv *env, jobject device) {
    return morvane_device_ptr_from_jlong(env->GetLongField(device, morvane_device_ptr_field));
}

bool is_open(const morvane_device *record) {
    // atomic_ref needs a non-const object, and another thread may write the flag while this reads
    // it.
    auto &flag = const_cast<uint8_t &>(record->open);
    return std::atomic_ref<uint8_t>(flag).load(std::memory_order_acquire) != 0;
}

morvane_device *open_device_of(JNIEnv *env, jobject device) {
    // The cache comes first because record_of uses a cached field identifier.
    if (!morvane_global_init(env))
        return nullptr;
    morvane_device *record = record_of(env, device);
    if (record == nullptr || !is_open(record)) {
        morvane_throw_exception_str(env, "Device doesn't appear to be open.");
        return nullptr;
    }
    return record;
}

void set_ptr(JNIEnv *env, jobject device, morvane_device *record) {
    env->CallVoidMethod(device, morvane_device_set_ptr, morvane_void_ptr_to_jlong(record));
}

void Records::adopt(morvane_device *record) {
    std::lock_guard guard(records_lock());
    // Assignment resets the state when the address is already present.
    owned_records()[record] = State{};
}

bool Records::begin_close(morvane_device *record) {
    std::lock_guard guard(records_lock());
    auto found = owned_records().find(record);
    if (found == owned_records().end())
        return false;
    found->second.closing = true;
    return true;
}

bool Records::finish_close(morvane_device *record) {
    std::lock_guard guard(records_lock());
    auto found = owned_records().find(record);
    if (found == owned_records().end())
        return false;
    found->second.closing = false;
    // A read still runs: end_read sees free_after_read and frees the record itself.
    if (found->second.reading) {
        found->second.free_after_read = true;
        return false;
    }
    owned_records().erase(found);
    return true;
}

bool Records::begin_read(morvane_device *record, morvane_jni_read_baton *baton) {
    std::lock_guard guard(records_lock());
    auto found = owned_records().find(record);
    // Refuses a second read of the same record and a read of a record being closed.
    if (found == owned_records().end() || found->second.reading || found->second.closing)
        return false;
    found->second.reading = true;
    record->user_defined = baton;
    return true;
}

Records::ReadEnd Records::end_read(morvane_device *record) {
    std::lock_guard guard(records_lock());
    // Cleared even for a record no longer owned, so no stale baton stays behind.
    record->user_defined = nullptr;
    auto found = owned_records().find(record);
    if (found == owned_records().end())
        return ReadEnd::Kept;
    found->second.reading = false;
    if (found->second.free_after_read) {
        owned_records().erase(found);
        return ReadEnd::Free;
    }
    // Closed when begin_close has run but finish_close has not yet.
    return found->second.closing ? ReadEnd::Closed : ReadEnd::Kept;
}

std::vector<morvane_device *> Records::open_records() {
    std::lock_guard guard(records_lock());
    std::vector<morvane_device *> open;
    for (const auto &[record, state] : owned_records())
        if (is_open(record))
            open.push_back(record);
    return open;
}

}  // namespace morvane::jni
