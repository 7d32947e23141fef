#!/usr/bin/env bash
# Installs what is missing and runs every check: the layer order, the
# format, a warning-free ASan+UBSan build with all tests (every fuzz corpus
# replayed among them, and again in a clang build of the replay program
# alone), the release build of the program and each benchmark once.
# VARDEX_TEST_FUZZ=1 adds the clang libFuzzer build and a few seconds of
# fuzzing per target.
# The build folders go under VARDEX_BUILD_DIR (default: the checkout), so a
# read-only checkout can be tested; nothing else is written into the sources
# (las-js, which the LAS tests read with, is installed into the test build).
set -euo pipefail
cd "$(dirname "$0")"
src=$PWD
out=${VARDEX_BUILD_DIR:-$src}
mkdir -p "$out"
out=$(cd "$out" && pwd)
jobs=$(nproc)
step() { printf '\n=== %s (%ss)\n' "$1" "$SECONDS"; }
# The source checks do not stop the run: the build and tests still report.
failed=()

./scripts/install-deps.sh

step "layer order"
./scripts/check-layers.sh || failed+=("layer order")

step "unit bits"
./scripts/check-unit-bits.sh || failed+=("unit bits")

step "format"
folders=()
for d in kestrin platform res link toolmodel prompts datafiles transfer views survey online app tests bench fuzz; do
  [ -d "$d" ] && folders+=("$d")
done
find "${folders[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 -r clang-format --dry-run -Werror || failed+=("format")

step "test build (ASan+UBSan, -Werror)"
# Line tables are all a sanitizer report needs; full debug information
# only makes the build slower. Batched sources (VARDEX_UNITY) halve the
# compile time of a build from scratch.
cmake -S . -B "$out/build-test" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARDEX_SANITIZE=ON -DVARDEX_WERROR=ON -DVARDEX_UNITY=ON \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1
cmake --build "$out/build-test"

step "release build (as ./run.sh, with warnings as errors)"
# A folder of its own: ./run.sh builds build/ without -Werror, and the two
# would otherwise rebuild everything each time the other one ran.
cmake -S . -B "$out/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARDEX_BUILD_TESTS=OFF -DVARDEX_WERROR=ON -DVARDEX_UNITY=ON
cmake --build "$out/build-release" --target vardex vardex-toolsim

# A decimal-comma locale of the build's own, so the number tests can prove
# that no file reading depends on the process locale. Without it that test
# fails: it must never pass by not running.
locales="$out/build-test/locale"
if [ ! -d "$locales/de_DE.UTF-8" ]; then
  if [ ! -f /usr/share/i18n/locales/de_DE ]; then
    echo "test.sh: /usr/share/i18n/locales/de_DE is missing (package locales)" >&2
    exit 1
  fi
  mkdir -p "$locales"
  # localedef exits 1 on mere warnings; only a missing result is a failure.
  localedef -i de_DE -f UTF-8 "$locales/de_DE.UTF-8" || true
  if [ ! -f "$locales/de_DE.UTF-8/LC_NUMERIC" ]; then
    echo "test.sh: localedef could not build de_DE.UTF-8 into $locales" >&2
    exit 1
  fi
fi
export LOCPATH="$locales"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$src/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Test files go to a temporary folder of this run, never the checkout.
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vardex-test-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
export TMPDIR="$tmp"

step "the release program starts"
# Still running after a few seconds, with settings and program folder of
# its own, is what ./run.sh promises: it started and did not fall over.
mkdir -p "$tmp/home"
rc=0
HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/config" XDG_DATA_HOME="$tmp/home/data" VARDEX_HOME="$tmp/home/vardex" \
  timeout 10 "$out/build-release/vardex" >"$tmp/vardex.log" 2>&1 || rc=$?
if [ "$rc" -ne 124 ]; then
  echo "the release program ended on its own (exit $rc):" >&2
  cat "$tmp/vardex.log" >&2
  failed+=("release program start")
fi

step "tests"
(cd "$out/build-test" && ctest --output-on-failure -j"$jobs" --timeout 600)

step "corpus replay under clang's sanitizers"
# Clang's UBSan sees faults GCC's does not, an offset added to a null
# pointer among them; only the replay program is built a second time, with
# clang, and every corpus replayed through it.
CC=clang CXX=clang++ cmake -S . -B "$out/build-replay" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARDEX_SANITIZE=ON \
  -DVARDEX_FUZZ_REPLAY=ON -DVARDEX_UNITY=ON -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1
cmake --build "$out/build-replay" --target fuzz_replay
(cd "$out/build-replay" && ctest --output-on-failure -j"$jobs" --timeout 600)

step "benchmarks, once each"
# Side by side, as many as there are cores: each one is a single thread.
# A benchmark that fails names itself and fails the run.
find "$out/build-test/bench" -maxdepth 1 -type f -name '*Bench' -perm -u+x -print0 | sort -z |
  xargs -0 -r -n1 -P"$jobs" sh -c '
    if "$0" --benchmark_min_time=0.001 --benchmark_repetitions=1 >/dev/null 2>"$0.err"; then
      echo "--- $(basename "$0") ok"
    else
      echo "--- $(basename "$0") FAILED:"; cat "$0.err"; exit 1
    fi' || failed+=("benchmarks")

if [ "${VARDEX_TEST_FUZZ:-0}" = 1 ]; then
  step "fuzz targets"
  if command -v clang >/dev/null && command -v clang++ >/dev/null; then
    CC=clang CXX=clang++ cmake -S . -B "$out/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVARDEX_FUZZ=ON -DVARDEX_WERROR=ON
    cmake --build "$out/build-fuzz" --target fuzz_targets
    (cd "$out/build-fuzz" && ctest --output-on-failure -j"$jobs" --timeout 600)
  else
    echo "no clang: fuzz targets skipped"
  fi
fi

step "done"
if [ ${#failed[@]} -ne 0 ]; then
  echo "test.sh: failed: ${failed[*]}" >&2
  exit 1
fi
