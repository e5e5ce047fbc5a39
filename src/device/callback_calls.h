// Calls of application callbacks under way. A delivery marks each call it
// makes, and an unregistration waits until no other thread is still inside
// a call of the callback it removed, so that the callback's context may be
// released as soon as the unregistration returns. Calls on the
// unregistering thread itself (a callback that unregisters itself or
// another callback of the same delivery) are not waited for.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace morvane::callbacks {

// Guarded by the lock of the list the callbacks belong to.
class CallsUnderWay {
  public:
    void begin(const void *callback);
    void end(const void *callback);
    // A call of `callback` is under way on another thread.
    bool elsewhere(const void *callback) const;

  private:
    std::vector<std::pair<const void *, std::thread::id>> calls_;
};

// Waits, with `guard` held on entry and exit, until no other thread is
// inside a call of `callback`; `changed` is signalled whenever a call ends.
void wait_for_calls_elsewhere(std::unique_lock<std::mutex> &guard, std::condition_variable &changed,
                              const CallsUnderWay &calls, const void *callback);

// Tests: called, with the list's lock held, when an unregistration is
// about to wait for a call on another thread. The hook must not call into
// the library.
void set_wait_hook_for_tests(void (*hook)());

}  // namespace morvane::callbacks
