#!/usr/bin/env bash
# Installs what is missing, builds a test build in build-test/ with
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARDEX_SANITIZE=ON
cmake --build build-test
# A decimal-comma locale of the build's own, so the number tests can prove
# that no file reading depends on the process locale.
if [ ! -d build-test/locale/de_DE.UTF-8 ]; then
  mkdir -p build-test/locale
  localedef -i de_DE -f UTF-8 build-test/locale/de_DE.UTF-8 2>/dev/null || true
fi
export LOCPATH="$PWD/build-test/locale"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd build-test
ctest --output-on-failure -j"$(nproc)" --timeout 600
