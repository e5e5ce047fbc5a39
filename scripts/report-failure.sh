# Sourced by the scripts after `set -euo pipefail`: a command that stops a
# script names itself, its exit status and its place on standard error, so
# no failure is silent even when the command's own output went to a file
# (status 127: the program was not found).
set -o errtrace
trap 'echo "${BASH_SOURCE[0]}:${LINENO}: \"${BASH_COMMAND}\" failed with status $?" >&2' ERR
