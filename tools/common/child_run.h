// A tool's child (a program it starts, or a piece of its own work run in a
// process of its own), supervised the way a job-control shell runs a
// foreground job, so that the child behaves as it would without the tool:
//
// - The child runs in a process group of its own. When the tool is the
//   foreground job of its terminal, the child's group becomes the
//   foreground group: Ctrl-C, Ctrl-Z and the terminal's reads and writes
//   reach the child as they would reach a job of its own, not the tool.
//   When the child stops, the tool takes the terminal back and stops the
//   same way; when it is continued, it hands the terminal back and
//   continues the child.
// - SIGINT, SIGTERM, SIGHUP and SIGQUIT that reach the tool (sent to its
//   pid or to its process group) are passed on to the child's group, which
//   no signal sent to the tool's group reaches: the child gets each signal
//   exactly once (a signal that reaches the tool twice, sent to it and to
//   its group, is passed on once). SIGHUP and SIGQUIT end the tool as SIGTERM
//   does: its child gets the signal itself, has its grace to end and is
//   killed after it, and what the tool made is removed before it ends. A
//   signal ignored when the tool started stays ignored and is not passed
//   on.
// - The child starts with the signal actions and the signal mask the tool
//   started with (an ignored SIGPIPE or SIGCHLD stays ignored, a default one
//   stays default), and is told by the kernel when the tool dies (SIGTERM,
//   or SIGKILL when the tool started with SIGTERM ignored).
// - Nothing the child started outlives the run: the tool is a subreaper of
//   its descendants, and end_descendants() ends the child's group and every
//   process left whose parents lead to the tool (setsid ones too).
// - The tool ends as its child ended (finish()): by the same signal when a
//   signal killed it (also a signal passed on, or the kill after the grace
//   that followed one), else with its exit status.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <functional>

namespace morvane::tools {

class ChildRun {
  public:
    // How a run ended: by `signal` (non-zero), else with `status`.
    struct End {
        int status = 0;
        int signal = 0;
    };

    // Takes over the stopping signals and SIGCHLD (blocked, read through
    // fd()) and makes the tool its descendants' subreaper. Construct it in
    // the main thread before any other thread starts (threads take the
    // blocked signals over) and keep it until the tool ends. `grace` is how
    // long the child's group has to end after a signal passed on before it
    // is killed, and how long what is left of the run has to end at its end.
    explicit ChildRun(std::chrono::milliseconds grace);
    ~ChildRun();
    ChildRun(const ChildRun &) = delete;
    ChildRun &operator=(const ChildRun &) = delete;

    // Starts the program `argv` (found on the PATH) as the child. Gives 0,
    // or the errno that kept it from starting (nothing is left running then).
    int start(char **argv);
    // Runs `work` in a child process (forked, not executed anew); its answer
    // is the child's exit status, its standard streams are flushed at its
    // end. Gives 0, or the errno that kept it from starting.
    int start(const std::function<int()> &work);

    // Readable when a signal or a change of the child waits for step().
    int fd() const { return fd_; }
    // Sees to what waits, without waiting: passes signals on, follows the
    // child's stops, notes its end, kills its group once its grace after a
    // signal is over. Before the start, a stopping signal is only noted.
    void step();
    // Waits, stepping, until the child has ended.
    void wait();
    // Whether the child has ended (or none was started).
    bool ended() const { return child_ <= 0 || ended_; }
    // Whether a stopping signal reached the tool, now or before the start:
    // the run is being stopped, nothing more is to be written.
    bool interrupted() const { return first_signal_ != 0; }
    // Whether a stopping signal waits, not yet taken by step().
    bool interrupt_pending() const;
    // Milliseconds left of the grace after the first signal passed on; -1
    // when none was passed on.
    int grace_left_ms() const;

    // Ends the child's group and every descendant process left: SIGTERM,
    // then SIGKILL to those still there after the grace; returns once all
    // have ended and been collected.
    void end_descendants();
    // How the run ended (see the top of this file).
    End end() const;
    // Ends the tool as `end` says, after handing the terminal back: by the
    // signal (its default action, no core file), else exiting with the
    // status.
    [[noreturn]] void finish(End end);

    // The stopping signals the tool watches: those not ignored at its start.
    const sigset_t &watched() const { return watched_; }
    // The signal mask the tool started with.
    const sigset_t &mask_at_start() const { return mask_at_start_; }

  private:
    int start_child(const std::function<void()> &in_child);
    void pass_on(int signal);
    void follow_child();
    void stopped(int signal);
    void take_terminal_back();

    std::chrono::milliseconds grace_;
    sigset_t watched_{};
    sigset_t held_{};  // watched_, SIGCHLD and SIGTTOU
    sigset_t mask_at_start_{};
    sigset_t passed_on_{};
    struct sigaction actions_at_start_[NSIG] {};
    int fd_ = -1;
    int terminal_ = -1;  // the controlling terminal, when the tool was its foreground job
    pid_t tool_ = 0;
    pid_t child_ = -1;
    bool ended_ = false;
    int status_ = 0;  // as waitpid gives it
    int first_signal_ = 0;
    bool passed_ = false;
    bool killed_ = false;
    std::chrono::steady_clock::time_point deadline_{};
};

// For the child's own work (ChildRun::start with a function): whether the
// tool that started it has died.
bool tool_lost();

// Ends the calling process by `signal` (its default action, unblocked, no
// core file); exits with 128 + `signal` only if that did not end it.
[[noreturn]] void end_by_signal(int signal);

}  // namespace morvane::tools
