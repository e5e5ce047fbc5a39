// morvane-channel-host: the user's machine of the wine end-to-end tests.
// Accepts loopback connections, one per virtual channel, and runs the pad
// server on each as its standard input and output, as a channel host does,
// against simulated pads.
//
//   morvane-channel-host --report-to PORT --simpad-run PATH --server PATH
//
// It starts itself again under simpad-run (so every server finds the same
// simulated pad), connects to the test's loopback PORT and reports there
//
//   ready CHANNEL_PORT FOLDER
//   model TEXT
//   manufacturer TEXT
//
// FOLDER holds the servers' debug logs. Each line the test then sends is
// answered by one line: "servers" gives the number of running servers;
// every other line is a control command of simpad-run ("unplug 0" ...),
// answered "ok". When the test's connection ends (the test process ended,
// whichever way), the servers are stopped, simpad-run and the host end and
// the folder is removed.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "sim/sim_pad.h"
#include "support/temp_folder.h"

extern char **environ;

namespace {

struct Options {
    int report_to = 0;
    std::string simpad_run;
    std::string server;
    std::string folder;  // the inner run only
    bool inner = false;
};

bool parse(int argc, char **argv, Options &options) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--inner") {
            options.inner = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const char *value = argv[++i];
        if (word == "--report-to")
            options.report_to = std::atoi(value);
        else if (word == "--simpad-run")
            options.simpad_run = value;
        else if (word == "--server")
            options.server = value;
        else if (word == "--folder")
            options.folder = value;
        else
            return false;
    }
    return options.report_to > 0 && options.report_to < 65536 && !options.server.empty() &&
           (options.inner ? !options.folder.empty() : !options.simpad_run.empty());
}

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

bool send_all(int fd, const std::string &text) {
    size_t at = 0;
    while (at < text.size()) {
        const ssize_t sent = ::send(fd, text.data() + at, text.size() - at, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        at += static_cast<size_t>(sent);
    }
    return true;
}

pid_t spawn(const std::vector<std::string> &args, const posix_spawn_file_actions_t *actions,
            char **env) {
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], actions, nullptr, argv.data(), env) != 0)
        return -1;
    return child;
}

// The outer run: the folder and the control FIFO, then simpad-run with the
// inner run as its program; the folder goes when simpad-run has ended.
int outer(const Options &options, const char *self) {
    std::string folder;
    try {
        folder = morvane::testing::make_temp_folder("morvane-channel-host-");
    } catch (const std::system_error &) {
        return 1;
    }
    const std::string control = folder + "/control";
    int status = 1;
    if (::mkfifo(control.c_str(), 0600) == 0) {
        const pid_t child = spawn(
            {options.simpad_run, "--control", control, "--", self, "--inner", "--report-to",
             std::to_string(options.report_to), "--server", options.server, "--folder", folder},
            nullptr, environ);
        if (child > 0)
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

class Servers {
  public:
    explicit Servers(const Options &options) : options_(options) {
        const std::string folder = options.folder + "/";
        for (char **e = environ; *e != nullptr; ++e)
            if (std::strncmp(*e, "MORVANE_", 8) != 0)
                env_.emplace_back(*e);
        env_.emplace_back("MORVANE_DEBUG=1");
        env_.emplace_back("MORVANE_TRACE=0");
        env_.emplace_back("MORVANE_DEBUG_LEVEL=FINE");
        env_.push_back("MORVANE_DEBUG_LOCATION=" + folder);
        for (std::string &e : env_) envp_.push_back(e.data());
        envp_.push_back(nullptr);
        errors_ = folder + "servers.err";
    }

    void start(int channel) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, channel, 0);
        posix_spawn_file_actions_adddup2(&actions, channel, 1);
        posix_spawn_file_actions_addopen(&actions, 2, errors_.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0600);
        const pid_t child = spawn({options_.server}, &actions, envp_.data());
        posix_spawn_file_actions_destroy(&actions);
        if (child > 0)
            running_.insert(child);
    }

    size_t running() {
        reap(WNOHANG);
        return running_.size();
    }

    // Servers whose channel has ended end by themselves; the rest are asked
    // to, then made to.
    void stop() {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (pid_t child : running_) ::kill(child, SIGTERM);
        while (running() > 0 && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (pid_t child : running_) ::kill(child, SIGKILL);
        reap(0);
    }

  private:
    void reap(int flags) {
        for (auto it = running_.begin(); it != running_.end();) {
            int status = 0;
            if (::waitpid(*it, &status, flags) != 0)
                it = running_.erase(it);
            else
                ++it;
        }
    }

    const Options &options_;
    std::vector<std::string> env_;
    std::vector<char *> envp_;
    std::string errors_;
    std::set<pid_t> running_;
};

// Carries out one line of the test; false when the reply cannot be sent.
bool answer(int test, const std::string &line, int fifo, Servers &servers) {
    if (line == "servers")
        return send_all(test, std::to_string(servers.running()) + "\n");
    const std::string command = line + "\n";
    const bool written =
        ::write(fifo, command.data(), command.size()) == static_cast<ssize_t>(command.size());
    return send_all(test, written ? "ok\n" : "failed\n");
}

// The inner run, under simpad-run.
int inner(const Options &options) {
    const int test = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in to = loopback(options.report_to);
    if (test < 0 || ::connect(test, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0)
        return 1;
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in any = loopback(0);
    socklen_t length = sizeof any;
    if (listener < 0 ||
        ::bind(listener, reinterpret_cast<const sockaddr *>(&any), sizeof any) != 0 ||
        ::listen(listener, 8) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&any), &length) != 0)
        return 1;
    const int fifo = ::open((options.folder + "/control").c_str(), O_WRONLY | O_CLOEXEC);
    if (fifo < 0)
        return 1;
    const morvane::sim::Profile pad = morvane::sim::Profile::default_pad();
    if (!send_all(test, "ready " + std::to_string(ntohs(any.sin_port)) + " " + options.folder +
                            "\nmodel " + pad.model + "\nmanufacturer " + pad.manufacturer + "\n"))
        return 1;

    Servers servers(options);
    std::string pending;
    for (;;) {
        pollfd fds[2] = {{test, POLLIN, 0}, {listener, POLLIN, 0}};
        if (::poll(fds, 2, 100) < 0 && errno != EINTR)
            break;
        if (fds[1].revents & POLLIN) {
            const int channel = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (channel >= 0) {
                servers.start(channel);
                ::close(channel);
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[512];
            const ssize_t got = ::recv(test, buffer, sizeof buffer, 0);
            if (got <= 0 && !(got < 0 && errno == EINTR))
                break;  // the test has ended
            pending.append(buffer, static_cast<size_t>(std::max<ssize_t>(got, 0)));
            bool replied = true;
            for (size_t end; replied && (end = pending.find('\n')) != std::string::npos;) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                replied = answer(test, line, fifo, servers);
            }
            if (!replied)
                break;
        }
        servers.running();
    }
    servers.stop();
    ::close(fifo);
    ::close(listener);
    ::close(test);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    // Started from wine, the host inherits the starting process's
    // descriptors (its connection to the wine server among them); held
    // here, they would keep that process alive for the server after it ended.
    ::closefrom(3);
    Options options;
    if (!parse(argc, argv, options)) {
        std::fputs("usage: morvane-channel-host --report-to PORT --simpad-run PATH --server PATH\n",
                   stderr);
        return 2;
    }
    ::signal(SIGPIPE, SIG_IGN);
    if (options.inner)
        return inner(options);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    return outer(options, self.c_str());
}
