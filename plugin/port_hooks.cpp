// The parts of the port both platforms share: the hooks tests can set and
// the standard-output line.
#include <cstdio>

#include "port.h"

namespace morvane::pdf::port {

namespace {
LineHook g_debugger = detail::default_debugger;
MessageBoxHook g_message_box = detail::default_message_box;
}  // namespace

void debugger_output(const char *line) {
    g_debugger(line);
}
void set_debugger_hook(LineHook hook) {
    g_debugger = hook != nullptr ? hook : detail::default_debugger;
}

void message_box(const char *text, const char *caption, bool warning_icon) {
    g_message_box(text, caption, warning_icon);
}
void set_message_box_hook(MessageBoxHook hook) {
    g_message_box = hook != nullptr ? hook : detail::default_message_box;
}

void standard_output(const char *line) {
    std::fputs(line, stdout);
    std::fflush(stdout);
}

}  // namespace morvane::pdf::port
