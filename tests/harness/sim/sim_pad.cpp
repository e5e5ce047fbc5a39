// The simulated pad: length checks, the report log, fault injection and
// dispatch to stored bytes or installed handlers.
#include "sim/sim_pad.h"

#include <algorithm>
#include <string>

#include "sim/sim_builtin.h"
#include "support/format_text.h"

namespace morvane::sim {

using test_support::format_text;

namespace {

const char *direction_name(Direction direction) {
    switch (direction) {
        case Direction::Get:
            return "get";
        case Direction::Set:
            return "set";
        case Direction::Output:
            return "output";
    }
    return "?";
}

}  // namespace

// Handlers installed later replace earlier ones for the same id, so registered family installers
// win over the stored and status defaults.
SimPad::SimPad(Profile profile) : profile_(std::move(profile)) {
    initialising_reads_ = profile_.initialising_reads;
    install_stored_reports(*this);
    install_status(*this);
    run_registered_installers(*this);
}

bool SimPad::get_feature(uint8_t *buffer, size_t length) {
    return access(Direction::Get, buffer, length);
}

bool SimPad::set_feature(const uint8_t *buffer, size_t length) {
    // A set never writes into the caller's buffer; the cast only lets one
    // path serve both directions.
    return access(Direction::Set, const_cast<uint8_t *>(buffer), length);
}

bool SimPad::set_output(const uint8_t *buffer, size_t length) {
    return access(Direction::Output, const_cast<uint8_t *>(buffer), length);
}

// Only the latest reason is kept, and access clears it at the start of each call that has a
// buffer.
void SimPad::fail(std::string why) {
    last_failure_ = std::move(why);
}

void SimPad::violation(std::string what) {
    std::lock_guard lock(mutex_);
    violations_.push_back(std::move(what));
}

// Output reports are checked against the same table: the pad takes an
// output report as the set of its id, so its behaviour may rely on the
// table's length whichever way the bytes came, and refuses it for a
// read-only id as it refuses the set.
bool SimPad::check_access(Direction direction, uint8_t id, size_t length) {
    const size_t expected = report_length(id);
    // A declared length of 0 marks an undeclared report.
    if (expected == 0) {
        violation(format_text("%s of undeclared report %u", direction_name(direction), id));
        fail(format_text("Pad does not declare report %u", id));
        return false;
    }
    if (length != expected) {
        violation(format_text("%s of report %u with length %zu, the pad's length is %zu",
                              direction_name(direction), id, length, expected));
        fail(format_text("Pad refused report %u of length %zu", id, length));
        return false;
    }
    if (direction != Direction::Get && read_only(id)) {
        violation(format_text("%s of read-only report %u", direction_name(direction), id));
        fail(format_text("Pad refused report %u", id));
        return false;
    }
    return true;
}

// Counts each access that passed the checks and was not refused as unplugged, per direction and
// id. Outputs are counted apart from sets, so fail_nth_set never hits an output.
bool SimPad::fault_due(Direction direction, uint8_t id) {
    const auto key = std::make_pair(static_cast<int>(direction), id);
    const int count = ++access_counts_[key];
    bool due = false;
    if (auto it = nth_faults_.find(key); it != nth_faults_.end()) {
        auto &targets = it->second;
        // A matched target is erased, so each nth fault fires once.
        if (auto t = std::find(targets.begin(), targets.end(), count); t != targets.end()) {
            targets.erase(t);
            due = true;
        }
    }
    // fail_after_ of -1 is off. Otherwise it counts down over all accesses, and once it reaches 0
    // every later access fails until clear_faults.
    if (fail_after_ >= 0) {
        if (fail_after_ == 0)
            due = true;
        else
            --fail_after_;
    }
    return due;
}

bool SimPad::answer(Direction direction, uint8_t id, std::span<uint8_t> bytes) {
    const auto handler = handlers_.find(id);
    if (direction == Direction::Get) {
        // A read handler wins. Without one, the reply is zero-filled, the stored bytes are copied
        // up to the buffer's length, and byte 0 is always the id.
        if (handler != handlers_.end() && handler->second.get)
            return handler->second.get(*this, bytes);
        const auto found = stored_.find(id);
        std::fill(bytes.begin() + 1, bytes.end(), uint8_t{0});
        if (found != stored_.end()) {
            const size_t n = std::min(found->second.size(), bytes.size());
            std::copy_n(found->second.begin(), n, bytes.begin());
        }
        bytes[0] = id;
        return true;
    }
    // Sets and outputs share the set handler. Without one, only a set is stored; an output is
    // accepted and dropped.
    if (handler != handlers_.end() && handler->second.set)
        return handler->second.set(*this, std::span<const uint8_t>(bytes.data(), bytes.size()));
    if (direction == Direction::Set)
        store(id, bytes);
    return true;
}

bool SimPad::access(Direction direction, uint8_t *buffer, size_t length) {
    std::lock_guard lock(mutex_);
    if (buffer == nullptr || length == 0) {
        violation(std::string(direction_name(direction)) + " without a buffer");
        fail("Pad refused an empty report");
        // A call without a buffer is logged with id 0 and no bytes.
        record(LogEntry{direction, 0, length, {}, false});
        return false;
    }
    last_failure_.clear();
    const uint8_t id = buffer[0];
    std::span<uint8_t> bytes(buffer, length);
    bool ok = check_access(direction, id, length);
    // Status reads are counted once the length checks pass, even when the pad then fails the read
    // as unplugged or by an injected fault.
    if (ok && id == 13 && direction == Direction::Get)
        ++status_reads_;
    if (ok && unplugged_) {
        fail("Device has been unplugged.");
        ok = false;
    }
    if (ok && fault_due(direction, id)) {
        fail(format_text("Injected failure of report %u", id));
        ok = false;
    }
    if (ok) {
        ok = answer(direction, id, bytes);
        // A handler that refuses without giving its own reason gets this generic one.
        if (!ok && last_failure_.empty())
            fail(format_text("Pad refused report %u", id));
    }
    // Bytes are logged after answer, so a read's entry holds the reply the caller received.
    record(LogEntry{direction, id, length, std::vector<uint8_t>(bytes.begin(), bytes.end()), ok});
    return ok;
}

void SimPad::record(LogEntry entry) {
    // The log is bounded: at kLogLimit entries the oldest is dropped.
    if (log_.size() == kLogLimit)
        log_.pop_front();
    log_.push_back(std::move(entry));
}

std::vector<uint8_t> SimPad::stored(uint8_t id) const {
    std::lock_guard lock(mutex_);
    const auto found = stored_.find(id);
    if (found != stored_.end())
        return found->second;
    // A never-stored id reads as a zero report of its declared length, with at least one byte for
    // the id.
    std::vector<uint8_t> zero(std::max<size_t>(report_length(id), 1), 0);
    zero[0] = id;
    return zero;
}

void SimPad::store(uint8_t id, std::span<const uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    const size_t length = report_length(id);
    // Stored bytes are fitted to the declared length; an undeclared id keeps the given length.
    if (length != 0)
        copy.resize(length, 0);
    if (!copy.empty())
        copy[0] = id;
    stored_[id] = std::move(copy);
}

void SimPad::install(uint8_t id, ReportHandler handler) {
    std::lock_guard lock(mutex_);
    handlers_[id] = std::move(handler);
}

std::vector<LogEntry> SimPad::log() const {
    std::lock_guard lock(mutex_);
    return std::vector<LogEntry>(log_.begin(), log_.end());
}

void SimPad::clear_log() {
    std::lock_guard lock(mutex_);
    log_.clear();
    // The status poll counter is reset together with the log.
    status_reads_ = 0;
}

std::vector<std::pair<Direction, uint8_t>> SimPad::sequence(bool without_status_polls) const {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<Direction, uint8_t>> ids;
    for (const LogEntry &entry : log_) {
        if (without_status_polls && entry.direction == Direction::Get && entry.id == 13)
            continue;
        ids.emplace_back(entry.direction, entry.id);
    }
    return ids;
}

// Counts only entries still inside the bounded log.
size_t SimPad::count(Direction direction, uint8_t id) const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(std::count_if(log_.begin(), log_.end(), [&](const LogEntry &e) {
        return e.direction == direction && e.id == id;
    }));
}

std::optional<LogEntry> SimPad::last(Direction direction, uint8_t id) const {
    std::lock_guard lock(mutex_);
    for (auto it = log_.rbegin(); it != log_.rend(); ++it)
        if (it->direction == direction && it->id == id)
            return *it;
    return std::nullopt;
}

std::vector<std::string> SimPad::violations() const {
    std::lock_guard lock(mutex_);
    return violations_;
}

void SimPad::clear_violations() {
    std::lock_guard lock(mutex_);
    violations_.clear();
}

std::string SimPad::last_failure() const {
    std::lock_guard lock(mutex_);
    return last_failure_;
}

void SimPad::fail_nth_get(uint8_t id, int n) {
    std::lock_guard lock(mutex_);
    const auto key = std::make_pair(static_cast<int>(Direction::Get), id);
    // n counts from now, so n = 1 fails the very next read of that id, whatever reads came before.
    nth_faults_[key].push_back(access_counts_[key] + n);
}

void SimPad::fail_nth_set(uint8_t id, int n) {
    std::lock_guard lock(mutex_);
    const auto key = std::make_pair(static_cast<int>(Direction::Set), id);
    nth_faults_[key].push_back(access_counts_[key] + n);
}

void SimPad::fail_after(int k) {
    std::lock_guard lock(mutex_);
    // A negative k acts as 0: the next access fails.
    fail_after_ = k < 0 ? 0 : k;
}

void SimPad::unplug() {
    std::lock_guard lock(mutex_);
    unplugged_ = true;
}

bool SimPad::unplugged() const {
    std::lock_guard lock(mutex_);
    return unplugged_;
}

// Access counts, the log and violations survive, so later nth targets still count from the totals
// so far.
void SimPad::clear_faults() {
    std::lock_guard lock(mutex_);
    nth_faults_.clear();
    fail_after_ = -1;
    unplugged_ = false;
    fail_status_ = false;
}

void SimPad::push_input(std::vector<uint8_t> report) {
    std::shared_ptr<const std::vector<std::function<void()>>> listeners;
    {
        std::lock_guard lock(mutex_);
        // Watchers see each report under the lock before it is queued. Listeners run from a
        // snapshot after the lock is released.
        for (const auto &watcher : input_watchers_) watcher(report);
        input_.push_back(std::move(report));
        listeners = queued_listeners_;
    }
    if (listeners)
        for (const auto &listener : *listeners) listener();
}

void SimPad::on_input_queued(std::function<void()> listener) {
    std::lock_guard lock(mutex_);
    // Copy-on-write: a new list replaces the old one, so a snapshot that push_input is iterating
    // never changes underneath it.
    auto listeners = queued_listeners_
                         ? std::make_shared<std::vector<std::function<void()>>>(*queued_listeners_)
                         : std::make_shared<std::vector<std::function<void()>>>();
    listeners->push_back(std::move(listener));
    queued_listeners_ = std::move(listeners);
}

void SimPad::watch_input(std::function<void(std::span<const uint8_t>)> watcher) {
    std::lock_guard lock(mutex_);
    input_watchers_.push_back(std::move(watcher));
}

// Input is delivered first in, first out.
std::optional<std::vector<uint8_t>> SimPad::pop_input() {
    std::lock_guard lock(mutex_);
    if (input_.empty())
        return std::nullopt;
    auto report = std::move(input_.front());
    input_.pop_front();
    return report;
}

size_t SimPad::pending_input() const {
    std::lock_guard lock(mutex_);
    return input_.size();
}

}  // namespace morvane::sim
