// The read-until-done loop's thread on Windows. The thread never closes its
// own handle: whoever joins or releases it does, so the handle stays valid
// for every wait.
#include <windows.h>

#include "device/loop_thread.h"

namespace morvane::read_loop {

// A non-null `thread` handle means started and neither joined nor released; `thread_id` is what
// is_current compares.
struct LoopThread::Native {
    HANDLE thread = nullptr;
    DWORD thread_id = 0;
    void (*body)(void *) = nullptr;
    void *argument = nullptr;
};

namespace {

DWORD WINAPI run(void *native) {
    auto *self = static_cast<LoopThread::Native *>(native);
    self->body(self->argument);
    // The exit code is never read by join or release.
    return 1;
}

}  // namespace

LoopThread::LoopThread() : native_(std::make_unique<Native>()) {}
LoopThread::~LoopThread() {
    release();
}

bool LoopThread::start(void (*body)(void *), void *argument) {
    native_->body = body;
    native_->argument = argument;
    native_->thread = CreateThread(nullptr, 0, run, native_.get(), 0, &native_->thread_id);
    // A null handle from CreateThread leaves the object as never started.
    return native_->thread != nullptr;
}

bool LoopThread::is_current() const {
    // The handle is checked first, so the id kept after release never matches.
    return native_->thread != nullptr && native_->thread_id == GetCurrentThreadId();
}

void LoopThread::join() {
    if (native_->thread != nullptr)
        WaitForSingleObject(native_->thread, INFINITE);
    // Closing the handle after the wait releases it, so a second join or release does nothing.
    release();
}

void LoopThread::release() {
    if (native_->thread != nullptr)
        CloseHandle(native_->thread);
    native_->thread = nullptr;
}

void *LoopThread::log_id() const {
    return native_->thread;
}

void LoopThread::publish(morvane_device_os_params &parameters) const {
    parameters.readUntilDoneThread = native_->thread;
    parameters.readUntilDoneThreadId = native_->thread_id;
}

void LoopThread::unpublish(morvane_device_os_params &parameters) {
    parameters.readUntilDoneThread = nullptr;
    parameters.readUntilDoneThreadId = 0;
}

}  // namespace morvane::read_loop
