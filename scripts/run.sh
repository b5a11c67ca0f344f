#!/usr/bin/env bash
# Builds Quellorn and starts it. Installs what is missing first.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

bash scripts/setup.sh

build="${QUELLORN_BUILD_DIR:-$here/build}"
cmake -G Ninja -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELLORN_BUILD_UI=ON
cmake --build "$build"
exec "$build/bin/quellorn" "$@"
