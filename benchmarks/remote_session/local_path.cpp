// The local input path; see local_path.h.
#include "local_path.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "e2e/remote_session.h"
#include "morvane/morvane-ordavis.h"

extern char **environ;

namespace morvane::bench {

namespace {

PacedRun *reader_run = nullptr;
std::mutex ended_mutex;
std::condition_variable ended_changed;

void on_local_input(morvane_device *, morvane_input_report *, uint8_t, uint8_t *raw,
                    uint32_t length) {
    const int64_t now = now_ns();
    if (reader_run->arrived(e2e::tag_of(e2e::Bytes(raw, raw + length)), now)) {
        std::lock_guard lock(ended_mutex);
        ended_changed.notify_all();
    }
}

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

bool readable(int fd, int64_t wait_ns) {
    pollfd ready{fd, POLLIN, 0};
    return poll(&ready, 1, static_cast<int>(wait_ns / 1'000'000)) > 0;
}

}  // namespace

int local_reader_main(uint32_t base, uint32_t count) {
    PacedRun run(base, count);
    reader_run = &run;
    morvane_init();
    morvane_device *chain = nullptr;
    morvane_list_devices(&chain);
    morvane_device *pad = nullptr;
    for (morvane_device *d = chain; d != nullptr && pad == nullptr; d = d->next)
        if (std::strncmp(d->path, "/dev/hidraw", 11) == 0)
            pad = d;
    if (pad == nullptr || morvane_open_device(pad) != MORVANE_CODE_SUCCESS)
        return 1;
    morvane_register_input_callback(pad, on_local_input);
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load() && morvane_device_read(pad) == MORVANE_CODE_SUCCESS) {
        }
    });
    const int64_t cpu_start = process_cpu_ns(getpid());
    write_all(1, "R", 1);
    {
        std::unique_lock lock(ended_mutex);
        ended_changed.wait(lock, [&] { return run.ended(); });
    }
    const int64_t cpu = process_cpu_ns(getpid()) - cpu_start;
    std::vector<int64_t> out{cpu};
    for (uint32_t i = 0; i < count; ++i) out.push_back(run.arrived_at(i));
    const bool written = write_all(1, out.data(), out.size() * sizeof out[0]);
    stop = true;
    morvane_close_device(pad);  // ends the waiting read
    reader.join();
    morvane_free_device_list(chain);
    morvane_destroy();
    return written ? 0 : 1;
}

bool run_local(const std::string &self, uint32_t rate, PacedRun &run, ProcessCpu &cpu) {
    char folder[] = "/tmp/morvane-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return false;
    const std::string control = std::string(folder) + "/control";
    mkfifo(control.c_str(), 0600);
    const int control_fd = open(control.c_str(), O_RDWR | O_CLOEXEC);
    int output[2];
    if (control_fd < 0 || pipe2(output, O_CLOEXEC) != 0)
        return false;
    const std::string base = std::to_string(run.base());
    const std::string count = std::to_string(run.count());
    const char *argv[] = {
        MORVANE_SIMPAD_RUN_PATH, "--control",  control.c_str(), "--",   self.c_str(),
        "--local-reader",        base.c_str(), count.c_str(),   nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    pid_t child = 0;
    const bool started =
        posix_spawn(&child, argv[0], &actions, nullptr, const_cast<char **>(argv), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    char ready = 0;
    bool ok = started && readable(output[0], 60'000'000'000) && read(output[0], &ready, 1) == 1;
    if (ok) {
        auto send = [&](const std::string &lines) {
            (void)!write(control_fd, lines.data(), lines.size());
        };
        const int64_t rig_start = process_cpu_ns(child);
        run.push(rate, send);
        ok = run.push_end(send, [&](int64_t wait_ns) { return readable(output[0], wait_ns); });
        cpu.rig_ns = process_cpu_ns(child) - rig_start;
        std::vector<int64_t> in(run.count() + 1);
        ok = ok && read_all(output[0], in.data(), in.size() * sizeof in[0]);
        if (ok) {
            cpu.client_ns = in[0];
            for (uint32_t i = 0; i < run.count(); ++i) run.set_arrival(i, in[i + 1]);
        }
    }
    close(output[0]);
    close(control_fd);
    if (started) {
        int status = 0;
        waitpid(child, &status, 0);
    }
    std::filesystem::remove_all(folder);
    return ok;
}

}  // namespace morvane::bench
