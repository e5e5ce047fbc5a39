// The capture application's command line, built once for both platforms.
#ifndef MORVANE_PLUGIN_LAUNCH_COMMAND_H
#define MORVANE_PLUGIN_LAUNCH_COMMAND_H

#include <cstddef>
#include <string>
#include <vector>

namespace morvane::pdf {

constexpr std::size_t kMaxCommandLine = 4355;  // characters, without the NUL

enum class CommandProblem {
    kNone,
    kAppPath,      // the application path cannot be handed on
    kCapturePath,  // the capture path cannot be handed on
    kTooLong,      // the Windows command line would pass kMaxCommandLine
};

struct LaunchCommand {
    std::string command_line;       // Windows: the whole command line
    std::vector<std::string> argv;  // POSIX: the argument vector
    CommandProblem windows_problem = CommandProblem::kNone;
    CommandProblem posix_problem = CommandProblem::kNone;
};

// ratio 0 or not finite leaves the --aspect-ratio option out. The ratio is
// written with two decimals and a full stop whatever the locale.
LaunchCommand build_launch_command(const std::string &app, const std::string &capture,
                                   double ratio);

// Two decimals, a full stop, no grouping ("0.33", "4.00").
std::string format_ratio(double ratio);

// "/C/dir/f.pdf" -> "C:/dir/f.pdf"; any other text unchanged.
std::string drive_path_from_display_text(const std::string &text);

}  // namespace morvane::pdf

#endif
