// The Win32 calls behind the ports of the Windows drivers. Each member is
// one system call or a fixed sequence of them; decisions are made by the
// callers in windows/.
#include <atomic>
#include <cwchar>
#include <vector>

#include "drivers/windows/system_codes.h"
#include "drivers/windows/system_port.h"
#include "drivers/windows/win32/hid_api.h"
// After windows.h, which hid_api.h includes.
#include <psapi.h>

namespace morvane::windows {
namespace {

// Class of the notice window, registered and unregistered by each run_notice_window; while one run
// holds it, RegisterClassExA fails for a second one.
constexpr const char *kWindowClass = "MorvaneNotifications";
// Buffer size in bytes handed to the HID string calls; device_string turns it into wide
// characters.
constexpr DWORD kStringBytes = 2048;
constexpr DWORD kValueNameChars = 255;  // 254 characters and the zero
// Largest value data read_value passes in; a longer value makes RegEnumValueA fail, and its status
// reaches the caller through `code`.
constexpr DWORD kValueDataBytes = 16383;

// Fetched again on every use instead of kept; each call fills a fresh GUID.
GUID hid_class() {
    GUID guid;
    HidD_GetHidGuid(&guid);
    return guid;
}

// The overlapped record of a read and the slot its completion fills.
struct ReadRecord {
    // Must stay the first member: the completion routine gets only the OVERLAPPED pointer and
    // casts it back to the whole record.
    OVERLAPPED overlapped;
    ReadSlot *slot;
};

// Runs as an APC on the thread that called ReadFileEx, and only while that thread is in an
// alertable wait (wait_read or wait_alertably); it just records the outcome in the slot.
VOID CALLBACK morvane_device_read_callback(DWORD error, DWORD bytes, LPOVERLAPPED overlapped) {
    auto *record = reinterpret_cast<ReadRecord *>(overlapped);
    record->slot->error = error;
    record->slot->bytes = bytes;
    record->slot->completed = true;
}

// The notice window of the device thread.
std::atomic<HWND> notice_window{nullptr};
// Shared by the window procedure and the cleanup of run_notice_window, so that the notice window
// is destroyed only once, whichever of them gets there first.
std::atomic<bool> window_destroyed{false};

// Procedure of the notice window; it handles closing and HID interface arrivals and removals.
LRESULT CALLBACK morvane_win_proc_callback(HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam) {
    if (message == WM_CLOSE || message == WM_DESTROY) {
        // DestroyWindow on WM_CLOSE sends WM_DESTROY, which comes back here and finds the flag
        // already set. So DestroyWindow and PostQuitMessage run once per run.
        if (!window_destroyed.exchange(true)) {
            DestroyWindow(window);
            PostQuitMessage(0);
        }
        return 0;
    }
    // For these events lparam points to a DEV_BROADCAST_HDR; a zero lparam is skipped.
    if (message == WM_DEVICECHANGE &&
        (wparam == DBT_DEVICEARRIVAL || wparam == DBT_DEVICEREMOVECOMPLETE) && lparam != 0) {
        auto *header = reinterpret_cast<DEV_BROADCAST_HDR *>(lparam);
        // Zero until run_notice_window stores the sink, so messages that arrive during creation
        // find no sink.
        auto *sink = reinterpret_cast<NoticeSink *>(GetWindowLongPtrA(window, GWLP_USERDATA));
        // Only device-interface broadcasts carry dbcc_name. The path pointer is valid only during
        // this call.
        if (sink != nullptr && header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE)
            sink->device_change(
                wparam == DBT_DEVICEARRIVAL,
                reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_A *>(header)->dbcc_name);
    }
    // Every other message, WM_NCCREATE included, is answered with 1 and gets no default handling.
    // CreateWindowExA needs that nonzero WM_NCCREATE answer to go on.
    return 1;
}

// The procedure of the session window, behind the system's calling
// convention.
std::atomic<WindowProcedure> session_procedure{nullptr};
// Brush of the session window class, owned here from a successful register_window_class until
// unregister_window_class deletes it.
std::atomic<HBRUSH> session_background{nullptr};

LRESULT CALLBACK morvane_session_window_callback(HWND window, UINT message, WPARAM wparam,
                                                 LPARAM lparam) {
    // One procedure for the whole process: every window whose class uses this callback reaches the
    // procedure registered last, and answers 1 when none is stored.
    WindowProcedure procedure = session_procedure.load();
    return procedure != nullptr ? procedure(window, message, wparam, lparam) : 1;
}

// The overlapped record of a file read.
struct FileReadRecord {
    // Held on the heap from start_file_read to end_file_read so the OVERLAPPED outlives the
    // pending read.
    OVERLAPPED overlapped;
};

// Member functions that return handles give null on failure, mapping INVALID_HANDLE_VALUE where
// the system uses it. Other failures reach the caller through the thread's last error or a `code`
// out-parameter.
class Win32Port : public Port {
  public:
    uint32_t last_error() override { return GetLastError(); }

    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and writes its address
    // through the buffer argument, hence the cast of &text. The text is freed with LocalFree.
    std::string error_text(uint32_t code) override {
        char *text = nullptr;
        const DWORD length =
            FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                               FORMAT_MESSAGE_ALLOCATE_BUFFER,
                           nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                           reinterpret_cast<LPSTR>(&text), 0, nullptr);
        // `length` excludes the terminating zero; a code the system has no text for yields 0 and
        // so "".
        std::string result = length > 0 && text != nullptr ? std::string(text, length) : "";
        if (text != nullptr)
            LocalFree(text);
        return result;
    }

    Handle open_interface_set() override {
        GUID guid = hid_class();
        HDEVINFO set =
            SetupDiGetClassDevsA(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
        // SetupDiGetClassDevsA reports failure as INVALID_HANDLE_VALUE, which callers see as null.
        return set == INVALID_HANDLE_VALUE ? nullptr : set;
    }

    EnumResult enum_interface(Handle set, uint32_t index) override {
        SP_DEVICE_INTERFACE_DATA data{};
        if (enumerate(set, index, data))
            return EnumResult::Found;
        // Read straight after the failed enumeration, so the end of the list (ERROR_NO_MORE_ITEMS)
        // can be told from a real failure.
        return GetLastError() == ERROR_NO_MORE_ITEMS ? EnumResult::NoMore : EnumResult::Failed;
    }

    bool interface_path(Handle set, uint32_t index, std::string &path) override {
        SP_DEVICE_INTERFACE_DATA data{};
        if (!enumerate(set, index, data))
            return false;
        DWORD size = 0;
        // First call, without a buffer, only learns the required size; its own failure is expected
        // and ignored.
        SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &size, nullptr);
        // A size below the fixed part of the detail structure means no path can be read.
        if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A))
            return false;
        std::vector<unsigned char> storage(size);
        auto *detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A *>(storage.data());
        // cbSize must be the size of the fixed structure, not of the whole buffer.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
        SP_DEVINFO_DATA info{};
        info.cbSize = sizeof info;
        if (!SetupDiGetDeviceInterfaceDetailA(set, &data, detail, size, nullptr, &info))
            return false;
        // DevicePath is zero-terminated inside `storage`, which stays alive until this copy.
        path = detail->DevicePath;
        return true;
    }

    void close_interface_set(Handle set) override { SetupDiDestroyDeviceInfoList(set); }

    Handle open_device(const std::string &path) override {
        HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OVERLAPPED, nullptr);
        // Opened overlapped, so every read and write on this handle must pass an OVERLAPPED.
        return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
    }

    bool attributes(Handle device, uint16_t &vendor, uint16_t &product) override {
        HIDD_ATTRIBUTES attributes{};
        attributes.Size = sizeof attributes;
        if (!HidD_GetAttributes(device, &attributes))
            return false;
        vendor = attributes.VendorID;
        product = attributes.ProductID;
        return true;
    }

    bool device_string(Handle device, DeviceString which, std::string &text) override {
        // kStringBytes / 2 wide characters, plus one extra zero. The text stays terminated even
        // when the device fills the whole buffer the call was given.
        std::vector<wchar_t> wide(kStringBytes / sizeof(wchar_t) + 1, L'\0');
        const BOOLEAN read = which == DeviceString::Manufacturer
                                 ? HidD_GetManufacturerString(device, wide.data(), kStringBytes)
                                 : HidD_GetProductString(device, wide.data(), kStringBytes);
        if (!read)
            return false;
        // Measured before the conversion, with room for the zero.
        const int chars = static_cast<int>(wcsnlen(wide.data(), wide.size() - 1)) + 1;
        // The first conversion only measures. Because `chars` counts the zero, the result includes
        // it: "AB" gives chars 3, and in a single-byte code page bytes 3.
        const int bytes =
            WideCharToMultiByte(CP_ACP, 0, wide.data(), chars, nullptr, 0, nullptr, nullptr);
        if (bytes <= 0)
            return false;
        std::vector<char> narrow(static_cast<size_t>(bytes), '\0');
        if (WideCharToMultiByte(CP_ACP, 0, wide.data(), chars, narrow.data(), bytes, nullptr,
                                nullptr) != bytes)
            return false;
        // Stops at the converted zero, so the terminator is not copied into `text`.
        text.assign(narrow.data());
        return true;
    }

    bool report_lengths(Handle device, ReportLengths &lengths) override {
        PHIDP_PREPARSED_DATA preparsed = nullptr;
        if (!HidD_GetPreparsedData(device, &preparsed))
            return false;
        HIDP_CAPS caps{};
        // The preparsed data is freed whether or not the caps were read; on failure `lengths` is
        // left as it was.
        const bool read = HidP_GetCaps(preparsed, &caps) == HIDP_STATUS_SUCCESS;
        HidD_FreePreparsedData(preparsed);
        if (read) {
            lengths.input = caps.InputReportByteLength;
            lengths.output = caps.OutputReportByteLength;
            lengths.feature = caps.FeatureReportByteLength;
        }
        return read;
    }

    void close_handle(Handle handle) override { CloseHandle(handle); }
    // Second argument FALSE: auto-reset, so a satisfied wait clears the event again.
    Handle create_event() override { return CreateEventA(nullptr, FALSE, FALSE, nullptr); }
    void signal_event(Handle event) override { SetEvent(event); }

    bool start_read(Handle device, Handle read_event, uint8_t *buffer, size_t length,
                    ReadSlot &slot) override {
        // The record lives on the heap because the read may stay pending after this returns.
        // end_read frees it after completion; the failure path below frees it at once.
        auto *record = new ReadRecord{};
        record->overlapped.hEvent = read_event;
        record->slot = &slot;
        // Set before ReadFileEx so that cancel_read and end_read can find the record while the
        // read is pending.
        slot.system = record;
        if (ReadFileEx(device, buffer, static_cast<DWORD>(length), &record->overlapped,
                       morvane_device_read_callback))
            return true;
        // Saved before delete, which may change the last error; restored below so the caller's
        // last_error() sees ReadFileEx's code.
        const DWORD code = GetLastError();
        delete record;
        slot.system = nullptr;
        slot.completed = true;  // nothing is pending
        SetLastError(code);
        return false;
    }

    Wake wait_read(Handle interrupt, Handle read_event) override {
        HANDLE objects[2] = {interrupt, read_event};
        // Alertable, so the completion routine can run inside this wait and the call returns
        // WAIT_IO_COMPLETION. With bWaitAll FALSE and both handles signalled, the lower index
        // wins, so the interrupt takes precedence over the read event.
        switch (WaitForMultipleObjectsEx(2, objects, FALSE, INFINITE, TRUE)) {
            case WAIT_OBJECT_0:
                return Wake::Interrupt;
            case WAIT_OBJECT_0 + 1:
                return Wake::ReadEvent;
            case WAIT_IO_COMPLETION:
                return Wake::Apc;
            default:
                return Wake::Failed;
        }
    }

    void cancel_read(Handle device, ReadSlot &slot) override {
        // Null when nothing is pending: the start failed or end_read already ran. CancelIoEx only
        // asks; the completion routine still has to run in a later alertable wait before end_read.
        auto *record = static_cast<ReadRecord *>(slot.system);
        if (record != nullptr)
            CancelIoEx(device, &record->overlapped);
    }

    void wait_alertably() override { SleepEx(INFINITE, TRUE); }

    // Deleting a null record is harmless, so a second end_read or one after a failed start does
    // nothing.
    void end_read(ReadSlot &slot) override {
        delete static_cast<ReadRecord *>(slot.system);
        slot.system = nullptr;
    }

    bool get_feature(Handle device, uint8_t *buffer, size_t length) override {
        return HidD_GetFeature(device, buffer, static_cast<ULONG>(length)) != FALSE;
    }

    bool set_feature(Handle device, uint8_t *buffer, size_t length) override {
        return HidD_SetFeature(device, buffer, static_cast<ULONG>(length)) != FALSE;
    }

    bool write_output(Handle device, const uint8_t *buffer, size_t length,
                      uint32_t timeout_ms) override {
        // Manual-reset event (TRUE) for this write alone, so it stays signalled for
        // GetOverlappedResult and is closed before returning.
        OVERLAPPED overlapped{};
        overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (overlapped.hEvent == nullptr)
            return false;
        DWORD code = ERROR_SUCCESS;
        DWORD written = 0;
        // For an overlapped handle the byte count must come from GetOverlappedResult, hence null
        // here. ERROR_IO_PENDING counts as started and goes on to the wait.
        if (!WriteFile(device, buffer, static_cast<DWORD>(length), nullptr, &overlapped) &&
            GetLastError() != ERROR_IO_PENDING) {
            code = GetLastError();
        } else if (WaitForSingleObject(overlapped.hEvent, timeout_ms) != WAIT_OBJECT_0) {
            // Any wait result other than signalled, WAIT_FAILED included, cancels.
            // GetOverlappedResult with TRUE then waits until the write has really ended, so the
            // stack OVERLAPPED and the caller's buffer are no longer used once this returns.
            CancelIoEx(device, &overlapped);
            GetOverlappedResult(device, &overlapped, &written, TRUE);
            code = kErrorTimeout;
        } else if (!GetOverlappedResult(device, &overlapped, &written, FALSE)) {
            code = GetLastError();
        }
        CloseHandle(overlapped.hEvent);
        // Set after CloseHandle, which may change the last error; success leaves ERROR_SUCCESS.
        SetLastError(code);
        return code == ERROR_SUCCESS;
    }

    void run_notice_window(NoticeSink &sink) override {
        // Cleared so that a later run after an earlier one can destroy its own window again.
        window_destroyed.store(false);
        HINSTANCE instance = GetModuleHandleA(nullptr);
        WNDCLASSEXA window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
        window_class.lpfnWndProc = morvane_win_proc_callback;
        window_class.hInstance = instance;
        window_class.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
        window_class.hIconSm = window_class.hIcon;
        window_class.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
        // Deleted at the end of a run that reached the message loop, after the class is
        // unregistered.
        window_class.hbrBackground = CreateSolidBrush(RGB(192, 192, 192));
        window_class.lpszClassName = kWindowClass;
        if (RegisterClassExA(&window_class) == 0) {
            sink.window_ready(false);
            return;
        }
        // Made minimized and hidden at once; the window only receives messages and is never shown.
        HWND window = CreateWindowExA(0, kWindowClass, "", WS_MINIMIZE, CW_USEDEFAULT, 0,
                                      CW_USEDEFAULT, 0, nullptr, nullptr, instance, nullptr);
        if (window == nullptr) {
            UnregisterClassA(kWindowClass, instance);
            sink.window_ready(false);
            return;
        }
        ShowWindow(window, SW_HIDE);
        // The sink is read by the window procedure on this thread; it stays valid because the loop
        // ends before this call returns.
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&sink));
        DEV_BROADCAST_DEVICEINTERFACE_A filter{};
        filter.dbcc_size = sizeof filter;
        filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        // The filter limits notices to HID device interfaces. If registration fails, `notices` is
        // null and the window runs without device notices.
        filter.dbcc_classguid = hid_class();
        HDEVNOTIFY notices =
            RegisterDeviceNotificationA(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
        // Stored before window_ready, so another thread that waits for readiness can then reach
        // the window through close_notice_window.
        notice_window.store(window);
        sink.window_ready(true);
        MSG message;
        // After DestroyWindow a filtered GetMessage answers -1: the loop
        // ends on any result that is not positive.
        while (sink.keep_running() && GetMessageA(&message, window, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        // Cleared first, so a close_notice_window from now on sends nothing to a window being torn
        // down.
        notice_window.store(nullptr);
        if (notices != nullptr)
            UnregisterDeviceNotification(notices);
        // The window procedure may already have destroyed the window on WM_CLOSE; exchange keeps
        // DestroyWindow to one call.
        if (!window_destroyed.exchange(true))
            DestroyWindow(window);
        UnregisterClassA(kWindowClass, instance);
        DeleteObject(window_class.hbrBackground);
    }

    void close_notice_window() override {
        // SendMessageA blocks until the window's thread handles WM_CLOSE in its loop, where the
        // procedure destroys the window and posts the quit message.
        if (HWND window = notice_window.load())
            SendMessageA(window, WM_CLOSE, 0, 0);
    }

    Handle open_key(int hive, const char *path, uint32_t &code) override {
        HKEY key = nullptr;
        // Any hive other than 0 opens the current user.
        const LONG status = RegOpenKeyExA(hive == 0 ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, path,
                                          0, KEY_READ, &key);
        // The status is passed out even on success, where it is ERROR_SUCCESS.
        code = static_cast<uint32_t>(status);
        return status == ERROR_SUCCESS ? key : nullptr;
    }

    bool value_count(Handle key, uint32_t &count, uint32_t &code) override {
        DWORD values = 0;
        const LONG status =
            RegQueryInfoKeyA(static_cast<HKEY>(key), nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, &values, nullptr, nullptr, nullptr, nullptr);
        code = static_cast<uint32_t>(status);
        count = values;
        return status == ERROR_SUCCESS;
    }

    bool read_value(Handle key, uint32_t index, RegistryValue &value, uint32_t &code) override {
        std::vector<char> name(kValueNameChars, '\0');
        // Zero-filled and two bytes longer than the length passed in.
        std::vector<BYTE> data(kValueDataBytes + 2, 0);
        // On input this counts characters including the zero; on output RegEnumValueA sets it to
        // the name length without the zero.
        DWORD name_length = kValueNameChars;
        DWORD data_length = kValueDataBytes;
        DWORD type = 0;
        const LONG status = RegEnumValueA(static_cast<HKEY>(key), index, name.data(), &name_length,
                                          nullptr, &type, data.data(), &data_length);
        code = static_cast<uint32_t>(status);
        if (status != ERROR_SUCCESS)
            return false;
        value.name.assign(name.data(), name_length);
        value.type = type;
        value.data.assign(reinterpret_cast<const char *>(data.data()), data_length);
        // Two zeros after the data, so string and multi-string values end in zeros even when
        // stored without them: "ab" stored as 2 bytes becomes "ab\0\0".
        value.data.append(2, '\0');
        return true;
    }

    void close_key(Handle key) override { RegCloseKey(static_cast<HKEY>(key)); }

    Handle load_module(const char *path, bool altered_search_path, uint32_t &code) override {
        HMODULE module =
            LoadLibraryExA(path, nullptr, altered_search_path ? LOAD_WITH_ALTERED_SEARCH_PATH : 0);
        // 0 on success, otherwise the loader's last error.
        code = module == nullptr ? GetLastError() : 0;
        return module;
    }

    void *find_export(Handle module, const char *name) override {
        return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(module), name));
    }

    // LoadLibraryA with the plain name uses the system's search order.
    Handle load_named_module(const char *name) override { return LoadLibraryA(name); }

    void free_module(Handle module) override { FreeLibrary(static_cast<HMODULE>(module)); }

    FileRead start_file_read(Handle file, Handle event, uint8_t *buffer, uint32_t capacity,
                             ReadSlot &slot) override {
        // Freed only by end_file_read, on every outcome; on failure the record stays in
        // slot.system until then.
        auto *record = new FileReadRecord{};
        record->overlapped.hEvent = event;
        slot.system = record;
        // TRUE means the read finished at once. GetOverlappedResult without waiting then only
        // fetches the byte count.
        if (ReadFile(file, buffer, capacity, nullptr, &record->overlapped)) {
            DWORD bytes = 0;
            GetOverlappedResult(file, &record->overlapped, &bytes, FALSE);
            slot.bytes = bytes;
            slot.completed = true;
            return FileRead::Completed;
        }
        const DWORD code = GetLastError();
        // Pending: the event is signalled when the read ends, and file_read_result collects it.
        if (code == ERROR_IO_PENDING)
            return FileRead::Pending;
        // Marks that nothing is pending; the failure code is restored for the caller's
        // last_error().
        slot.completed = true;
        SetLastError(code);
        return FileRead::Failed;
    }

    // Does not wait. A read still running fails with ERROR_IO_INCOMPLETE and leaves `completed`
    // false, and so does a read that ended with an error.
    bool file_read_result(Handle file, ReadSlot &slot) override {
        auto *record = static_cast<FileReadRecord *>(slot.system);
        DWORD bytes = 0;
        if (record == nullptr || !GetOverlappedResult(file, &record->overlapped, &bytes, FALSE))
            return false;
        slot.bytes = bytes;
        slot.completed = true;
        return true;
    }

    void cancel_file_read(Handle file, ReadSlot &slot) override {
        auto *record = static_cast<FileReadRecord *>(slot.system);
        if (record == nullptr)
            return;
        // CancelIoEx only asks. GetOverlappedResult with TRUE waits until the read has ended,
        // cancelled or not, so the buffer is free once this returns.
        CancelIoEx(file, &record->overlapped);
        DWORD bytes = 0;
        GetOverlappedResult(file, &record->overlapped, &bytes, TRUE);
        slot.completed = true;
    }

    void end_file_read(ReadSlot &slot) override {
        delete static_cast<FileReadRecord *>(slot.system);
        slot.system = nullptr;
    }

    bool register_window_class(const char *name, WindowProcedure procedure) override {
        // Stored before registration. One global serves every class registered through here, so
        // the procedure registered last handles all of them.
        session_procedure.store(procedure);
        // On failure it is deleted below; on success session_background owns it until
        // unregister_window_class.
        HBRUSH background = CreateSolidBrush(RGB(192, 192, 192));
        WNDCLASSEXA window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.lpfnWndProc = morvane_session_window_callback;
        window_class.hInstance = GetModuleHandleA(nullptr);
        window_class.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
        window_class.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
        window_class.hbrBackground = background;
        window_class.lpszClassName = name;
        if (RegisterClassExA(&window_class) == 0) {
            DeleteObject(background);
            return false;
        }
        session_background.store(background);
        return true;
    }

    void unregister_window_class(const char *name) override {
        UnregisterClassA(name, GetModuleHandleA(nullptr));
        // exchange hands the brush out once, so a repeated unregister deletes nothing twice.
        if (HBRUSH background = session_background.exchange(nullptr))
            DeleteObject(background);
    }

    Handle create_hidden_window(const char *class_name) override {
        // A top-level overlapped window, hidden straight after creation; it is not shown until
        // something else shows it.
        HWND window =
            CreateWindowExA(0, class_name, "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT,
                            0, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        if (window != nullptr)
            ShowWindow(window, SW_HIDE);
        return window;
    }

    int pump_window_message(Handle window) override {
        MSG message;
        // Filtered to this window. GetMessageA returns 0 once the quit message is retrieved and -1
        // on failure, such as a window that no longer exists; only a positive result is
        // dispatched.
        const BOOL result = GetMessageA(&message, static_cast<HWND>(window), 0, 0);
        if (result > 0) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        return static_cast<int>(result);
    }

    void destroy_window(Handle window) override { DestroyWindow(static_cast<HWND>(window)); }
    void post_quit() override { PostQuitMessage(0); }

    intptr_t send_window_message(Handle window, uint32_t message, uintptr_t wparam,
                                 intptr_t lparam) override {
        return SendMessageA(static_cast<HWND>(window), message, wparam, lparam);
    }

    std::vector<std::string> process_module_names(size_t limit) override {
        HANDLE process = GetCurrentProcess();
        // Modules may come while the table is read: grow it until all fit,
        // with room for two more.
        std::vector<HMODULE> modules(64);
        DWORD needed = 0;
        for (;;) {
            // EnumProcessModules takes and reports sizes in bytes, not in module counts.
            const DWORD bytes = static_cast<DWORD>(modules.size() * sizeof(HMODULE));
            if (!EnumProcessModules(process, modules.data(), bytes, &needed))
                return {};
            // The loop ends once the table has two spare slots. On 64-bit, 64 slots give 512
            // bytes; if needed is 504, then 504 + 16 > 512, so it grows to 63 + 2 = 65 slots, and
            // the next call with 520 bytes and needed 504 stops.
            if (needed + 2 * sizeof(HMODULE) <= bytes)
                break;
            modules.resize(needed / sizeof(HMODULE) + 2);
        }
        // Keeps only the entries the last call filled.
        modules.resize(needed / sizeof(HMODULE));
        std::vector<std::string> names;
        // GetModuleBaseNameA truncates to fit, so each name has at most limit - 1 characters.
        std::vector<char> name(limit, '\0');
        for (HMODULE module : modules) {
            const DWORD length =
                GetModuleBaseNameA(process, module, name.data(), static_cast<DWORD>(limit));
            // Modules whose name cannot be read are left out, so the list may be shorter than the
            // module table.
            if (length > 0)
                names.emplace_back(name.data(), length);
        }
        return names;
    }

  private:
    // Shared by enum_interface and interface_path. cbSize must be set before each
    // SetupDiEnumDeviceInterfaces call, and each call looks the index up in the set again.
    static bool enumerate(Handle set, uint32_t index, SP_DEVICE_INTERFACE_DATA &data) {
        GUID guid = hid_class();
        data.cbSize = sizeof data;
        return SetupDiEnumDeviceInterfaces(set, nullptr, &guid, index, &data) != FALSE;
    }
};

}  // namespace

Port &system_port() {
    // Made on first use, with thread-safe static initialisation, and never deleted, so references
    // to it stay valid until the process ends.
    static auto *system = new Win32Port;
    return *system;
}

}  // namespace morvane::windows
