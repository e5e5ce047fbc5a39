// The local input path; see local_path.h.
#include "local_path.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "e2e/remote_session.h"
#include "interruption.h"
#include "morvane/morvane-ordavis.h"
#include "support/temp_folder.h"

// environ is handed to posix_spawn, so simpad-run and the reader under it get this process's
// environment.
extern char **environ;

namespace morvane::bench {

namespace {

// The input callback is a plain function with no pointer of the caller's, so it reaches the run
// through this. local_reader_main sets it before it registers the callback.
PacedRun *reader_run = nullptr;
// Both ends are close-on-exec. The callback writes on the read thread, and wait_for_end polls the
// read end on the main thread.
int ended_pipe[2] = {-1, -1};  // a byte for each end marker that arrived

// Runs on the reader thread for every report. It takes the time before it decodes the tag, then
// hands both to the run. When the run calls it an end marker, it writes one byte that wakes
// wait_for_end.
void on_local_input(morvane_device *, morvane_input_report *, uint8_t, uint8_t *raw,
                    uint32_t length) {
    const int64_t now = now_ns();
    if (reader_run->arrived(e2e::tag_of(e2e::Bytes(raw, raw + length)), now))
        (void)!write(ended_pipe[1], "e", 1);
}

// Waits until an end marker arrived (true), or the benchmark, which reads
// the standard output, is gone (false): the reader never waits for markers
// that nobody sends any more.
bool wait_for_end() {
    // The second entry asks for no events on standard output. poll still reports error, hang-up
    // and invalid there, and that is how a benchmark that stopped reading shows.
    pollfd waits[2] = {{ended_pipe[0], POLLIN, 0}, {1, 0, 0}};
    for (;;) {
        if (poll(waits, 2, -1) < 0 && errno != EINTR)
            return false;
        // A marker is checked before the hang-up, so when both arrive in one wake-up the run
        // counts as ended.
        if ((waits[0].revents & POLLIN) != 0)
            return true;
        if ((waits[1].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            return false;
    }
}

// Loops over short writes. It stops with false on an error or a zero-byte write, with the rest
// unsent.
bool write_all(int fd, const void *bytes, size_t size) {
    const auto *next = static_cast<const char *>(bytes);
    while (size > 0) {
        const ssize_t written = write(fd, next, size);
        if (written <= 0)
            return false;
        next += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// End of file (0 bytes) also gives false, so a reader that exits before sending every value fails
// the run.
bool read_all(int fd, void *bytes, size_t size) {
    auto *next = static_cast<char *>(bytes);
    while (size > 0) {
        const ssize_t got = read(fd, next, size);
        if (got <= 0)
            return false;
        next += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

// poll takes whole milliseconds, so the wait is truncated: 60'000'000'000 ns becomes 60000 ms, and
// anything under 1 ms becomes 0, a poll that does not block. A hang-up also counts as readable.
bool readable(int fd, int64_t wait_ns) {
    pollfd ready{fd, POLLIN, 0};
    return poll(&ready, 1, static_cast<int>(wait_ns / 1'000'000)) > 0;
}

// simpad-run with the local reader under it.
struct Rig {
    // Empty when the temporary folder could not be made; remove_folder then removes nothing.
    std::string folder;  // holds the control pipe
    // Opened read-write so the open does not wait for simpad-run to open the FIFO.
    int control_fd = -1;
    int output = -1;  // the reader's standard output
    // Stays -1 unless posix_spawn succeeded; run_local pushes and waits only for a positive pid.
    pid_t pid = -1;
};

// Makes the folder with the control pipe and starts simpad-run with `self
// --local-reader` for `run` under it; what it got so far is in `rig`.
void start_rig(const std::string &self, const PacedRun &run, Rig &rig) {
    // Each early return leaves the later fields unset, and run_local cleans up only what was set.
    try {
        rig.folder = morvane::testing::make_temp_folder("morvane-bench-");
    } catch (const std::system_error &) {
        return;
    }
    const std::string control = rig.folder + "/control";
    if (mkfifo(control.c_str(), 0600) != 0)
        return;
    rig.control_fd = open(control.c_str(), O_RDWR | O_CLOEXEC);
    // The dup2 action makes output[1] the child's standard output, which dup2 leaves without
    // close-on-exec. O_CLOEXEC keeps every other copy of both ends out of the child.
    int output[2];
    if (rig.control_fd < 0 || pipe2(output, O_CLOEXEC) != 0)
        return;
    rig.output = output[0];
    const std::string base = std::to_string(run.base());
    const std::string count = std::to_string(run.count());
    // simpad-run gets the FIFO path, and after "--" the command to run under it: this same program
    // as local reader, with the run's base and count as decimal text.
    const char *argv[] = {
        MORVANE_SIMPAD_RUN_PATH, "--control",  control.c_str(), "--",   self.c_str(),
        "--local-reader",        base.c_str(), count.c_str(),   nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawnattr_t attributes;
    interruption::spawn_attributes(attributes);
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], &actions, &attributes, const_cast<char **>(argv), environ) ==
        0)
        rig.pid = child;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // After this the child holds the only write end, so reads on rig.output see end of file once
    // the reader exits, or at once if the spawn failed.
    close(output[1]);
}

void remove_folder(const std::string &folder) {
    std::error_code ignored;
    if (!folder.empty())
        std::filesystem::remove_all(folder, ignored);
}

}  // namespace

// Runs in the child under simpad-run. The main thread waits while a second thread reads the pad.
// The results go out on standard output only after an end marker arrived.
int local_reader_main(uint32_t base, uint32_t count) {
    PacedRun run(base, count);
    // Set before the callback is registered, since the callback uses it on every report.
    reader_run = &run;
    if (pipe2(ended_pipe, O_CLOEXEC) != 0)
        return 1;
    morvane_init();
    morvane_device *chain = nullptr;
    morvane_list_devices(&chain);
    morvane_device *pad = nullptr;
    // Takes the first listed device whose path starts with the 11 characters "/dev/hidraw".
    for (morvane_device *d = chain; d != nullptr && pad == nullptr; d = d->next)
        if (std::strncmp(d->path, "/dev/hidraw", 11) == 0)
            pad = d;
    // Exiting without "R" makes run_local's wait end at end of file rather than after 60 s.
    if (pad == nullptr || morvane_open_device(pad) != MORVANE_CODE_SUCCESS)
        return 1;
    morvane_register_input_callback(pad, on_local_input);
    std::atomic<bool> stop{false};
    // Reading on its own thread leaves this thread free to block in wait_for_end. The loop ends on
    // stop or on the first read that fails.
    std::thread reader([&] {
        while (!stop.load() && morvane_device_read(pad) == MORVANE_CODE_SUCCESS) {
        }
    });
    // The CPU time starts after the open and the thread start, so setup is not counted.
    const int64_t cpu_start = process_cpu_ns(getpid());
    write_all(1, "R", 1);
    bool written = false;
    if (wait_for_end()) {
        const int64_t cpu = process_cpu_ns(getpid()) - cpu_start;
        // count + 1 values of 8 bytes: the CPU time, then one arrival per report, 0 for none. With
        // count 3 that is 32 bytes, which is exactly what run_local reads.
        std::vector<int64_t> out{cpu};
        for (uint32_t i = 0; i < count; ++i) out.push_back(run.arrived_at(i));
        written = write_all(1, out.data(), out.size() * sizeof out[0]);
    }
    // stop is set before the close, so the read that fails after the close ends the loop.
    stop = true;
    morvane_close_device(pad);  // ends the waiting read
    reader.join();
    // Freed only after the join, because the read thread uses pad, which lives in this list.
    morvane_free_device_list(chain);
    morvane_destroy();
    return written ? 0 : 1;
}

bool run_local(const std::string &self, uint32_t rate, PacedRun &run, ProcessCpu &cpu) {
    Rig rig;
    // The Undo copies the folder name, so it does not depend on rig at interruption time.
    const int made = interruption::made([&] {
        start_rig(self, run, rig);
        const std::string folder = rig.folder;
        return interruption::Undo([folder] { remove_folder(folder); });
    });
    char ready = 0;
    // No child, 60 s with nothing to read, or end of file in place of the ready byte all leave ok
    // false and skip the push.
    bool ok =
        rig.pid > 0 && readable(rig.output, 60'000'000'000) && read(rig.output, &ready, 1) == 1;
    if (ok) {
        auto send = [&](const std::string &lines) {
            (void)!write(rig.control_fd, lines.data(), lines.size());
        };
        const int64_t rig_start = process_cpu_ns(rig.pid);
        run.push(rate, send);
        // The reader writes nothing between "R" and the results, so output becoming readable means
        // a marker arrived or the reader exited. read_all tells the two apart.
        ok = run.push_end(send, [&](int64_t wait_ns) { return readable(rig.output, wait_ns); });
        // Covers simpad-run's CPU over both the reports and the end markers.
        cpu.rig_ns = process_cpu_ns(rig.pid) - rig_start;
        std::vector<int64_t> in(run.count() + 1);
        ok = ok && read_all(rig.output, in.data(), in.size() * sizeof in[0]);
        if (ok) {
            cpu.client_ns = in[0];
            for (uint32_t i = 0; i < run.count(); ++i) run.set_arrival(i, in[i + 1]);
        }
    }
    // The pipes are closed before waitpid; each is released only if start_rig got as far as making
    // it.
    if (rig.output >= 0)
        close(rig.output);
    if (rig.control_fd >= 0)
        close(rig.control_fd);
    if (rig.pid > 0) {
        int status = 0;
        waitpid(rig.pid, &status, 0);
    }
    // Runs after waitpid, once simpad-run no longer uses the FIFO inside the folder.
    interruption::undone(made, [&] { remove_folder(rig.folder); });
    return ok;
}

}  // namespace morvane::bench
