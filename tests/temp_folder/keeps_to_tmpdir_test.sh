#!/usr/bin/env bash
# The test code and the benchmarks make their files through the harness's
# temporary folder (tests/harness/support/temp_folder.h), which keeps to
# TMPDIR. Fails on each place that goes around it: GoogleTest's output
# capture and TempDir() (the capture writes into /tmp whatever TMPDIR says),
# std::filesystem::temp_directory_path() and a name made under /tmp.
# Usage: keeps_to_tmpdir_test.sh SOURCE_DIR
set -uo pipefail
cd "$1" || exit 1
pattern='testing::internal::(Capture|GetCaptured)Std(out|err)|testing::TempDir\(\)|temp_directory_path\(|"/tmp/[^"]*XXXXXX'
found=$(grep -rnE --include='*.cpp' --include='*.h' "$pattern" tests benchmarks tools)
if [ -n "$found" ]; then
    echo "FAIL: make temporary files through support/temp_folder.h and read output back through"
    echo "support/output_capture.h, not here:"
    echo "$found"
    exit 1
fi
echo "ok   the tests keep to TMPDIR"
