// The input queue: reports and failed reads of the open devices, waiting
// for the client's reads.
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <string>
#include <unordered_map>

#include "standalone/server.h"
#include "standalone/server_log.h"

using namespace morvane::standalone;

namespace {

// One device's entries: the items of inputQueue that hold them, oldest
// first. Guarded by queueMutex.
struct Backlog {
    // Each pointer is also an item of s->inputQueue, so removing an entry means removing it from
    // both.
    std::deque<morvane_list_item *> items;
    bool overflowing = false;  // over its limit: one log line per episode
};

// Allocated once and never freed, so no static destructor runs on the map at exit.
std::unordered_map<std::string, Backlog> &backlogs() {
    static auto *devices = new std::unordered_map<std::string, Backlog>;
    return *devices;
}

morvane_remote_queue_entry *entry_of(morvane_list_item *item) {
    return static_cast<morvane_remote_queue_entry *>(item->ptr);
}

// Takes the item out of the queue and frees its entry.
void discard(morvane_remote_server *s, morvane_list_item *item) {
    // Taken before the item leaves the list.
    morvane_remote_queue_entry *entry = entry_of(item);
    morvane_list_remove(s->inputQueue, item);
    free_queue_entry(entry);
}

// Drops the oldest report entries of the device while it has more than the
// limit; its failed read stays. Call with queueMutex held.
void enforce_limit(const char *path, Backlog &backlog) {
    // Back at or under the limit, the flag is reset so the next overflow logs again.
    if (backlog.items.size() <= MORVANE_REMOTE_QUEUE_LIMIT) {
        backlog.overflowing = false;
        return;
    }
    if (!backlog.overflowing)
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING,
                    "Input queue of %s is full (%u entries); dropping its oldest reports.", path,
                    static_cast<unsigned>(MORVANE_REMOTE_QUEUE_LIMIT));
    backlog.overflowing = true;
    morvane_remote_server *s = morvane_remote_state();
    // Oldest first, skipping failed reads; with a failed read first and one entry too many, the
    // oldest report behind it is dropped.
    for (auto at = backlog.items.begin();
         backlog.items.size() > MORVANE_REMOTE_QUEUE_LIMIT && at != backlog.items.end();) {
        if (entry_of(*at)->is_report == 0) {
            ++at;
            continue;
        }
        discard(s, *at);
        // erase returns the next position, so `at` stays valid.
        at = backlog.items.erase(at);
    }
}

}  // namespace

namespace morvane::standalone {

void free_queue_entry(morvane_remote_queue_entry *entry) {
    if (entry == nullptr)
        return;
    std::free(entry->path);
    std::free(entry->data);
    std::free(entry->error);
    std::free(entry);
}

void free_read_handle(morvane_remote_read_handle *read) {
    if (read == nullptr)
        return;
    std::free(read->path);
    std::free(read);
}

// Takes no lock itself and removes nothing: up to `limit` entries of the device, oldest first,
// still owned by the queue.
std::vector<morvane_remote_queue_entry *> queued_entries(const char *path, size_t limit) {
    std::vector<morvane_remote_queue_entry *> entries;
    if (path == nullptr)
        return entries;
    const auto found = backlogs().find(path);
    if (found == backlogs().end())
        return entries;
    for (size_t i = 0; i < found->second.items.size() && i < limit; ++i)
        entries.push_back(entry_of(found->second.items[i]));
    return entries;
}

// Removes from the list and the backlog together.
void remove_oldest_entries(const char *path, size_t count) {
    if (path == nullptr)
        return;
    const auto found = backlogs().find(path);
    if (found == backlogs().end())
        return;
    morvane_remote_server *s = morvane_remote_state();
    std::deque<morvane_list_item *> &items = found->second.items;
    for (; count > 0 && !items.empty(); --count) {
        discard(s, items.front());
        items.pop_front();
    }
    // An empty backlog is erased, so the map keeps no keys for devices with nothing queued.
    if (items.empty())
        backlogs().erase(found);
}

void remove_device_entries(const char *path) {
    // The largest count removes every entry of the device.
    remove_oldest_entries(path, std::numeric_limits<size_t>::max());
}

// Unlike the functions above, this one takes queueMutex itself.
void wipe_input_queue() {
    morvane_remote_server *s = morvane_remote_state();
    morvane_mutex_lock(&s->queueMutex);
    while (morvane_list_item *item = s->inputQueue->first) discard(s, item);
    // Each item was freed above, so every backlog now points at nothing.
    backlogs().clear();
    morvane_mutex_unlock(&s->queueMutex);
}

}  // namespace morvane::standalone

extern "C" {

// The raw bytes are copied, so the entry does not depend on the caller's buffer.
void morvane_remote_input_callback(morvane_device *device, morvane_input_report *, uint8_t,
                                   uint8_t *raw, uint32_t length) {
    if (device == nullptr || (raw == nullptr && length > 0))
        return;
    auto *entry = static_cast<morvane_remote_queue_entry *>(
        std::calloc(1, sizeof(morvane_remote_queue_entry)));
    if (entry == nullptr)
        return;
    entry->path = copy_text(device->path);
    entry->is_report = 1;
    entry->len = length;
    // At least one byte is allocated, so a zero-length report still gets non-null data and passes
    // the check below.
    entry->data = static_cast<uint8_t *>(std::malloc(length > 0 ? length : 1));
    if (entry->path == nullptr || entry->data == nullptr) {
        free_queue_entry(entry);
        return;
    }
    if (length > 0)
        std::memcpy(entry->data, raw, length);
    morvane_add_message_to_queue(entry);
}

void morvane_add_message_to_queue(morvane_remote_queue_entry *entry) {
    // Takes ownership in every case: an entry that cannot be queued is freed here.
    if (entry == nullptr || entry->path == nullptr) {
        free_queue_entry(entry);
        return;
    }
    morvane_remote_server *s = morvane_remote_state();
    morvane_mutex_lock(&s->queueMutex);
    morvane_list_item *item = morvane_list_add(s->inputQueue, entry);
    if (item == nullptr) {
        free_queue_entry(entry);
    } else {
        // The device's backlog is created by its first entry.
        Backlog &backlog = backlogs()[entry->path];
        backlog.items.push_back(item);
        // Only a report can trigger dropping; a queued failed read never drops anything.
        if (entry->is_report != 0)
            enforce_limit(entry->path, backlog);
    }
    morvane_mutex_unlock(&s->queueMutex);
    // Triggered after unlocking, even when the entry could not be queued.
    morvane_event_trigger(&s->pumpEvent);
}

}  // extern "C"
