#!/usr/bin/env bash
# Configures the tree once per row of the table below and checks that the
# udev rule's group is taken exactly when it is a plain group name (one
# that groupadd takes), and written into the rule as it is, and refused with
# a message naming the setting and its value otherwise. The library alone is
# configured (no tests, benchmarks or plug-in): the rule comes with it.
#
#   udev_group_test.sh SOURCE_DIR
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# value|expected(ok|refused)
table='
plugdev|ok
sig-pads_2|ok
machine$|ok
plug"dev|refused
plug dev|refused
plug\dev|refused
Plugdev|refused
2pads|refused
|refused
'
source "$(dirname "$0")/configure_row.sh"
rule="$work/build/packaging/70-morvane-ordavis.rules"
while IFS='|' read -r value expected; do
  [ -n "$expected" ] || continue
  # A refused row leaves no rule behind for the next row to find.
  rm -f "$rule"
  if configure_row MORVANE_UDEV_GROUP "$value" "$expected" -DMORVANE_BUILD_TESTS=OFF \
    -DMORVANE_BUILD_BENCHMARKS=OFF -DMORVANE_BUILD_PLUGIN=OFF -DMORVANE_BUILD_JAVA_TESTS=OFF; then
    # Taken: the rule names the group as it is.
    if ! grep -qF "GROUP=\"$value\"," "$rule"; then
      echo "MORVANE_UDEV_GROUP=$value is not the rule's group:" >&2
      cat "$rule" >&2
      failures=$((failures + 1))
    fi
  fi
done <<<"$table"
if [ $failures -ne 0 ]; then
  echo "$failures of the udev group names were judged wrongly" >&2
  exit 1
fi
echo "every udev group name judged as expected"
