#!/usr/bin/env bash
# Runs the commands of README.md so that the README cannot fall behind the
# program. Each line of a ```sh block is a command. It is run for real where
# that is quick and harmless, against this build folder (the README's
# build/, build-test/, build-release/ and build-fuzz/ all stand for it), and
# checked by other means where running it would install packages, build
# another configuration, block or write into the checkout. A command this
# script has no check for fails: a new command in the README needs one here.
# Besides, every environment name the program, the tests and the scripts
# read, and every layer folder, must be named in the README.
#
#   check-readme-commands.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=$1
build=$2
readme=$src/README.md
work=$(mktemp -d "${TMPDIR:-/tmp}/vardex-readme-XXXXXX")
sims=()
cleanup() {
  for pid in "${sims[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "README: $*" >&2
  failures=$((failures + 1))
}

# The program started by a command must not touch the user's own settings
# and program folder.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data"
export VARDEX_HOME="$work/home/vardex"
export QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"

# The README's build folders are this build.
here() {
  sed -E "s#(^|[ =])build(-[a-z]+)?(/|$| )#\\1${build}\\3#g" <<<"$1"
}

declare -A boxes # serial number -> the VARDEX_BOXES entry of a running simulator

start_simulator() {
  local cmd=$1 out=$work/sim${#sims[@]}.txt
  # Started directly, not through eval, so that its id is the simulator's.
  local argv
  read -ra argv <<<"$(here "$cmd")"
  "${argv[@]}" >"$out" 2>&1 &
  sims+=($!)
  local entry=""
  for _ in $(seq 300); do # up to 30 s on a busy machine
    entry=$(sed -n 's/^VARDEX_BOXES=//p' "$out")
    [ -n "$entry" ] && break
    kill -0 "${sims[-1]}" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$entry" ]; then
    fail "'$cmd' printed no VARDEX_BOXES line:"
    cat "$out" >&2
    return
  fi
  local path=${entry%=*} serial=${entry##*=}
  [ -c "$path" ] || fail "'$cmd' names $path, which is no terminal"
  boxes[$serial]=$entry
  check_tool_line "$cmd" "$out"
}

# What the README says a simulated tool holds is what the simulator says:
# the row of its box kind names the recorded jobs, and the text names the
# latitude the VORN-M rests at, with the switch that moves it, for the well
# latitude a newcomer sets before an Online station.
number_words=(no one two three four five six seven eight nine ten)
check_tool_line() {
  local cmd=$1 out=$2 box tool jobs word row latitude
  tool=$(sed -n 's/^Tool: //p' "$out")
  if [ -z "$tool" ]; then
    fail "'$cmd' printed no Tool line"
    return
  fi
  box=$(sed -nE 's/.*--box ([a-z-]+).*/\1/p' <<<"$cmd")
  jobs=$(sed -nE 's/.* ([0-9]+) recorded jobs?.*/\1/p' <<<"$tool")
  if [ -n "$box" ] && [ -n "$jobs" ]; then
    word=${number_words[$jobs]:-$jobs}
    row=$(grep -F "| \`$box\` |" "$readme")
    grep -qE "(^|[^a-z])($word|$jobs) recorded jobs?([^a-z]|$)" <<<"$row" ||
      fail "the table row of $box does not say '$word recorded job(s)' as the simulator does: $tool"
  fi
  latitude=$(sed -nE 's/.* at latitude ([0-9.]+ [NS]).*/\1/p' <<<"$tool")
  if [ -n "$latitude" ]; then
    # Phrases may be wrapped over two lines.
    local text
    text=$(tr -s '\n' ' ' <"$readme")
    if ! grep -qF -- "--latitude" <<<"$text" || ! grep -qF "latitude $latitude" <<<"$text" ||
      ! grep -qi "well latitude" <<<"$text"; then
      fail "the README does not say that the simulated VORN-M rests at latitude $latitude (\`--latitude\`) and that the well latitude is set to it"
    fi
  fi
}

start_program() {
  local cmd=$1 named=${1%% *}
  local serial=${named##*=}
  if [ -z "${boxes[$serial]:-}" ]; then
    fail "'$cmd': no simulator of the README plays the box with serial number $serial"
    return
  fi
  local argv rc=0
  read -ra argv <<<"$(here "${cmd#* }")"
  VARDEX_BOXES=${boxes[$serial]} timeout 15 "${argv[@]}" >"$work/vardex.txt" 2>&1 || rc=$?
  # Still running when the time-out ends it: it started and stayed up.
  if [ "$rc" -ne 124 ]; then
    fail "'$cmd' ended on its own (exit $rc):"
    cat "$work/vardex.txt" >&2
  fi
}

run_for_real() {
  local cmd=$1 shots=""
  local mapped
  mapped=$(here "$cmd")
  if [[ $mapped == VARDEX_SCREENSHOT_DIR=* ]]; then
    shots=$work/shots
    mapped="VARDEX_SCREENSHOT_DIR=$shots ${mapped#* }"
  fi
  if ! (cd "$src" && eval "$mapped") >"$work/run.txt" 2>&1; then
    fail "'$cmd' failed:"
    cat "$work/run.txt" >&2
    return
  fi
  if [ -n "$shots" ] && [ -z "$(find "$shots" -type f -name '*.png' 2>/dev/null)" ]; then
    fail "'$cmd' kept no picture"
  fi
}

# A build command is not run (a test must not change the build it runs
# in): the target must be a benchmark, one program per bench/*Bench.cpp, or
# a fuzz target.
build_target() {
  local cmd=$1 target=${1##*--target }
  if grep -q "^vardex_fuzz_target($target " "$src/fuzz/CMakeLists.txt"; then
    return
  fi
  if [[ $target == *Bench && -f $src/bench/$target.cpp ]]; then
    return
  fi
  fail "'$cmd': no benchmark or fuzz target $target"
}

check_fuzz_configuration() {
  local cmd=$1 option
  for option in $cmd; do
    case "$option" in
    -DVARDEX_FUZZ_SECONDS=*)
      grep -q "VARDEX_FUZZ_SECONDS" "$src/fuzz/CMakeLists.txt" || fail "'$cmd': no VARDEX_FUZZ_SECONDS in fuzz/"
      ;;
    -D* | -G | Ninja | CC=* | CXX=*)
      grep -qF -- "$option" "$src/test.sh" || fail "'$cmd': ./test.sh does not configure its fuzz build with $option"
      ;;
    esac
  done
}

list_golden_tests() {
  local cmd=$1
  local program filter
  program=$(here "$(awk '{print $2}' <<<"$cmd")")
  filter=$(sed -nE "s/.*--gtest_filter='([^']*)'.*/\\1/p" <<<"$cmd")
  grep -rqF "${cmd%%=*}" "$src/tests" || fail "'$cmd': no test reads ${cmd%%=*}"
  # Run, it would write the golden files into the checkout; listed, it
  # shows that the program and the filter still name tests.
  if ! "$program" --gtest_filter="$filter" --gtest_list_tests >"$work/list.txt" 2>&1 ||
    ! grep -q '^  ' "$work/list.txt"; then
    fail "'$cmd' names no test:"
    cat "$work/list.txt" >&2
  fi
}

mapfile -t commands < <(awk '/^```sh$/ {on = 1; next} /^```/ {on = 0} on' "$readme" | sed -E 's/[[:space:]]+#.*$//; /^[[:space:]]*$/d')
[ ${#commands[@]} -ge 5 ] || fail "found only ${#commands[@]} commands"

for cmd in "${commands[@]}"; do
  echo "--- $cmd"
  case "$cmd" in
  ./run.sh | ./test.sh)
    # The scripts themselves: ./test.sh is what runs this test, and it
    # builds and starts the release program as ./run.sh does.
    [ -x "$src/$cmd" ] || fail "'$cmd' is not an executable script"
    ;;
  ./scripts/install-deps.sh)
    grep -q 'libclang-rt-dev' "$src/scripts/install-deps.sh" || fail "'$cmd': install-deps.sh installs no clang runtime"
    ;;
  build/tests/sim/vardex-toolsim\ *) start_simulator "$cmd" ;;
  VARDEX_BOXES=*\ build/vardex*) start_program "$cmd" ;;
  "CC=clang CXX=clang++ cmake -S . -B build-fuzz "*) check_fuzz_configuration "$cmd" ;;
  "cmake --build build"*" --target "*) build_target "$cmd" ;;
  "ctest --test-dir build"* | "VARDEX_SCREENSHOT_DIR="*" ctest --test-dir build"*) run_for_real "$cmd" ;;
  build*/bench/*) run_for_real "$cmd" ;;
  VARDEX_UPDATE_GOLDEN=1\ build*/tests/*) list_golden_tests "$cmd" ;;
  build*/tests/*) run_for_real "$cmd" ;;
  *) fail "no check for the command '$cmd'" ;;
  esac
done

# Environment names: getenv in the sources, ${VARDEX_...} in the scripts.
names=$(
  {
    grep -rhoE 'getenv\("VARDEX_[A-Z_]+"\)' "$src"/{kestrin,platform,res,link,toolmodel,prompts,datafiles,transfer,views,survey,online,app,tests,bench,fuzz} 2>/dev/null |
      grep -oE 'VARDEX_[A-Z_]+'
    grep -hoE '\$\{VARDEX_[A-Z_]+' "$src"/*.sh "$src"/scripts/*.sh | grep -oE 'VARDEX_[A-Z_]+'
  } | sort -u
)
for name in $names; do
  grep -q "$name" "$readme" || fail "the environment name $name is read but not named"
done

# Layer folders: the order the top-level CMakeLists.txt builds them in.
layers=$(sed -nE 's/^set\(VARDEX_LAYERS (.*)\)$/\1/p' "$src/CMakeLists.txt" | tr -d '"')
[ -n "$layers" ] || fail "no VARDEX_LAYERS in CMakeLists.txt"
for layer in kestrin $layers; do
  grep -qF "\`$layer/\`" "$readme" || fail "the layer folder $layer/ is not named"
done

if [ "$failures" -ne 0 ]; then
  echo "README: $failures fault(s)" >&2
  exit 1
fi
echo "README: ${#commands[@]} commands checked"
