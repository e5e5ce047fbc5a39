#!/usr/bin/env bash
# Installs every Debian package the build and the tests need.
# Idempotent: when everything is present it only asks dpkg and returns.
set -euo pipefail

usage() {
  cat <<'USAGE'
Usage: bash scripts/install-deps.sh

Installs every Debian package the build and the tests need (through sudo
when not run as root) and makes the de_DE.UTF-8 locale. When everything is
present it changes nothing, prints nothing and returns at once.
USAGE
}

# It takes no arguments: any is refused before anything starts.
for argument in "$@"; do
  case "$argument" in
  -h | --help)
    usage
    exit 0
    ;;
  -*)
    echo "install-deps.sh: unknown option: $argument" >&2
    usage >&2
    exit 2
    ;;
  *)
    echo "install-deps.sh: unknown argument: ${argument:-"''"}" >&2
    usage >&2
    exit 2
    ;;
  esac
done

source "$(dirname "$0")/report-failure.sh"

packages=(
  build-essential cmake ninja-build pkg-config clang clang-format
  libclang-rt-14-dev
  libicu-dev libssl-dev libudev-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  umockdev libumockdev-dev libhidapi-dev
  libpng-dev libfreetype-dev fonts-dejavu-core
  python3 git
  libpcap-dev
  openjdk-17-jdk-headless junit5
  g++-mingw-w64-x86-64 locales
  mingw-w64 wine64
  libqpdf-dev qpdf poppler-utils
  doxygen
)

# The linux-i386 preset: g++ -m32, the i386 development packages and
# qemu-user to run its tests. The i386 packages are multi-arch: installing
# them can upgrade their amd64 twins to the same version. (g++-i686-linux-gnu
# would remove g++-multilib: not both.) umockdev's preload is not multi-arch;
# the i386 build unpacks its package into the build tree. wine32 runs the
# 32-bit Windows suite (where the kernel runs i386 programs), beside wine64.
packages+=(
  g++-multilib qemu-user
  libicu-dev:i386 libssl-dev:i386 libudev-dev:i386
  libgtest-dev:i386 libgmock-dev:i386
  libumockdev0:i386 libglib2.0-dev:i386
  libpng-dev:i386 libpcap0.8-dev:i386
  wine32:i386
)

# The PDF plug-in's tests check number formats under a comma locale.
ensure_comma_locale() {
  if ! locale -a 2>/dev/null | grep -ix 'de_DE.utf-\?8' >/dev/null; then
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
  fi
}

# One query for all: a line per installed architecture of each package, so
# "pkg-config" may answer for amd64 and i386 both. A name without an
# architecture is present when the machine's own (or "all") is installed,
# whatever else is; "name:arch" only by that architecture's own status.
native_architecture=$(dpkg --print-architecture)
installed=$'\n'$(dpkg-query -W -f='${Package}:${Architecture} ${Status}\n' "${packages[@]}" 2>/dev/null || true)$'\n'
is_installed() {
  [[ "$installed" == *$'\n'"$1 install ok installed"$'\n'* ]]
}
missing=()
for p in "${packages[@]}"; do
  if [[ "$p" == *:* ]]; then
    is_installed "$p" || missing+=("$p")
  elif ! is_installed "$p:$native_architecture" && ! is_installed "$p:all"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  ensure_comma_locale
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
foreign_architectures=$(dpkg --print-foreign-architectures)
if ! grep -qx i386 <<<"$foreign_architectures"; then
  $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
ensure_comma_locale
