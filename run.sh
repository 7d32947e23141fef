#!/usr/bin/env bash
# Installs what is missing, builds a release build in build/ and starts Vardex.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARDEX_BUILD_TESTS=OFF
cmake --build build
exec build/vardex "$@"
