#!/usr/bin/env bash
# Installs, with apt-get, every Debian package that building, running and
# testing Vardex needs. Only what is missing is installed, and the package
# lists are refreshed once, only when something has to be installed.
# This is the one place where the project's dependencies are listed.
set -euo pipefail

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
  ccache
  locales
  clang-format
)

# clang and its sanitizer runtime only for the libFuzzer build
# (VARDEX_TEST_FUZZ=1 ./test.sh, or a fuzzing session of one's own).
if [ "${VARDEX_TEST_FUZZ:-0}" = 1 ] || [ "${VARDEX_FUZZ_DEPS:-0}" = 1 ]; then
  packages+=(clang libclang-rt-14-dev)
fi

# The independent LAS reader of the tests runs on Node.js. A node already on
# the machine (of another packaging) serves as well as Debian's.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

install_lasjs() {
  # las-js at the version package-lock.json pins, into tools/lasjs.
  local dir
  dir="$(cd "$(dirname "$0")/.." && pwd)/tools/lasjs"
  if [ ! -f "$dir/node_modules/las-js/package.json" ]; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
}

if [ ${#missing[@]} -eq 0 ]; then
  install_lasjs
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
install_lasjs
