#!/usr/bin/env bash
# Fails when libkestrin.so exports a name its public header does not
# declare: every exported symbol must be a free function or variable of the
# header, a member of one of its classes, or the class's own machinery
# (constructors, assignment, vtable, type information).
# Usage: check-exports.sh <libkestrin.so> <Kestrin.h> [nm]
set -euo pipefail
lib=$1
header=$2
nm=${3:-nm}

# The header's words, comments removed, one a line.
words=$(sed -e 's://.*$::' "$header" | tr -c 'A-Za-z0-9_' '\n' | grep -v '^$' | sort -u)
classes=$(sed -e 's://.*$::' "$header" |
  sed -nE 's/^[[:space:]]*(struct|class)[[:space:]]+(KESTRIN_API[[:space:]]+)?([A-Za-z_][A-Za-z0-9_]*).*/\3/p' | sort -u)

declare -A word_set class_set
for w in $words; do word_set[$w]=1; done
for c in $classes; do class_set[$c]=1; done
declared() { [ -n "${word_set[$1]+set}" ]; }
is_class() { [ -n "${class_set[$1]+set}" ]; }

symbols=$("$nm" -D --defined-only "$lib" | awk 'NF >= 3 { print $3 }' | c++filt)
if [ -z "$symbols" ]; then
  echo "no exported symbols read from $lib" >&2
  exit 1
fi

strays=()
count=0
while IFS= read -r sym; do
  count=$((count + 1))
  name=${sym%%(*}  # drop the parameter list
  name=${name#__odr_asan.}  # AddressSanitizer's twin of an exported variable
  case "$name" in
  "vtable for "* | "typeinfo for "* | "typeinfo name for "* | "VTT for "*)
    is_class "${name#* for }" && continue
    ;;
  *::*)
    cls=${name%%::*}
    member=${name#*::}
    if is_class "$cls" && [[ "$member" != *::* ]]; then
      case "$member" in
      "$cls" | "~$cls" | "operator=") continue ;;
      operator*) declared operator && continue ;;
      *) declared "$member" && continue ;;
      esac
    fi
    ;;
  *)
    declared "$name" && continue
    ;;
  esac
  strays+=("$sym")
done <<<"$symbols"

if [ ${#strays[@]} -ne 0 ]; then
  echo "libkestrin.so exports names that $(basename "$header") does not declare:" >&2
  printf '  %s\n' "${strays[@]}" >&2
  exit 1
fi
echo "all $count exported symbols are declared in $(basename "$header")"
