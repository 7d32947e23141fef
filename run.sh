#!/usr/bin/env bash
# Installs what is missing, builds a release build and starts Vardex. The
# build folder is VARDEX_BUILD_DIR/build (default: build/ in the checkout).
# Warnings do not stop this build: a newer compiler's new warning must not
# keep an engineer from the program. ./test.sh treats them as errors.
set -euo pipefail
cd "$(dirname "$0")"
out=${VARDEX_BUILD_DIR:-$PWD}
./scripts/install-deps.sh
cmake -S . -B "$out/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARDEX_BUILD_TESTS=OFF -DVARDEX_WERROR=OFF -DVARDEX_UNITY=ON
cmake --build "$out/build" --target vardex vardex-toolsim
exec "$out/build/vardex" "$@"
