// The order in which the server's messages leave: each takes a turn when it
// is decided and goes when its turn comes, so a reply built under the queue
// locks and sent after them is never overtaken by a message decided later.
#include <condition_variable>
#include <mutex>

#include "standalone/server.h"

namespace morvane::standalone {
namespace {

struct Turns {
    std::mutex mutex;
    std::condition_variable changed;
    SendTurn next = 0;     // the turn the next taker gets
    SendTurn serving = 0;  // the turn whose message may go now
    int waiting = 0;
};

Turns &turns() {
    static auto *instance = new Turns;  // used by threads that outlive main
    return *instance;
}

}  // namespace

SendTurn take_send_turn() {
    Turns &t = turns();
    std::lock_guard lock(t.mutex);
    return t.next++;
}

void wait_for_turn(SendTurn turn) {
    Turns &t = turns();
    std::unique_lock lock(t.mutex);
    ++t.waiting;
    t.changed.wait(lock, [&] { return t.serving == turn; });
    --t.waiting;
}

void end_turn() {
    Turns &t = turns();
    std::lock_guard lock(t.mutex);
    ++t.serving;
    t.changed.notify_all();
}

int sends_waiting_for_turn() {
    Turns &t = turns();
    std::lock_guard lock(t.mutex);
    return t.waiting;
}

}  // namespace morvane::standalone
