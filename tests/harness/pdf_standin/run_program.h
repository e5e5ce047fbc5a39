// Runs a program with an argument vector (no shell) and waits for it.
#ifndef MORVANE_PDF_STANDIN_RUN_PROGRAM_H
#define MORVANE_PDF_STANDIN_RUN_PROGRAM_H

#include <string>
#include <vector>

namespace morvane::pdf::standin {

// The exit status, or -1 when it could not be started or did not exit.
int run_program(const std::vector<std::string> &argv);

}  // namespace morvane::pdf::standin

#endif
