// The read-until-done loop's thread on POSIX systems.
#include <pthread.h>

#include "device/loop_thread.h"

namespace morvane::read_loop {

struct LoopThread::Native {
    pthread_t thread{};
    bool live = false;  // started and neither joined nor detached
    void (*body)(void *) = nullptr;
    void *argument = nullptr;
};

namespace {

// Entry point pthread_create needs: runs the body and argument that start stored in Native and
// returns no value.
void *run(void *native) {
    auto *self = static_cast<LoopThread::Native *>(native);
    self->body(self->argument);
    return nullptr;
}

}  // namespace

LoopThread::LoopThread() : native_(std::make_unique<Native>()) {}
// A thread that is still live when its owner is destroyed is detached rather than left joinable.
LoopThread::~LoopThread() {
    release();
}

bool LoopThread::start(void (*body)(void *), void *argument) {
    native_->body = body;
    native_->argument = argument;
    // On failure `live` stays false, so join, release and is_current treat the thread as never
    // started.
    if (pthread_create(&native_->thread, nullptr, run, native_.get()) != 0)
        return false;
    native_->live = true;
    return true;
}

bool LoopThread::is_current() const {
    // `live` is checked first because `thread` holds no started thread before start or after join
    // or release.
    return native_->live && pthread_equal(native_->thread, pthread_self());
}

void LoopThread::join() {
    if (native_->live)
        pthread_join(native_->thread, nullptr);
    // Cleared so a second join or a later release leaves the reclaimed thread alone.
    native_->live = false;
}

void LoopThread::release() {
    if (native_->live)
        pthread_detach(native_->thread);
    native_->live = false;
}

void *LoopThread::log_id() const {
    return reinterpret_cast<void *>(native_->thread);
}

void LoopThread::publish(morvane_device_os_params &parameters) const {
    parameters.readUntilDoneThread = native_->thread;
}

void LoopThread::unpublish(morvane_device_os_params &parameters) {
    parameters.readUntilDoneThread = 0;
}

}  // namespace morvane::read_loop
