// The system calls behind the remote desktop driver's ports under wine: the
// hidden session window found by its class and driven from another thread,
// overlapped reads of a pipe that complete at once, later or never, and the
// process's module names.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <string>
#include <thread>
#include <vector>

#include "drivers/windows/system_codes.h"
#include "drivers/windows/system_port.h"

namespace {

using morvane::windows::FileRead;
using morvane::windows::Handle;
using morvane::windows::Port;
using morvane::windows::ReadSlot;
using morvane::windows::system_port;

// The class name the remote desktop driver's watcher window uses.
constexpr const char *kClass = "MorvaneRDPConnectionWatcher";

// Shared between the window procedure on the owner thread and the test thread, hence atomic.
std::atomic<int> session_changes{0};
std::atomic<int> destroys{0};

// On the first destroy message it destroys the window and posts quit; the destroy sends that
// message again, which is counted but takes no action. Only session changes with wparam 3 are
// counted.
intptr_t procedure(Handle window, uint32_t message, uintptr_t wparam, intptr_t) {
    if (message == morvane::windows::kWindowDestroy) {
        if (destroys.fetch_add(1) == 0) {
            system_port().destroy_window(window);
            system_port().post_quit();
        }
        return 0;
    }
    if (message == morvane::windows::kSessionChange && wparam == 3)
        session_changes.fetch_add(1);
    return 1;
}

TEST(Win32SessionWindow, FoundByClassDrivenFromAnotherThreadAndDestroyedOnce) {
    Port &system = system_port();
    std::atomic<bool> made{false};
    std::atomic<int> last_result{1};
    // The window is created and pumped on this thread; the test thread only finds it and sends it
    // messages.
    std::thread owner([&] {
        ASSERT_TRUE(system.register_window_class(kClass, procedure));
        Handle window = system.create_hidden_window(kClass);
        ASSERT_NE(window, nullptr);
        made.store(true);
        int result = 0;
        // Pumps until the result is 0 or less, which ends the loop on quit or on an error.
        while ((result = system.pump_window_message(window)) > 0) {
        }
        last_result.store(result);
        system.unregister_window_class(kClass);
    });
    while (!made.load()) std::this_thread::yield();
    // Spinning on `made` guarantees the window exists before it is looked up by class.
    HWND found = FindWindowA(kClass, nullptr);
    ASSERT_NE(found, nullptr);
    EXPECT_FALSE(IsWindowVisible(found));
    // A cross-thread SendMessage waits until the owner's procedure has run, so the counter is
    // already 1 on the next line.
    SendMessageA(found, WM_WTSSESSION_CHANGE, 3, 0);
    EXPECT_EQ(session_changes.load(), 1);
    // Sets off the destroy path in the procedure, which ends the owner's pump loop.
    system.send_window_message(found, morvane::windows::kWindowDestroy, 0, 0);
    owner.join();
    EXPECT_EQ(destroys.load(), 2);  // the sent one and the nested one of the destroy
    EXPECT_LE(last_result.load(), 0);
    // The window is gone once the owner has left its loop.
    EXPECT_EQ(FindWindowA(kClass, nullptr), nullptr);
}

// A one-instance byte pipe whose server end is overlapped and whose client end is synchronous.
struct Pipe {
    HANDLE server = INVALID_HANDLE_VALUE;
    HANDLE client = INVALID_HANDLE_VALUE;
    Pipe() {
        const char *name = "\\\\.\\pipe\\morvane-session-port-test";
        server = CreateNamedPipeA(name, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                  PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0,
                                  nullptr);
        // The client connects as soon as the server end exists, so no separate connect step is
        // needed.
        client =
            CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    ~Pipe() {
        CloseHandle(client);
        CloseHandle(server);
    }
    void send(const std::string &bytes) const {
        DWORD written = 0;
        WriteFile(client, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
};

TEST(Win32FileRead, CompletesAtOnceLaterOrIsCancelled) {
    Port &system = system_port();
    Pipe pipe;
    ASSERT_NE(pipe.server, INVALID_HANDLE_VALUE);
    ASSERT_NE(pipe.client, INVALID_HANDLE_VALUE);
    Handle event = system.create_event();
    Handle shutdown = system.create_event();
    uint8_t buffer[16] = {};

    // Data is already waiting, so this read completes at once with its 3 bytes.
    pipe.send("abc");
    ReadSlot at_once;
    ASSERT_EQ(system.start_file_read(pipe.server, event, buffer, sizeof buffer, at_once),
              FileRead::Completed);
    EXPECT_EQ(at_once.bytes, 3u);
    // Each slot is ended before the event and buffer are used for the next read.
    system.end_file_read(at_once);

    ReadSlot later;
    // Nothing is waiting, so the read is left pending until "de" arrives and signals the event.
    ASSERT_EQ(system.start_file_read(pipe.server, event, buffer, sizeof buffer, later),
              FileRead::Pending);
    pipe.send("de");
    EXPECT_EQ(system.wait_read(shutdown, event), morvane::windows::Wake::ReadEvent);
    ASSERT_TRUE(system.file_read_result(pipe.server, later));
    EXPECT_EQ(later.bytes, 2u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 2), "de");
    system.end_file_read(later);

    ReadSlot cancelled;
    ASSERT_EQ(system.start_file_read(pipe.server, event, buffer, sizeof buffer, cancelled),
              FileRead::Pending);
    // With no data coming, the signalled shutdown event wakes the wait instead of the read.
    system.signal_event(shutdown);
    EXPECT_EQ(system.wait_read(shutdown, event), morvane::windows::Wake::Interrupt);
    // The pending read is cancelled before its slot is ended.
    system.cancel_file_read(pipe.server, cancelled);
    system.end_file_read(cancelled);

    system.close_handle(event);
    system.close_handle(shutdown);
}

TEST(Win32Modules, ListsTheProcessModulesByBaseName) {
    std::vector<std::string> names = system_port().process_module_names(800);
    // Names are lower-cased so they compare whatever case the system reports them in.
    for (std::string &name : names)
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_NE(std::find(names.begin(), names.end(), "kernel32.dll"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "user32.dll"), names.end());
}

}  // namespace
