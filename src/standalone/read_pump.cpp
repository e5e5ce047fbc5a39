// The client's reads: pending reads, the pump that answers them from the
// input queue, and the replies it builds.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "standalone/list_walk.h"
#include "standalone/server.h"
#include "standalone/server_log.h"

using namespace morvane::standalone;

namespace {

uint32_t length_of(const char *text) {
    return text != nullptr ? static_cast<uint32_t>(std::strlen(text)) : 0;
}

// A failed read reply: READ_RESPONSE carries the text as its report,
// READ_BULK_RESPONSE as its error message.
morvane_messages *failure_reply(uint32_t seq, bool bulk, const char *path, const char *text) {
    morvane_messages *reply =
        new_message(bulk ? MORVANE_MESSAGE_READ_BULK_RESPONSE : MORVANE_MESSAGE_READ_RESPONSE, seq);
    if (reply == nullptr)
        return nullptr;
    if (bulk) {
        auto &r = reply->read_bulk_resp;
        r.path = copy_text(path);
        r.path_len = length_of(r.path);
        r.error_msg = copy_text(text);
        r.error_len = length_of(r.error_msg);
    } else {
        auto &r = reply->read_response;
        r.path = copy_text(path);
        r.path_len = length_of(r.path);
        r.report_len = length_of(text);
        r.report = r.report_len > 0 ? reinterpret_cast<uint8_t *>(copy_text(text)) : nullptr;
    }
    return reply;
}

// Pending reads of the local path `path`. Call with readHandleMutex held.
uint32_t pending_reads_of(morvane_list *reads, const char *path) {
    uint32_t count = 0;
    for (morvane_list_item *item = reads->first; item != nullptr; item = item->next)
        count += same_text(static_cast<morvane_remote_read_handle *>(item->ptr)->path, path);
    return count;
}

enum class Admission { NotOpen, Pending, Full };

// Lists the read as pending for the open device `path` names, unless that
// device has as many reads pending as it may. Call with openDevicesMutex
// held, so a close or detach that follows finds the read and answers it.
Admission admit_read(morvane_messages *request, const char *path, bool bulk) {
    if (morvane_lookup_open_device(path) == nullptr)
        return Admission::NotOpen;
    morvane_remote_server *s = morvane_remote_state();
    auto *read = static_cast<morvane_remote_read_handle *>(
        std::calloc(1, sizeof(morvane_remote_read_handle)));
    if (read == nullptr)
        return Admission::Pending;
    read->seq = request->common.seq_num;
    read->path = morvane_lookup_device_path(path);
    read->bulk = bulk ? 1 : 0;
    read->max_reports = bulk ? request->read_bulk_req.maximum_reports : 0;
    morvane_mutex_lock(&s->readHandleMutex);
    const bool full =
        pending_reads_of(s->readHandleMessages, read->path) >= MORVANE_REMOTE_PENDING_READ_LIMIT;
    if (full || morvane_list_add(s->readHandleMessages, read) == nullptr)
        free_read_handle(read);
    morvane_mutex_unlock(&s->readHandleMutex);
    return full ? Admission::Full : Admission::Pending;
}

void handle_read(morvane_messages *request, bool bulk) {
    morvane_remote_server *s = morvane_remote_state();
    // READ and READ_BULK requests begin alike: path, then the bulk count.
    const char *path = request->read_request.path != nullptr ? request->read_request.path : "";
    const uint32_t seq = request->common.seq_num;
    morvane_mutex_lock(&s->openDevicesMutex);
    const Admission admission = admit_read(request, path, bulk);
    morvane_mutex_unlock(&s->openDevicesMutex);
    if (admission == Admission::Pending) {
        morvane_event_trigger(&s->pumpEvent);
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_FINE,
                    "Successfully added read message to readHandleMessages and released mutex "
                    "(seq: %u).",
                    seq);
        return;
    }
    char text[MORVANE_REMOTE_ERROR_TEXT_SIZE];
    if (admission == Admission::Full)
        std::snprintf(text, sizeof text, "Too many reads are pending for the device: %s", path);
    else
        std::snprintf(text, sizeof text, "Device does not appear to be open: %s", path);
    if (morvane_messages *reply = failure_reply(seq, bulk, path, text))
        send_reply(reply, true);
}

// Size of a bulk reply's encoding before its reports: header, path,
// success and count.
uint32_t bulk_reply_base(uint32_t path_len) {
    return 5 + 4 + path_len + 1 + 4;
}

// A pending read taken out of the list, with the turn of its reply.
struct DroppedRead {
    morvane_remote_read_handle *read;
    SendTurn turn;
};

// Takes the pending reads that `match` selects out of the list; their
// replies' turns are taken here, so they follow every reply the pump built
// before. Call with readHandleMutex held.
template <typename Match>
std::vector<DroppedRead> take_reads(morvane_list *reads, Match match) {
    std::vector<DroppedRead> taken;
    remove_if<morvane_remote_read_handle>(reads, match, [&](morvane_remote_read_handle *read) {
        taken.push_back({read, 0});
        taken.back().turn = take_send_turn();
    });
    return taken;
}

void answer_dropped(const std::vector<DroppedRead> &reads, const char *reason) {
    for (const DroppedRead &dropped : reads) {
        morvane_remote_read_handle *read = dropped.read;
        char *alias = morvane_get_device_alias(read->path);
        send_quiet(failure_reply(read->seq, read->bulk != 0, alias, reason), QuietSend::ReadReply,
                   dropped.turn);
        std::free(alias);
        free_read_handle(read);
    }
}

}  // namespace

namespace morvane::standalone {

bool pump_pass() {
    morvane_remote_server *s = morvane_remote_state();
    // Built under the locks, sent after them: a channel that takes its time
    // holds up neither the devices' read threads nor the read requests. The
    // reads answered left the list under the locks, so nobody else answers
    // them, and each reply's turn is taken there too: whatever is decided
    // after it about the same pad (a close, an unplug) leaves after it.
    struct Reply {
        morvane_messages *message;
        SendTurn turn;
    };
    std::vector<Reply> replies;
    morvane_mutex_lock(&s->queueMutex);
    morvane_mutex_lock(&s->readHandleMutex);
    if (s->readHandleMessages->first == nullptr) {
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING,
                    "Device Read Message Pump: Unable to find current read handle from remote "
                    "side.");
        morvane_event_reset(&s->pumpEvent);
    } else {
        // Devices with nothing queued: their later reads of this pass find
        // nothing either.
        std::vector<const char *> without_input;
        morvane_list_item *item = s->readHandleMessages->first;
        while (item != nullptr) {
            morvane_list_item *next = item->next;
            auto *read = static_cast<morvane_remote_read_handle *>(item->ptr);
            const bool known_empty =
                std::any_of(without_input.begin(), without_input.end(),
                            [&](const char *path) { return same_text(path, read->path); });
            morvane_messages *reply = known_empty ? nullptr : morvane_build_read_response(read);
            if (reply != nullptr) {
                replies.push_back({reply, 0});
                replies.back().turn = take_send_turn();
                morvane_list_remove(s->readHandleMessages, item);
                free_read_handle(read);
            } else if (!known_empty && (read->bulk == 0 || read->max_reports > 0)) {
                without_input.push_back(read->path);
            }
            item = next;
        }
        if (replies.empty())
            morvane_event_reset(&s->pumpEvent);
    }
    morvane_mutex_unlock(&s->readHandleMutex);
    morvane_mutex_unlock(&s->queueMutex);
    for (const Reply &reply : replies) send_quiet(reply.message, QuietSend::ReadReply, reply.turn);
    return !replies.empty();
}

void drop_device_input(const char *path, const char *reason) {
    morvane_remote_server *s = morvane_remote_state();
    morvane_mutex_lock(&s->queueMutex);
    remove_device_entries(path);
    morvane_mutex_unlock(&s->queueMutex);
    morvane_mutex_lock(&s->readHandleMutex);
    auto reads = take_reads(s->readHandleMessages, [&](morvane_remote_read_handle *read) {
        return same_text(read->path, path);
    });
    morvane_mutex_unlock(&s->readHandleMutex);
    answer_dropped(reads, reason);
}

void drop_all_input() {
    morvane_remote_server *s = morvane_remote_state();
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "Pingpong timeout occurred, wiping messages.");
    wipe_input_queue();
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "Pingpong timeout occurred, wiping read queue.");
    morvane_mutex_lock(&s->readHandleMutex);
    auto reads =
        take_reads(s->readHandleMessages, [](morvane_remote_read_handle *) { return true; });
    morvane_mutex_unlock(&s->readHandleMutex);
    answer_dropped(reads, "Session timed out while the read was pending.");
}

}  // namespace morvane::standalone

extern "C" {

void morvane_handle_read_message(morvane_messages *request) {
    MORVANE_FUNCTION_SCOPE();
    handle_read(request, false);
}

void morvane_handle_read_bulk_message(morvane_messages *request) {
    MORVANE_FUNCTION_SCOPE();
    handle_read(request, true);
}

morvane_messages *morvane_build_read_response(morvane_remote_read_handle *read) {
    const bool bulk = read->bulk != 0;
    const uint32_t limit = bulk ? read->max_reports : 1;
    // The entries that answer the read are chosen first and leave the queue
    // only once the reply is built: without memory for it, they stay.
    const std::vector<morvane_remote_queue_entry *> entries = queued_entries(read->path, limit);
    if (entries.empty())
        return nullptr;
    char *alias = morvane_get_device_alias(read->path);
    const uint32_t alias_len = length_of(alias);
    size_t count = 0;
    uint32_t size = bulk_reply_base(alias_len);
    for (morvane_remote_queue_entry *entry : entries) {
        if (entry->is_report == 0) {
            // A failed read answers a read alone; behind reports it waits
            // for the next read.
            if (count == 0)
                count = 1;
            break;
        }
        // A bulk reply stays within the protocol's message size; what does
        // not fit waits for the next read, in order.
        const uint32_t entry_size = 1 + 4 + entry->len;
        if (bulk && count > 0 && size + entry_size > MORVANE_SERIAL_BUFFER_SIZE)
            break;
        size += entry_size;
        ++count;
    }

    morvane_remote_queue_entry *first = entries.front();
    morvane_messages *reply =
        alias == nullptr
            ? nullptr
            : new_message(bulk ? MORVANE_MESSAGE_READ_BULK_RESPONSE : MORVANE_MESSAGE_READ_RESPONSE,
                          read->seq);
    morvane_message_read_bulk_report *reports = nullptr;
    if (reply != nullptr && bulk && first->is_report != 0) {
        reports = static_cast<morvane_message_read_bulk_report *>(
            allocate_zeroed(count, sizeof(morvane_message_read_bulk_report)));
        if (reports == nullptr) {
            morvane_free_message(reply);
            reply = nullptr;
        }
    }
    if (reply == nullptr) {
        std::free(alias);
        return nullptr;
    }

    // Built: the entries hand their bytes and texts over and leave.
    if (bulk) {
        auto &r = reply->read_bulk_resp;
        r.path = alias;
        r.path_len = alias_len;
        r.success = first->is_report;
        if (r.success != 0) {
            r.reports = reports;
            r.report_count = static_cast<uint32_t>(count);
            for (size_t i = 0; i < count; ++i) {
                morvane_message_read_bulk_report &report = r.reports[i];
                report.report_id = entries[i]->len > 0 ? entries[i]->data[0] : 0;
                report.report_len = entries[i]->len;
                if (report.report_len > 0) {
                    report.report = entries[i]->data;
                    entries[i]->data = nullptr;
                }
            }
        } else {
            r.error_msg = first->error;
            r.error_len = length_of(r.error_msg);
            first->error = nullptr;
        }
    } else {
        auto &r = reply->read_response;
        r.path = alias;
        r.path_len = alias_len;
        r.success = first->is_report;
        if (first->is_report != 0) {
            r.report_id = first->len > 0 ? first->data[0] : 0;
            r.report_len = first->len;
            if (first->len > 0) {
                r.report = first->data;
                first->data = nullptr;
            }
        } else {
            r.report_len = length_of(first->error);
            if (r.report_len > 0) {
                r.report = reinterpret_cast<uint8_t *>(first->error);
                first->error = nullptr;
            }
        }
    }
    remove_oldest_entries(read->path, count);
    return reply;
}

}  // extern "C"
