#!/usr/bin/env bash
# Grows the kept fuzz corpora in fuzz/corpus/: builds the libFuzzer targets
# with clang, fuzzes each named target (all of them when none is named) for a
# while, and merges what the run found into the target's corpus with
# libFuzzer's -merge=1. The files already kept (seeds and inputs that once
# failed) stay; a new input is kept only when it reaches an edge the corpus
# did not (-use_counters=0: how often an edge runs does not count, which
# keeps the corpus small and its replay quick). A target that crashes, hangs
# or leaks keeps its corpus unchanged and the finding is left in the work
# folder for a look.
#
#   scripts/refresh-fuzz-corpus.sh [-s SECONDS] [-p PARALLEL] [-c CPUS]
#                                  [-b BUILD] [-n] [TARGET...]
#
#   -s  seconds of fuzzing per target (default 120)
#   -p  targets fuzzed at a time, one process each (default 2)
#   -c  CPUs to pin those processes to, e.g. 6,7 (default: not pinned)
#   -b  build folder (default build-fuzz)
#   -n  use the build folder as it is, without building
#
# Prints, per target, the edges ("cov:") the corpus reaches before and after,
# and at the end the size of fuzz/corpus. Review and commit the new files.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=120
parallel=2
cpus=""
build="$root/build-fuzz"
do_build=1
while getopts "s:p:c:b:nh" opt; do
  case $opt in
    s) seconds=$OPTARG ;;
    p) parallel=$OPTARG ;;
    c) cpus=$OPTARG ;;
    b) build=$(realpath -m "$OPTARG") ;;
    n) do_build=0 ;;
    *) sed -n '2,/^set /p' "$0" | sed '$d'; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

all=$(sed -n 's/^vardex_fuzz_target(\([a-z0-9_]*\) .*/\1/p' "$root/fuzz/CMakeLists.txt")
if [ $# -gt 0 ]; then
  targets=("$@")
  for t in "${targets[@]}"; do
    grep -qx "$t" <<<"$all" || { echo "no fuzz target $t" >&2; exit 2; }
  done
else
  mapfile -t targets <<<"$all"
fi

if [ "$do_build" = 1 ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVARDEX_FUZZ=ON >/dev/null
  cmake --build "$build" -j"$parallel" --target "${targets[@]}"
fi

# Edges the corpus folder reaches: the INITED line of a run without fuzzing.
edges() {
  local empty
  empty=$(mktemp -d)
  "$1" -runs=0 "$empty" "$2" 2>&1 | sed -n 's/.*INITED cov: \([0-9]*\) ft: \([0-9]*\).*/\1 \2/p'
  rmdir "$empty"
}

# Fuzzes and merges one target; its one summary line goes to $work/summary.
refresh() {
  local t=$1 bin="$build/fuzz/$1" corpus="$root/fuzz/corpus/$1" work="$build/fuzz/refresh/$1"
  local before after len last runs
  rm -rf "$work"
  mkdir -p "$work/run" "$work/merged"
  before=$(edges "$bin" "$corpus")
  # No longer than 4 KiB, or than the longest seed where one is longer.
  len=$(find "$corpus" -type f -printf '%s\n' | sort -n | tail -1)
  [ "${len:-0}" -lt 4096 ] && len=4096
  if ! "$bin" -max_total_time="$seconds" -max_len="$len" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$work/" "$work/run" "$corpus" >"$work/fuzz.log" 2>&1 ||
     compgen -G "$work/crash-*" >/dev/null || compgen -G "$work/timeout-*" >/dev/null ||
     compgen -G "$work/leak-*" >/dev/null || compgen -G "$work/oom-*" >/dev/null; then
    echo "$t FOUND a failure, corpus unchanged: see $work/fuzz.log and $work/" >"$work/summary"
    return 0
  fi
  # The run at which the edges last grew shows whether the target levelled off.
  last=$(awk '/^#[0-9]+.*(NEW|REDUCE|pulse)/ { n = substr($1, 2); c = $4 + 0; if (c > cov) { cov = c; at = n } }
              END { print at + 0 }' "$work/fuzz.log")
  cp -pr "$corpus"/. "$work/merged/"
  "$bin" -merge=1 -use_counters=0 -max_len="$len" "$work/merged" "$work/run" >"$work/merge.log" 2>&1
  find "$corpus" -mindepth 1 -delete
  cp -pr "$work/merged"/. "$corpus/"
  after=$(edges "$bin" "$corpus")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/fuzz.log")
  printf '%-24s edges %5s -> %5s  features %5s -> %5s  files %3s  bytes %7s  edges last grew at %ss of %ss\n' \
    "$t" "${before% *}" "${after% *}" "${before#* }" "${after#* }" \
    "$(find "$corpus" -type f | wc -l)" "$(find "$corpus" -type f -printf '%s\n' | awk '{s+=$1} END {print s+0}')" \
    "$(( ${last:-0} * seconds / ${runs:-1} ))" "$seconds" >"$work/summary"
}

# One queue per process slot, each pinned to its own CPU when CPUs are given.
IFS=, read -r -a cpu_list <<<"$cpus"
for ((slot = 0; slot < parallel; slot++)); do
  (
    if [ ${#cpu_list[@]} -gt 0 ]; then
      taskset -cp "${cpu_list[$((slot % ${#cpu_list[@]}))]}" "$BASHPID" >/dev/null
    fi
    for ((i = slot; i < ${#targets[@]}; i += parallel)); do
      refresh "${targets[$i]}"
      cat "$build/fuzz/refresh/${targets[$i]}/summary"
    done
  ) &
done
wait

failed=0
for t in "${targets[@]}"; do
  grep -q FOUND "$build/fuzz/refresh/$t/summary" && failed=1
done
echo "fuzz/corpus: $(find "$root/fuzz/corpus" -type f | wc -l) files, $(du -sh --apparent-size "$root/fuzz/corpus" | cut -f1)"
exit $failed
