// The devices this server has open, and the read thread of each.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "standalone/server.h"
#include "standalone/server_log.h"
#include "standalone/thread_entry.h"

using namespace morvane::standalone;

namespace {

bool is_open(morvane_device *device) {
    return std::atomic_ref<uint8_t>(device->open).load(std::memory_order_acquire) != 0;
}

morvane_remote_device_thread *record_of(morvane_device *device) {
    return static_cast<morvane_remote_device_thread *>(device->user_defined);
}

bool stopping(morvane_remote_device_thread *record) {
    return std::atomic_ref<uint8_t>(record->stopping).load() != 0;
}

// The device's read loop. A failed read is queued for the client's next
// read, unless the server itself is closing the device; either way the loop
// ends, since a read that failed on an open device would fail again at once.
void read_thread(void *argument) {
    auto *device = static_cast<morvane_device *>(argument);
    morvane_remote_device_thread *record = record_of(device);
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "Device reading thread started for %s - %u", device->path,
                static_cast<unsigned>(is_open(device)));
    char *failure = nullptr;
    while (is_open(device) && !stopping(record)) {
        if (morvane_device_read(device) == MORVANE_CODE_SUCCESS)
            continue;
        if (!stopping(record)) {
            failure = copy_text(morvane_get_last_error());
            auto *entry = static_cast<morvane_remote_queue_entry *>(
                std::calloc(1, sizeof(morvane_remote_queue_entry)));
            if (entry != nullptr) {
                entry->path = copy_text(device->path);
                entry->is_report = 0;
                entry->error = copy_text(failure);
                morvane_add_message_to_queue(entry);
            }
        }
        break;
    }
    // The last-error text is the process's, written by every thread: the
    // server's own close of this device may be writing it right now, so
    // the end is logged with the text of this thread's own failure only.
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "Device reading thread ended for %s - %s", device->path,
                failure != nullptr ? failure : "");
    std::free(failure);
}

}  // namespace

namespace morvane::standalone {

uint32_t open_device_count() {
    morvane_remote_server *s = morvane_remote_state();
    morvane_mutex_lock(&s->openDevicesMutex);
    const uint32_t count = morvane_list_count(s->openDevices);
    morvane_mutex_unlock(&s->openDevicesMutex);
    return count;
}

bool start_read_thread(morvane_device *device) {
    auto *record = static_cast<morvane_remote_device_thread *>(
        std::calloc(1, sizeof(morvane_remote_device_thread)));
    if (record == nullptr)
        return false;
    device->user_defined = record;
    morvane_thread_init(&record->thread, thread_entry<read_thread>, device);
#if defined(_WIN32)
    record->thread_id = record->thread.id;  // POSIX threads carry no number
#endif
    record->started = 1;
    return true;
}

void set_stopping(morvane_device *device) {
    if (morvane_remote_device_thread *record = record_of(device))
        std::atomic_ref<uint8_t>(record->stopping).store(1);
}

void join_read_thread(morvane_device *device) {
    morvane_remote_device_thread *record = record_of(device);
    if (record != nullptr && record->started != 0) {
        morvane_thread_join(&record->thread);
        record->started = 0;
    }
}

void free_open_device(morvane_device *device) {
    join_read_thread(device);
    std::free(device->user_defined);
    device->user_defined = nullptr;
    device->next = nullptr;
    morvane_free_device_list(device);
}

}  // namespace morvane::standalone

extern "C" morvane_device *morvane_lookup_open_device(const char *path) {
    morvane_remote_server *s = morvane_remote_state();
    char *local = morvane_lookup_device_path(path);
    morvane_device *found = nullptr;
    for (morvane_list_item *item = s->openDevices->first; item != nullptr; item = item->next) {
        auto *device = static_cast<morvane_device *>(item->ptr);
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_FINE, "Comparing '%s' to '%s'.", local, device->path);
        if (local != nullptr && device->path != nullptr && std::strcmp(local, device->path) == 0) {
            MORVANE_LOG(MORVANE_DEBUG_LEVEL_FINE, "Found match.");
            found = device;
            break;
        }
    }
    if (found == nullptr)
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_FINE, "No match found.");
    std::free(local);
    return found;
}
