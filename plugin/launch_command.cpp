/*
 * Builds the command that starts an external application with the arguments -p -e CSVExporter -o
 * and a capture path, in two forms: an argument vector and a single quoted command line. It then
 * flags, separately for Windows and POSIX, whether either path or the total length is unfit.
 * format_ratio supplies the optional aspect-ratio value, and drive_path_from_display_text rewrites
 * a slash-led drive path into drive-letter form.
 */
#include "launch_command.h"

#include <charconv>
#include <cmath>

namespace morvane::pdf {

namespace {
bool has_control(const std::string &s) {
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

// A double quote would end the quoted path early on the Windows command line.
bool unsafe_for_command_line(const std::string &s) {
    return has_control(s) || s.find('"') != std::string::npos;
}
}  // namespace

std::string format_ratio(double ratio) {
    char buf[512];
    // Fixed notation with two decimals, so 1.777 gives "1.78". On a conversion error, the empty
    // string is returned.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, ratio, std::chars_format::fixed, 2);
    if (ec != std::errc()) {
        return {};
    }
    return std::string(buf, end);
}

LaunchCommand build_launch_command(const std::string &app, const std::string &capture,
                                   double ratio) {
    LaunchCommand cmd;
    cmd.argv = {app, "-p", "-e", "CSVExporter", "-o", capture};
    cmd.command_line = "\"" + app + "\" -p -e CSVExporter -o \"" + capture + "\"";
    // Zero, NaN and infinities leave the ratio out of both forms.
    if (ratio != 0 && std::isfinite(ratio)) {
        std::string text = format_ratio(ratio);
        cmd.argv.push_back("--aspect-ratio");
        cmd.argv.push_back(text);
        cmd.command_line += " --aspect-ratio " + text;
    }

    // Only the first problem found is reported, checked in the order app path, capture path,
    // length.
    if (unsafe_for_command_line(app)) {
        cmd.windows_problem = CommandProblem::kAppPath;
    } else if (unsafe_for_command_line(capture)) {
        cmd.windows_problem = CommandProblem::kCapturePath;
    } else if (cmd.command_line.size() > kMaxCommandLine) {
        cmd.windows_problem = CommandProblem::kTooLong;
    }
    // An argument vector carries quotes as they are; control characters and
    // the length limit hold on both platforms.
    if (has_control(app)) {
        cmd.posix_problem = CommandProblem::kAppPath;
    } else if (has_control(capture)) {
        cmd.posix_problem = CommandProblem::kCapturePath;
    } else if (cmd.command_line.size() > kMaxCommandLine) {
        cmd.posix_problem = CommandProblem::kTooLong;
    }
    return cmd;
}

// Example: "/c/dir/f.pdf" becomes "c:/dir/f.pdf". Text shorter than three characters, or not in
// that form, comes back unchanged.
std::string drive_path_from_display_text(const std::string &text) {
    bool drive_form = text.size() >= 3 && text[0] == '/' &&
                      ((text[1] >= 'A' && text[1] <= 'Z') || (text[1] >= 'a' && text[1] <= 'z')) &&
                      text[2] == '/';
    if (!drive_form) {
        return text;
    }
    std::string out = text;
    out[0] = text[1];
    out[1] = ':';
    return out;
}

}  // namespace morvane::pdf
