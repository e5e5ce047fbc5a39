#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a short,
# bounded pass over its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/report-failure.sh
bash scripts/install-deps.sh
flags="-fsanitize=address,undefined -fsanitize=fuzzer-no-link"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMORVANE_BUILD_FUZZERS=ON -DMORVANE_BUILD_TESTS=OFF -DMORVANE_BUILD_BENCHMARKS=OFF \
  "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags"
cmake --build build/fuzz --target fuzz_input_report fuzz_dispatch_stream fuzz_capture_file \
  fuzz_server_messages
corpus=build/fuzz/corpus/input_report
mkdir -p "$corpus"
cp fuzz/corpus/input_report/* "$corpus/"
build/fuzz/fuzz/fuzz_input_report -runs=20000 "$corpus"
corpus=build/fuzz/corpus/dispatch_stream
mkdir -p "$corpus"
cp fuzz/corpus/dispatch_stream/* "$corpus/"
build/fuzz/fuzz/fuzz_dispatch_stream -runs=20000 "$corpus"
corpus=build/fuzz/corpus/capture_file
mkdir -p "$corpus"
cp fuzz/corpus/capture_file/* "$corpus/"
build/fuzz/fuzz/fuzz_capture_file -runs=20000 -max_len=8192 "$corpus"
corpus=build/fuzz/corpus/server_messages
mkdir -p "$corpus"
cp fuzz/corpus/server_messages/* "$corpus/"
build/fuzz/fuzz/fuzz_server_messages -runs=5000 "$corpus"
