// A simulated signature pad: a thread-safe model of one pad that answers
// feature reports by id the way a pad would, with its own table of report
// lengths, a report log, fault injection, a scripted status report and an
// input queue. The "SIM" driver (sim_driver.h) puts it under the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace morvane::sim {

// What a pad is. The default is a 240 x 64 one-bit pad with three legacy
// regions of caption length 20 that supports screens and resources.
struct Profile {
    std::string path = "sim:0";
    uint16_t vendor_id = 0x1d5f;
    uint16_t product_id = 0x0101;
    std::string manufacturer = "Morvane";
    std::string model = "Simulated Pad";

    uint16_t width = 240;
    uint16_t height = 64;
    uint8_t color_depth = 1;
    uint8_t text_width = 40;
    uint8_t text_height = 8;
    uint8_t region_count = 3;
    uint8_t max_caption_length = 20;
    bool has_display = true;
    bool screens_and_resources = true;  // false: reports 140 to 172 are undeclared
    bool card_reader = false;
    int initialising_reads = 0;  // status reads that still report start-up

    static Profile default_pad();
    static Profile legacy();      // no reports 140 to 172
    static Profile no_display();  // display size 0, no display reports
    static Profile slow_start(int initialising_reads);
};

enum class Direction { Get, Set, Output };

struct LogEntry {
    Direction direction;
    uint8_t id;
    size_t length;
    std::vector<uint8_t> bytes;  // request for sets, answer for gets
    bool ok;
};

class SimPad;

// Behaviour of one report id. Either member may be empty: an empty get
// returns the stored bytes, an empty set stores the bytes.
struct ReportHandler {
    // `bytes` is the whole buffer (byte 0 the id), already length-checked.
    std::function<bool(SimPad &, std::span<uint8_t> bytes)> get;
    std::function<bool(SimPad &, std::span<const uint8_t> bytes)> set;
};

// Interlock bits of status byte 3.
enum Interlock : uint8_t {
    kReportBuffer = 1,
    kOperatingMode = 2,
    kRegion = 4,
    kScreen = 8,
    kDisplay = 16,
    kCalibrate = 32,
};

class SimPad {
  public:
    explicit SimPad(Profile profile = Profile::default_pad());

    const Profile &profile() const { return profile_; }

    // Feature and output access as a driver sees it. A length that differs
    // from the pad's table or an id the pad does not declare is refused and
    // recorded as a protocol violation, for output reports as for feature
    // reports. An accepted output report goes to its id's set behaviour
    // (an installed handler) and is never stored.
    bool get_feature(uint8_t *buffer, size_t length);
    bool set_feature(const uint8_t *buffer, size_t length);
    bool set_output(const uint8_t *buffer, size_t length);

    // The pad's own table: the length of a report id (id included), or 0
    // when the pad does not declare it.
    size_t report_length(uint8_t id) const;
    bool declares(uint8_t id) const { return report_length(id) != 0; }
    // Whether the pad only answers gets of the id: a set or output report
    // of it is stalled (refused, stores nothing) and recorded as a protocol
    // violation.
    bool read_only(uint8_t id) const;

    // Stored report bytes (whole buffer, byte 0 the id). store() sizes the
    // bytes to the pad's length for the id and sets byte 0 to the id.
    std::vector<uint8_t> stored(uint8_t id) const;
    void store(uint8_t id, std::span<const uint8_t> bytes);

    // Custom behaviour for an id (family modules install theirs).
    void install(uint8_t id, ReportHandler handler);

    // Report log: the newest kLogLimit accesses, so a pad that runs for
    // long (a fuzzing run, a rig) keeps its memory; the helpers below see
    // only what the log still holds.
    static constexpr size_t kLogLimit = 10000;
    std::vector<LogEntry> log() const;
    void clear_log();  // also restarts the count of status reads
    // Ids in the order they were asked or sent, optionally without the
    // status polls (report 13 gets).
    std::vector<std::pair<Direction, uint8_t>> sequence(bool without_status_polls = true) const;
    size_t count(Direction direction, uint8_t id) const;
    std::optional<LogEntry> last(Direction direction, uint8_t id) const;

    std::vector<std::string> violations() const;
    void clear_violations();

    // Why the last refused or failed access failed; the driver hands it to
    // the library as the last-error text.
    std::string last_failure() const;

    // Fault injection.
    void fail_nth_get(uint8_t id, int n);  // 1-based: the n-th get of id from now fails
    void fail_nth_set(uint8_t id, int n);
    void fail_after(int k);  // every access after the next k fails
    void unplug();
    bool unplugged() const;
    void clear_faults();  // drops every pending fault and plugs the pad back in

    // Status report 13 script.
    void script_initialising(int reads);             // is_initializing for n reads
    void script_interlock(uint8_t bits, int reads);  // busy for n reads; -1 stuck
    void fail_status_reads(bool fail);
    int status_reads() const;  // every get of report 13, failed ones included

    // Input queue: raw reports pushed by a test, delivered by reads.
    void push_input(std::vector<uint8_t> report);
    std::optional<std::vector<uint8_t>> pop_input();
    size_t pending_input() const;
    // Calls `watcher` with every report pushed from now on, under the pad's
    // lock (a family module that reacts to the pen installs one).
    void watch_input(std::function<void(std::span<const uint8_t>)> watcher);
    // Calls `listener` after every report pushed from now on is queued, on
    // the pushing thread, outside the pad's lock unless the pusher holds it
    // (a node that hands the queue on to a reader installs one).
    void on_input_queued(std::function<void()> listener);

    // For family modules: the pad's lock and violation recording.
    std::recursive_mutex &mutex() const { return mutex_; }
    void violation(std::string what);

    // The scripted answer to a get of report 13 (the default behaviour of
    // that id); a family module that installs its own 13 may call it.
    bool status_get(std::span<uint8_t> bytes);

  private:
    bool access(Direction direction, uint8_t *buffer, size_t length);
    bool check_access(Direction direction, uint8_t id, size_t length);
    bool fault_due(Direction direction, uint8_t id);
    bool answer(Direction direction, uint8_t id, std::span<uint8_t> bytes);
    void record(LogEntry entry);  // appends, dropping the oldest past kLogLimit
    void fail(std::string why);

    Profile profile_;
    mutable std::recursive_mutex mutex_;
    std::map<uint8_t, std::vector<uint8_t>> stored_;
    std::map<uint8_t, ReportHandler> handlers_;
    std::deque<LogEntry> log_;
    std::vector<std::string> violations_;
    std::map<std::pair<int, uint8_t>, std::vector<int>> nth_faults_;
    std::map<std::pair<int, uint8_t>, int> access_counts_;
    int fail_after_ = -1;
    bool unplugged_ = false;
    int initialising_reads_ = 0;
    std::map<uint8_t, int> interlock_reads_;  // bit -> reads left, -1 stuck
    bool fail_status_ = false;
    int status_reads_ = 0;
    std::string last_failure_;
    std::deque<std::vector<uint8_t>> input_;
    std::vector<std::function<void(std::span<const uint8_t>)>> input_watchers_;
    // Replaced, never changed: a push calls the list it found.
    std::shared_ptr<const std::vector<std::function<void()>>> queued_listeners_;
};

// Family modules register an installer that runs for every new pad, so a
// module adds its reports by adding one file.
using Installer = void (*)(SimPad &pad);
struct RegisterInstaller {
    explicit RegisterInstaller(Installer installer);
};

}  // namespace morvane::sim
