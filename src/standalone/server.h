// The remote pad server: its process-wide state and the functions that
// handle the protocol on the pads of this machine.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "morvane/morvane-device.h"
#include "morvane/morvane-event.h"
#include "morvane/morvane-input.h"
#include "morvane/morvane-list.h"
#include "morvane/morvane-serial.h"

#define MORVANE_REMOTE_PING_INTERVAL_MS 2500
#define MORVANE_REMOTE_PING_TIMEOUT_MS 10000
#define MORVANE_REMOTE_VERSION_MAJOR 2
#define MORVANE_REMOTE_VERSION_MINOR 0
#define MORVANE_REMOTE_VERSION_RELEASE 0
#define MORVANE_REMOTE_SUPPORTS_BULK 1
// Standard input is read in chunks of at most this many bytes.
#define MORVANE_REMOTE_CHANNEL_CHUNK 4096
// Size of the buffer of a message's text form.
#define MORVANE_REMOTE_PRINT_BUFFER_SIZE 8192
// Error texts built from a format and a request's path hold at most 2047
// characters.
#define MORVANE_REMOTE_ERROR_TEXT_SIZE 2048
// Entries one open device may have waiting in the input queue.
#define MORVANE_REMOTE_QUEUE_LIMIT 2000
// Read requests one open device may have pending; a request past them is
// answered at once with a failure.
#define MORVANE_REMOTE_PENDING_READ_LIMIT 256

extern "C" {

// A local device path and the alias the client knows it by.
typedef struct morvane_remote_device_alias {
    char *path;
    char *alias;
} morvane_remote_device_alias;

// Hung on an open device's user_defined.
typedef struct morvane_remote_device_thread {
    morvane_thread thread;
    uint32_t thread_id;
    uint8_t started;
    uint8_t stopping;  // set before the server closes the device: queue no error
} morvane_remote_device_thread;

// One input report (is_report 1) or failed read (is_report 0) of a device.
typedef struct morvane_remote_queue_entry {
    char *path;
    uint8_t is_report;
    uint32_t len;
    uint8_t *data;
    char *error;
} morvane_remote_queue_entry;

// One read request waiting for input.
typedef struct morvane_remote_read_handle {
    uint32_t seq;
    char *path;
    uint8_t bulk;
    uint32_t max_reports;
} morvane_remote_read_handle;

typedef struct morvane_remote_server {
    morvane_serial_dispatch *remoteDispatch;
    morvane_list *openDevices;
    morvane_mutex openDevicesMutex;
    morvane_list *deviceAliases;
    morvane_mutex deviceAliasesMutex;
    uint32_t aliasCounter;
    morvane_list *inputQueue;
    morvane_mutex queueMutex;
    morvane_list *readHandleMessages;
    morvane_mutex readHandleMutex;
    morvane_event pumpEvent;
    morvane_mutex enumerationMutex;
    uint32_t lastPingTick;
    uint32_t expectedPongSeq;
    morvane_thread pumpThread;
    morvane_thread pingThread;
} morvane_remote_server;

// The server state; null before remote_init.
morvane_remote_server *morvane_remote_state(void);

morvane_error_code morvane_vc_write(const uint8_t *bytes, uint32_t length);
void remote_init(void);

void morvane_handle_message(morvane_messages *message);
void morvane_handle_ping(morvane_messages *message);
void morvane_handle_pong(morvane_messages *message);
void morvane_handle_version_info(morvane_messages *message);
void morvane_timeout_cleanup(void);
void morvane_serial_print_message(const morvane_messages *message, char *buffer);

// Device requests.
void morvane_handle_deviceenum_message(morvane_messages *request);
void morvane_handle_open_message(morvane_messages *request);
void morvane_handle_close_message(morvane_messages *request);
void morvane_handle_set_output(morvane_messages *request);
void morvane_handle_set_feature(morvane_messages *request);
void morvane_handle_get_feature(morvane_messages *request);
morvane_device *morvane_lookup_open_device(const char *path);
// The returned text is an owned copy (free it).
char *morvane_lookup_device_path(const char *text);
char *morvane_get_device_alias(const char *path);
void morvane_remote_hotplug_callback(morvane_hotplug_type type, const char *path);

// Input queue and read pump.
void morvane_remote_input_callback(morvane_device *device, morvane_input_report *report,
                                   uint8_t report_id, uint8_t *raw, uint32_t length);
void morvane_add_message_to_queue(morvane_remote_queue_entry *entry);
void morvane_handle_read_message(morvane_messages *request);
void morvane_handle_read_bulk_message(morvane_messages *request);
morvane_messages *morvane_build_read_response(morvane_remote_read_handle *read);

}  // extern "C"

namespace morvane::standalone {

// Creates the state and the dispatch; starts no thread (remote_init does
// both). Returns the state; a second call returns the same one.
morvane_remote_server *create_state();
// Starts the pump thread (remote_init does); it never ends.
void start_pump_thread();

// Starts the ping thread (remote_init does); it never ends.
void start_ping_thread();

// Test-only: the tick the message handler measures silence with; nullptr
// restores the platform's.
using TickSource = uint32_t (*)();
void set_tick_source_for_testing(TickSource source);
uint32_t tick_now();
// Test-only: the ping thread's pause between pings, and the one write of
// standard output that morvane_vc_write repeats; nullptr restores the
// platform's.
using PingPause = void (*)(uint32_t milliseconds);
void set_ping_pause_for_testing(PingPause pause);
using ChannelWrite = long (*)(const uint8_t *bytes, uint32_t length);
void set_channel_write_for_testing(ChannelWrite write);

// Messages leave in the order they were decided. A sender takes a turn
// where it decides (the pump under the queue locks), and its message goes
// when that turn comes: a reply built under the locks and sent after them
// is never overtaken by a message of the same pad decided later, and no
// queue lock is held while the channel takes its time. Every turn taken must be passed
// by one send (a null message passes it).
using SendTurn = uint64_t;
SendTurn take_send_turn();
void wait_for_turn(SendTurn turn);
void end_turn();
// Senders waiting for their turn now.
int sends_waiting_for_turn();

// Sends a handler's reply in its turn: its text form logged at 300 as
// "Sending: %s", then the message; frees it. `seq_failure` selects the
// failure line that names the sequence number.
void send_reply(morvane_messages *message, bool seq_failure = false,
                SendTurn turn = take_send_turn());
// Sends in its turn without the "Sending" line (pings, hot-plug notices,
// read replies); frees the message. The kind picks the failure line.
enum class QuietSend { Ping, Notice, ReadReply };
void send_quiet(morvane_messages *message, QuietSend kind, SendTurn turn = take_send_turn());

// Cuts the texts of a failure reply (its error text, then the path it
// repeats) so that it fits in MORVANE_SERIAL_BUFFER_SIZE bytes.
void fit_to_message_size(morvane_messages *reply);

// Zeroed memory for the messages the server builds (as calloc).
void *allocate_zeroed(size_t count, size_t size);
// Test-only: what allocate_zeroed uses; nullptr restores calloc.
using Allocate = void *(*)(size_t count, size_t size);
void set_allocation_for_testing(Allocate allocate);

// A zero-filled message of `type`, `seq`.
morvane_messages *new_message(morvane_serial_message_types type, uint32_t seq);
char *copy_text(const char *text);
char *copy_text(const char *text, uint32_t length);

// Open devices.
uint32_t open_device_count();
// Stops and joins the device's read thread after the close that woke it,
// then frees the device record and its thread record.
void set_stopping(morvane_device *device);
void join_read_thread(morvane_device *device);
void free_open_device(morvane_device *device);
bool start_read_thread(morvane_device *device);

// The input queue keeps each device's entries in queue order beside the
// queue itself, so that neither a report nor a read costs more for the
// backlog of other devices. Call these with queueMutex held.
// The oldest `limit` entries of the device at `path`, left in the queue.
std::vector<morvane_remote_queue_entry *> queued_entries(const char *path, size_t limit);
// Removes the oldest `count` entries of the device at `path` and frees them.
void remove_oldest_entries(const char *path, size_t count);
// Removes every entry of the device at `path` and frees it.
void remove_device_entries(const char *path);
// Empties the whole queue (takes queueMutex itself).
void wipe_input_queue();

// Removes the queue entries of `path`, then answers the pending reads of
// `path` with a failure reply carrying `reason`: for a device that closed or
// went away.
void drop_device_input(const char *path, const char *reason);
void free_queue_entry(morvane_remote_queue_entry *entry);
void free_read_handle(morvane_remote_read_handle *read);
// Everything queued and pending is dropped; pending reads get a failure.
void drop_all_input();
// One pump pass; true when it answered a read. Call without locks.
bool pump_pass();

}  // namespace morvane::standalone
