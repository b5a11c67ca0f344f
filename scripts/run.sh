#!/usr/bin/env bash
# Builds Quellorn and starts it, with the local stand-in for the remote service
# (service/) running beside it on a loopback port. Installs what is missing first.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

bash scripts/setup.sh

eval "$(service/start.sh)"
trap 'kill "$QUELLORN_SERVICE_PID" 2>/dev/null || true' EXIT
read -ra service_args <<<"$QUELLORN_SERVICE_CMAKE_ARGS"

build="${QUELLORN_BUILD_DIR:-$here/build}"
cmake -G Ninja -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELLORN_BUILD_UI=ON "${service_args[@]}"
cmake --build "$build"
"$build/bin/quellorn" "$@"
