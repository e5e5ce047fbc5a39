// The debug log and the packet trace as one table, for the tests of what
// holds for both: how each is turned on and named, how a record is written
// to it, and a fixture whose file is named "named" in a fresh folder.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "debug/debug_test_support.h"
#include "morvane/morvane-debug.h"
#include "morvane/morvane-trace.h"
#include "support/output_capture.h"

namespace morvane::debug::testing {

// The log or the trace.
struct LoggedFile {
    const char *kind;
    const char *what;      // as the standard error names it
    const char *enable;    // the variable that turns it on
    const char *variable;  // the variable that names its file
    const char *written;   // a piece of what a start writes to it
    size_t written_size;
    // Writes one record holding `text` (the trace's header first, once).
    void (*record)(const char *text);
};

inline void log_record(const char *text) {
    morvane_debug_report_message("TestBody", "logged_files.h", 1, MORVANE_DEBUG_LEVEL_SEVERE, "%s",
                                 text);
}

inline void trace_record(const char *text) {
    morvane_debug_write_trace_header();
    morvane_debug_write_trace(reinterpret_cast<const uint8_t *>(text),
                              static_cast<uint32_t>(std::strlen(text)),
                              MORVANE_TRACE_DIRECTION_WRITE);
}

inline const LoggedFile kLoggedFiles[] = {
    {"log", "debug log", "MORVANE_DEBUG", "MORVANE_DEBUG_FILE", "a record", 8, log_record},
    // The trace's global header starts with the pcap magic, little-endian.
    {"trace", "packet trace", "MORVANE_TRACE", "MORVANE_TRACE_FILE", "\xD4\xC3\xB2\xA1", 4,
     trace_record},
};

inline void PrintTo(const LoggedFile &file, std::ostream *out) {
    *out << file.kind;
}

inline std::string logged_file_name(const ::testing::TestParamInfo<LoggedFile> &info) {
    return info.param.kind;
}

// The log or the trace, alone, named "named" in a fresh folder.
class LoggedFileTest : public ::testing::TestWithParam<LoggedFile> {
  protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.path().empty());
        clear_debug_environment();
        ::setenv("MORVANE_DEBUG_LOCATION", folder_.path().c_str(), 1);
        ::setenv(GetParam().enable, "1", 1);
        ::setenv(GetParam().variable, "named", 1);
    }
    void TearDown() override { morvane_debug_destroy(); }

    std::string path() const { return folder_.file("named"); }

    // A start that writes two records to the file, then ends; answers the
    // standard error.
    std::string start_and_end() const {
        morvane::testing::OutputCapture captured(STDERR_FILENO);
        morvane_debug_init("ordavis");
        GetParam().record("a record");
        GetParam().record("another record");
        morvane_debug_destroy();
        return captured.finish();
    }

    // "morvane: no <what> is written: cannot open <path>: <why>", a line.
    std::string not_written(const std::string &shown_path, const std::string &why) const {
        return std::string("morvane: no ") + GetParam().what + " is written: cannot open " +
               shown_path + ": " + why + "\n";
    }

    TempFolder folder_;
};

}  // namespace morvane::debug::testing
