#!/usr/bin/env bash
# Builds Quellorn and runs every test: the C++ unit and integration tests, the user
# interface's tests, and the end-to-end tests that drive the real program in its
# window under a virtual display. Installs what is missing first.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

bash scripts/setup.sh

# The page is built against the service stand-in on its default loopback port, as
# scripts/run.sh does; the end-to-end tests start their own stand-in there.
service="http://127.0.0.1:47810"
build="${QUELLORN_BUILD_DIR:-$here/build}"
# The tests and benchmarks are switched on again in a build folder the start command made.
cmake -G Ninja -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELLORN_BUILD_UI=ON \
  -DQUELLORN_BUILD_TESTS=ON -DQUELLORN_BUILD_BENCHMARKS=ON \
  -DQUELLORN_SERVICE_API_ORIGIN="$service" -DQUELLORN_SERVICE_WS_ORIGIN="ws://127.0.0.1:47810" \
  -DQUELLORN_LANDING_ORIGIN="$service"
cmake --build "$build"

echo "== user interface tests"
(cd ui && npm test --silent)

echo "== memory server tests"
(cd memory-server && npm test --silent)

echo "== service stand-in tests"
(cd service && npm test --silent)

echo "== end-to-end tests (real program, virtual display)"
QUELLORN_BIN="$build/bin/quellorn" QUELLORN_ARTIFACTS="$build/e2e-artifacts" \
  xvfb-run -a -s "-screen 0 1920x1080x24" bash -c 'cd tests/e2e && npm test --silent'

echo "== C++ tests"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
