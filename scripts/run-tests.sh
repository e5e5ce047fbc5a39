#!/usr/bin/env bash
# Installs what the build needs, configures, builds and runs the whole suite
# of a preset (default: "default"; "linux-i386" runs it under qemu-i386).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
bash scripts/install-deps.sh
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset"
