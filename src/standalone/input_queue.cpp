// The input queue: reports and failed reads of the open devices, waiting
// for the client's reads.
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "standalone/list_walk.h"
#include "standalone/server.h"
#include "standalone/server_log.h"

using namespace morvane::standalone;

namespace {

// Devices whose queue is over its limit; one log line per episode. Guarded
// by queueMutex.
std::set<std::string> &overflowing() {
    static auto *paths = new std::set<std::string>;
    return *paths;
}

// Drops the oldest report entries of `path` while it has more than the
// limit. Call with queueMutex held.
void enforce_limit(morvane_remote_server *s, const char *path) {
    uint32_t count = 0;
    for (morvane_list_item *item = s->inputQueue->first; item != nullptr; item = item->next)
        if (same_text(static_cast<morvane_remote_queue_entry *>(item->ptr)->path, path))
            ++count;
    if (count <= MORVANE_REMOTE_QUEUE_LIMIT) {
        overflowing().erase(path);
        return;
    }
    if (overflowing().insert(path).second)
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING,
                    "Input queue of %s is full (%u entries); dropping its oldest reports.", path,
                    static_cast<unsigned>(MORVANE_REMOTE_QUEUE_LIMIT));
    remove_if<morvane_remote_queue_entry>(
        s->inputQueue,
        [&](morvane_remote_queue_entry *entry) {
            if (count <= MORVANE_REMOTE_QUEUE_LIMIT || entry->is_report == 0 ||
                !same_text(entry->path, path))
                return false;
            --count;
            return true;
        },
        free_queue_entry);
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

}  // namespace morvane::standalone

extern "C" {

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
    if (entry == nullptr)
        return;
    morvane_remote_server *s = morvane_remote_state();
    morvane_mutex_lock(&s->queueMutex);
    if (morvane_list_add(s->inputQueue, entry) == nullptr)
        free_queue_entry(entry);
    else if (entry->is_report != 0)
        enforce_limit(s, entry->path);
    morvane_mutex_unlock(&s->queueMutex);
    morvane_event_trigger(&s->pumpEvent);
}

}  // extern "C"
