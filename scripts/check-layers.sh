#!/usr/bin/env bash
# Fails when a source of one layer includes a header of a layer above it,
# of a peer, or a library header kept for the library itself. tests/,
# bench/ and fuzz/ may use every layer and are not checked.
set -euo pipefail
cd "$(dirname "$0")/.."

# The one map of allowed include directions: each layer folder, lowest
# first, with the folders it may include from besides its own.
declare -A below=(
  [kestrin]=""
  [platform]="kestrin"
  [res]="kestrin platform"
  [link]="kestrin platform res"
  [toolmodel]="kestrin platform res link"
  [prompts]="kestrin platform res link toolmodel"
  [datafiles]="kestrin platform res link toolmodel prompts"
  # The features are peers: none includes another, and each reaches the
  # files it shares with the others through datafiles/.
  [transfer]="kestrin platform res link toolmodel prompts datafiles"
  [views]="kestrin platform res link toolmodel prompts datafiles"
  [survey]="kestrin platform res link toolmodel prompts datafiles"
  [online]="kestrin platform res link toolmodel prompts datafiles"
  [app]="kestrin platform res link toolmodel prompts datafiles transfer views survey online"
)
# Narrower rules, "layer:folder" -> the only headers of that folder the
# layer may include.
declare -A only=(
  [toolmodel:kestrin]="kestrin/Kestrin.h"
)

faults=0
report() {
  echo "$1" >&2
  faults=$((faults + 1))
}

for layer in "${!below[@]}"; do
  [ -d "$layer" ] || continue
  while IFS= read -r -d '' file; do
    lineno=0
    while IFS= read -r line || [ -n "$line" ]; do
      lineno=$((lineno + 1))
      [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"\<]([^\"\>]+)[\"\>] ]] || continue
      target="${BASH_REMATCH[1]}"
      where="$file:$lineno: #include \"$target\""
      if [[ "$target" == *../* ]]; then
        report "$where: a path out of the folder hides its layer"
        continue
      fi
      [[ "$target" == */* ]] || continue
      folder="${target%%/*}"
      [ -n "${below[$folder]+set}" ] || continue # not a layer: a system header
      [ "$folder" = "$layer" ] && continue
      if [[ " ${below[$layer]} " != *" $folder "* ]]; then
        report "$where: layer '$layer' may not include from '$folder' (allowed: ${below[$layer]:-none})"
        continue
      fi
      narrow="${only[$layer:$folder]-}"
      if [ -n "$narrow" ] && [[ " $narrow " != *" $target "* ]]; then
        report "$where: layer '$layer' may include only $narrow from '$folder'"
      fi
    done <"$file"
  done < <(find "$layer" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
done

if [ "$faults" -ne 0 ]; then
  echo "check-layers: $faults include(s) against the layer order" >&2
  exit 1
fi
echo "check-layers: every include follows the layer order"
