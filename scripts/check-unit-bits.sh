#!/usr/bin/env bash
# Fails when a program source outside the unit tables tests or names a bit
# of the units mask. The unit a mask selects is decided once, in
# toolmodel/UnitTables.*, and handed on as DisplayUnits (TimeUnit, DepthUnit,
# DensityUnit); every other file asks those. Two forms are refused:
#  - a mask-bit constant (UNITS_FEET, UNITS_ABSOLUTE_TIME, ...) anywhere in
#    the code (comments are not looked at);
#  - a units mask (a name ending in unitsMask, or a member named mask) met
#    with a number in a bit operation (units.mask & 0x800, 8 | unitsMask): a
#    bit written as its value. A plain local named mask is not told apart
#    from other masks and is left to the first rule and to review.
# tests/, bench/ and fuzz/ build masks to feed the code and are not checked.
set -euo pipefail
cd "$(dirname "$0")/.."

layers=(kestrin platform res link toolmodel prompts datafiles transfer views survey online app)
faults=0
for layer in "${layers[@]}"; do
  [ -d "$layer" ] || continue
  while IFS= read -r -d '' file; do
    case "$file" in toolmodel/UnitTables.h | toolmodel/UnitTables.cpp) continue ;; esac
    # Comments out (// to the end of a line, /* */ on one line), then the
    # two forms.
    found=$(sed -E -e 's#/\*.*\*/##g' -e 's#//.*$##' "$file" | grep -nE \
      -e '\bUNITS_[A-Z0-9_]+\b' \
      -e '([Uu]nits_?[Mm]ask|\.mask)\b[^;]*[&|]=?[[:space:]]*(0[xX][0-9a-fA-F]+|[0-9]+)\b' \
      -e '\b(0[xX][0-9a-fA-F]+|[0-9]+)[[:space:]]*[&|][^;]*([Uu]nits_?[Mm]ask|\.mask)\b' || true)
    [ -z "$found" ] && continue
    while IFS= read -r hit; do
      echo "$file:$hit: a units-mask bit outside the unit tables (ask DisplayUnits)" >&2
      faults=$((faults + 1))
    done <<<"$found"
  done < <(find "$layer" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
done

if [ "$faults" -ne 0 ]; then
  echo "$faults use(s) of units-mask bits outside toolmodel/UnitTables.*" >&2
  exit 1
fi
echo "units-mask bits: only the unit tables test them"
