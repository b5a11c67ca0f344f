#!/usr/bin/env bash
# Builds Quellorn and starts it, with the local stand-in for the remote service
# (service/) running beside it on a loopback port. Installs what is missing first.
# Only the program is built (no tests, no benchmarks), and a start that finds it up
# to date builds nothing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

bash scripts/setup.sh --run

eval "$(service/start.sh)"
trap 'kill "$QUELLORN_SERVICE_PID" 2>/dev/null || true' EXIT
read -ra service_args <<<"$QUELLORN_SERVICE_CMAKE_ARGS"

build="${QUELLORN_BUILD_DIR:-$here/build}"
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELLORN_BUILD_UI=ON "${service_args[@]}")
# A build folder made here leaves the tests and benchmarks out, so their packages are
# not needed; one made by scripts/test.sh keeps them configured (they are not built here).
if [ ! -f "$build/CMakeCache.txt" ]; then
  options+=(-DQUELLORN_BUILD_TESTS=OFF -DQUELLORN_BUILD_BENCHMARKS=OFF)
fi
cmake -G Ninja -S "$here" -B "$build" "${options[@]}" >/dev/null
cmake --build "$build" --target quellorn
"$build/bin/quellorn" "$@"
