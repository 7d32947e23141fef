#!/usr/bin/env bash
# Installs, with apt-get, every Debian package that building, running and
# testing Vardex needs. Only what is missing is installed, and the package
# lists are refreshed once, only when something has to be installed.
# This is the one place where the project's dependencies are listed.
# Debian 12 (bookworm) or later: the build needs CMake 3.25 and Qt 6.4.
set -euo pipefail

# An older Debian lacks the versions the build needs; say so before apt-get
# installs anything that cannot build it.
if [ -r /etc/os-release ]; then
  # shellcheck disable=SC1091
  debian=$(. /etc/os-release && if [ "${ID:-}" = debian ]; then echo "${VERSION_ID:-}"; fi)
  if [ -n "$debian" ] && [ "${debian%%.*}" -lt 12 ] 2>/dev/null; then
    echo "install-deps.sh: Vardex needs Debian 12 (bookworm) or later (CMake 3.25, Qt 6.4); this is Debian $debian" >&2
    exit 1
  fi
fi

packages=(
  cmake
  ninja-build
  g++
  pkg-config
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  qt6-base-dev
  qt6-serialport-dev
  libqt6serialport6
  libgl-dev
  fonts-dejavu-core
  poppler-utils
  xvfb
  xauth
  # The window-manager test runs the real windows on its own Xvfb display,
  # framed by openbox, and asks the display with xprop whether the window
  # manager has taken it.
  openbox
  x11-utils
  ccache
  locales
  clang-format
  # clang and its sanitizer runtime: ./test.sh replays the fuzz corpora in a
  # clang build too, and the libFuzzer build (VARDEX_TEST_FUZZ=1) needs them.
  # Both are Debian's default-version packages, so the runtime always
  # matches the clang that is installed with it.
  clang
  libclang-rt-dev
)

# The independent LAS reader of the tests runs on Node.js; the test build
# installs it with npm into its own folder. A node already on the machine
# (of another packaging) serves as well as Debian's.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
