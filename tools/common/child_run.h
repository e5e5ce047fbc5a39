// A tool's child (a program it starts, or a piece of its own work run in a
// process of its own), supervised the way a job-control shell runs a job,
// so that the child behaves among the shell's jobs as it would without the
// tool:
//
// - The child runs in a process group of its own. The terminal goes to that
//   group only where the tool is a job of its own: alone in its process
//   group (checked just before the child starts), with a controlling
//   terminal. Then, whenever the tool's group is the terminal's foreground
//   (at the start, and at every continue: fg), the child's group gets it,
//   and Ctrl-C, Ctrl-Z and the terminal's reads reach the child as they
//   would a job of its own. The hand-over runs with SIGTTOU at its default:
//   a tool moved to the background just then is stopped, not handed the
//   terminal. Where the tool shares its group (a script, a pipeline), the
//   terminal stays with that job and its signals reach the tool, which
//   passes them on (below).
// - A child stopped for the terminal (SIGTTIN, SIGTTOU) while the tool's
//   group has the terminal is lent it and continued; it is taken back when
//   the child ends. Where the tool's group is in the background, the tool
//   stops with the same signal, as a background job reading the terminal
//   does, and follows its continue.
// - A child that held the terminal and stops by the terminal's stop
//   (SIGTSTP, SIGTTIN, SIGTTOU) gets the terminal taken back, and the tool's
//   own group is stopped the same way (the tool; with a lent terminal, the
//   script around it too). Any other stop of the child (SIGSTOP, a SIGTSTP
//   from another process) is not copied: the tool goes on waiting. A
//   SIGTSTP that reaches the tool stops the child's group, then the tool.
//   Each continue of the tool (SIGCONT, even when it runs) continues the
//   child's group, after handing it the terminal as said above. Stops and
//   continues are followed from the start on, also before the program has
//   replaced the forked child.
// - SIGINT, SIGTERM, SIGHUP and SIGQUIT that reach the tool (sent to its
//   pid or to its process group) are passed on to the child's group, which
//   no signal sent to the tool's group reaches: the child gets each signal
//   exactly once (a signal that reaches the tool twice, sent to it and to
//   its group, is passed on once). SIGHUP and SIGQUIT end the tool as SIGTERM
//   does: its child gets the signal itself, has its grace to end and is
//   killed after it, and what the tool made is removed before it ends. A
//   signal ignored when the tool started stays ignored and is not passed
//   on. A child that held a lent terminal and dies of its SIGINT or SIGQUIT
//   has the same signal sent once to the tool's group, so that a script
//   around the tool stops as it would without it.
// - The child starts with the signal actions and the signal mask the tool
//   started with (an ignored SIGPIPE or SIGCHLD stays ignored, a default one
//   stays default), and is told by the kernel when the tool dies (SIGTERM,
//   or SIGKILL when the tool started with SIGTERM ignored). Between the fork
//   and the program's start the child calls nothing that a preload library
//   may wrap.
// - Nothing the child started outlives the run: the tool is a subreaper of
//   its descendants, and end_descendants() ends the child's group and every
//   process left whose parents lead to the tool (setsid ones too), each
//   signalled through a pidfd taken while it was known to be a descendant.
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

    // Takes over the stopping signals, SIGTSTP, SIGCONT and SIGCHLD
    // (blocked, read through fd()) and makes the tool its descendants'
    // subreaper. Construct it in the main thread before any other thread
    // starts (threads take the blocked signals over) and keep it until the
    // tool ends. `grace` is how long the child's group has to end after a
    // signal passed on before it is killed, and how long what is left of the
    // run has to end at its end.
    explicit ChildRun(std::chrono::milliseconds grace);
    ~ChildRun();
    ChildRun(const ChildRun &) = delete;
    ChildRun &operator=(const ChildRun &) = delete;

    // Starts the program `argv` (found on the PATH) as the child. Gives 0,
    // or the errno that kept it from starting (nothing is left running then).
    // Signals, stops and continues are seen to while the program starts.
    // Where a stopping signal has reached the tool (interrupted()), nothing
    // is started: it gives 0, and the run has ended by that signal.
    int start(char **argv);
    // Runs `work` in a child process (forked, not executed anew); its answer
    // is the child's exit status, its standard streams are flushed at its
    // end. Gives 0, or the errno that kept it from starting; nothing is
    // started after a stopping signal, as above.
    int start(const std::function<int()> &work);

    // Readable when a signal or a change of the child waits for step().
    int fd() const { return fd_; }
    // Sees to what waits, without waiting: passes signals on, follows the
    // child's stops and the tool's own stops and continues (the tool may
    // stop in it, as its job is stopped), notes the child's end, kills its
    // group once its grace after a signal is over. Before the start, a
    // stopping signal is only noted.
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
    int start_child(const std::function<void()> &in_child, bool executes);
    void take_signals();
    void pass_on(int signal);
    bool follow_child();
    bool child_stopped(int signal);
    void tool_stopped();
    void stop_tool(int signal, bool whole_group);
    void continued();
    void give_terminal();
    bool child_has_terminal() const;
    void take_terminal_back();

    std::chrono::milliseconds grace_;
    sigset_t watched_{};
    sigset_t held_{};  // read through fd_: watched_, SIGCHLD, SIGCONT and SIGTSTP
    sigset_t mask_at_start_{};
    sigset_t passed_on_{};
    struct sigaction actions_at_start_[NSIG] {};
    int fd_ = -1;
    int terminal_ = -1;     // the controlling terminal, when the tool has one
    bool own_job_ = false;  // alone in its process group, with a terminal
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
