// The system services the Windows drivers use, as small ports: HID
// enumeration and I/O, events, the hidden notice window, the registry and
// the module loader. The Win32 build implements them in windows/win32/;
// the tests put scripted fakes in their place. No logic lives behind them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace morvane::windows {

using Handle = void *;

enum class EnumResult { Found, NoMore, Failed };

// Why an alertable read wait returned.
enum class Wake { Interrupt, ReadEvent, Apc, Failed };

enum class DeviceString { Manufacturer, Product };

struct ReportLengths {
    uint16_t input = 0;
    uint16_t output = 0;
    uint16_t feature = 0;
};

// One overlapped read. The completion routine fills the last three members
// on the reading thread, during an alertable wait.
struct ReadSlot {
    void *system = nullptr;  // the port's own record of the read
    bool completed = false;
    uint32_t error = 0;
    uint32_t bytes = 0;
};

// How an overlapped read of a file began.
enum class FileRead { Completed, Pending, Failed };

// The procedure of a window of our own: message, its two parameters and the
// answer, as the system hands them over.
using WindowProcedure = intptr_t (*)(Handle window, uint32_t message, uintptr_t wparam,
                                     intptr_t lparam);

// What the notice window reports to the driver, on the window's thread.
class NoticeSink {
  public:
    virtual ~NoticeSink() = default;
    // The window exists (or could not be made): start-up may go on.
    virtual void window_ready(bool made) = 0;
    // A device-interface arrival (true) or removal (false).
    virtual void device_change(bool arrival, const char *path) = 0;
    // Whether the message loop should go on.
    virtual bool keep_running() = 0;
};

// A registry value as the port read it; `data` holds the value's bytes
// followed by two zero bytes, whatever the value held.
struct RegistryValue {
    std::string name;
    uint32_t type = 0;
    std::string data;
};

class Port {
  public:
    virtual ~Port() = default;

    // The calling thread's last system error code, and the system's text for
    // a code ("" when it has none), as the system gives it.
    virtual uint32_t last_error() = 0;
    virtual std::string error_text(uint32_t code) = 0;

    // The present HID device interfaces.
    virtual Handle open_interface_set() = 0;
    virtual EnumResult enum_interface(Handle set, uint32_t index) = 0;
    virtual bool interface_path(Handle set, uint32_t index, std::string &path) = 0;
    virtual void close_interface_set(Handle set) = 0;

    // One device interface, opened for overlapped reading and writing; null
    // when it cannot be opened.
    virtual Handle open_device(const std::string &path) = 0;
    virtual bool attributes(Handle device, uint16_t &vendor, uint16_t &product) = 0;
    virtual bool device_string(Handle device, DeviceString which, std::string &text) = 0;
    virtual bool report_lengths(Handle device, ReportLengths &lengths) = 0;
    virtual void close_handle(Handle handle) = 0;
    virtual Handle create_event() = 0;  // auto-reset, not signalled
    virtual void signal_event(Handle event) = 0;

    // Reads: start, wait alertably on (interrupt, read event), cancel, and
    // wait alertably for anything. end_read frees the slot's system record
    // once the read has completed.
    virtual bool start_read(Handle device, Handle read_event, uint8_t *buffer, size_t length,
                            ReadSlot &slot) = 0;
    virtual Wake wait_read(Handle interrupt, Handle read_event) = 0;
    virtual void cancel_read(Handle device, ReadSlot &slot) = 0;
    virtual void wait_alertably() = 0;
    virtual void end_read(ReadSlot &slot) = 0;

    // Feature reports and output reports. An output write that takes longer
    // than the time-out is cancelled and fails with the time-out code.
    virtual bool get_feature(Handle device, uint8_t *buffer, size_t length) = 0;
    virtual bool set_feature(Handle device, uint8_t *buffer, size_t length) = 0;
    virtual bool write_output(Handle device, const uint8_t *buffer, size_t length,
                              uint32_t timeout_ms) = 0;

    // The hidden notice window: runs on the calling thread until the loop
    // ends; close_notice_window asks it to end from another thread.
    virtual void run_notice_window(NoticeSink &sink) = 0;
    virtual void close_notice_window() = 0;

    // Registry: hive 0 is the local machine, 1 the current user.
    virtual Handle open_key(int hive, const char *path, uint32_t &code) = 0;
    virtual bool value_count(Handle key, uint32_t &count, uint32_t &code) = 0;
    virtual bool read_value(Handle key, uint32_t index, RegistryValue &value, uint32_t &code) = 0;
    virtual void close_key(Handle key) = 0;

    // Modules: load by path (altered search path for absolute ones), find an
    // export. Loaded modules are never unloaded.
    virtual Handle load_module(const char *path, bool altered_search_path, uint32_t &code) = 0;
    virtual void *find_export(Handle module, const char *name) = 0;
    // Loads a module by its plain name (the system's search order) and
    // frees it again; for the session-channel modules, which are unloaded.
    virtual Handle load_named_module(const char *name) {
        uint32_t code = 0;
        return load_module(name, false, code);
    }
    virtual void free_module(Handle) {}

    // Overlapped reads of a file handle that complete through an event:
    // start (Completed fills slot.bytes), the result of a read whose event
    // was signalled (without waiting), and a cancel that returns once the
    // read has finished. end_file_read frees the slot's system record.
    virtual FileRead start_file_read(Handle, Handle, uint8_t *, uint32_t, ReadSlot &) {
        return FileRead::Failed;
    }
    virtual bool file_read_result(Handle, ReadSlot &) { return false; }
    virtual void cancel_file_read(Handle, ReadSlot &) {}
    virtual void end_file_read(ReadSlot &) {}

    // A hidden top-level window of a class of our own, run by the thread
    // that made it: register the class (the module's, standard icon, arrow
    // cursor, light grey background), make and hide the window, retrieve one
    // message of it (translated and dispatched; the system's result: 0 once
    // quit, -1 on failure), destroy it, post the thread's quit message, and
    // send it a message from any thread.
    virtual bool register_window_class(const char *, WindowProcedure) { return false; }
    virtual void unregister_window_class(const char *) {}
    virtual Handle create_hidden_window(const char *) { return nullptr; }
    virtual int pump_window_message(Handle) { return 0; }
    virtual void destroy_window(Handle) {}
    virtual void post_quit() {}
    virtual intptr_t send_window_message(Handle, uint32_t, uintptr_t, intptr_t) { return 0; }

    // The base names of the modules loaded in this process, each cut to
    // `limit` bytes with its zero.
    virtual std::vector<std::string> process_module_names(size_t) { return {}; }
};

// The port in use: the system's, unless a test installed another.
Port &port();
void install_port(Port *replacement);

// The system's port; defined by the Win32 layer, or by the tests.
Port &system_port();

}  // namespace morvane::windows
