# Sourced by the build-settings tests, which configure the tree once per row
# of a table and judge whether a setting's value was taken or refused.
# Needs `source` (the tree) and `work` (a scratch folder); counts wrong
# judgments in `failures`.
failures=0

# configure_row SETTING VALUE EXPECTED [CONFIGURE OPTION...]: configures the
# tree into $work/build from the defaults, with the options and then
# SETTING=VALUE. EXPECTED "ok" wants the value taken; "refused" wants the
# configure to stop with a message that begins
# '<SETTING> is "<VALUE>": give a'. A wrong judgment is told on the
# standard error and counted. Returns 0 when the value was taken.
configure_row() {
  local setting=$1 value=$2 expected=$3
  shift 3
  local status=0 output
  output=$(cmake -S "$source" -B "$work/build" -G Ninja -U 'MORVANE_*' "$@" \
    "-D$setting=$value" 2>&1) || status=$?
  local message="$setting is \"$value\": give a"
  if [ "$expected" = ok ] && [ $status -ne 0 ]; then
    echo "$setting=$value was refused:" >&2
    echo "$output" >&2
    failures=$((failures + 1))
  elif [ "$expected" = refused ] && [ $status -eq 0 ]; then
    echo "$setting=$value was taken" >&2
    failures=$((failures + 1))
  elif [ "$expected" = refused ] && ! grep -qF "$message" <<<"$output"; then
    echo "$setting=$value was refused without the message \"$message\":" >&2
    echo "$output" >&2
    failures=$((failures + 1))
  fi
  return $status
}
