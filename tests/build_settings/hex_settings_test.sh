#!/usr/bin/env bash
# Configures the tree once per row of the table below and checks that an id
# setting is taken exactly when it is a value of its width written in
# hexadecimal, and refused with a message naming the setting otherwise.
# The plug-in-only configure is used: the check comes before anything else.
#
#   hex_settings_test.sh SOURCE_DIR
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# setting value expected(ok|refused)
table='
MORVANE_USB_VENDOR_ID 0x1d5f ok
MORVANE_USB_VENDOR_ID 0X1D5F ok
MORVANE_USB_VENDOR_ID 0x1 ok
MORVANE_USB_VENDOR_ID 0x12345 refused
MORVANE_USB_VENDOR_ID 1234 refused
MORVANE_USB_VENDOR_ID 0x refused
MORVANE_USB_VENDOR_ID 0x12g4 refused
MORVANE_USB_VENDOR_ID -0x12 refused
MORVANE_SKIPPED_PRODUCT_ID 0xffff ok
MORVANE_SKIPPED_PRODUCT_ID 0x10000 refused
MORVANE_SKIPPED_PRODUCT_ID 255 refused
MORVANE_SERIAL_WRITE_KEY_0 0xff ok
MORVANE_SERIAL_WRITE_KEY_0 0x100 refused
MORVANE_SERIAL_WRITE_KEY_1 0x5 ok
MORVANE_SERIAL_WRITE_KEY_1 0xa5a refused
MORVANE_SERIAL_WRITE_KEY_1 165 refused
'
source "$(dirname "$0")/configure_row.sh"
while read -r setting value expected; do
  [ -n "$setting" ] || continue
  configure_row "$setting" "$value" "$expected" -DMORVANE_PLUGIN_ONLY=ON || true
done <<<"$table"
if [ $failures -ne 0 ]; then
  echo "$failures of the id settings were judged wrongly" >&2
  exit 1
fi
echo "every id setting judged as expected"
