#!/usr/bin/env bash
# Starts the local stand-in for the remote service in the background and prints the
# CMake options that build the program against it, one per line:
#
#   eval "$(service/start.sh)"    # sets QUELLORN_SERVICE_PID and QUELLORN_SERVICE_CMAKE_ARGS
#
# Environment: QUELLORN_SERVICE_PORT (default 47810), QUELLORN_SERVICE_DATA_DIR (default
# $XDG_DATA_HOME/quellorn-service), QUELLORN_SERVICE_LOG (default <data dir>/service.log).
# Stop it with: kill "$QUELLORN_SERVICE_PID"
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

port="${QUELLORN_SERVICE_PORT:-47810}"
data_dir="${QUELLORN_SERVICE_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/quellorn-service}"
mkdir -p "$data_dir"
chmod 700 "$data_dir"
log="${QUELLORN_SERVICE_LOG:-$data_dir/service.log}"
ready="$data_dir/.ready"
rm -f "$ready"

node "$here/src/main.js" --data-dir "$data_dir" --port "$port" --ready-file "$ready" >>"$log" 2>&1 &
pid=$!

for _ in $(seq 1 100); do
  if [ -s "$ready" ]; then break; fi
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "echo 'the service stand-in did not start; see $log' >&2; false"
    exit 1
  fi
  sleep 0.1
done
if [ ! -s "$ready" ]; then
  kill "$pid" 2>/dev/null || true
  echo "echo 'the service stand-in did not start in time; see $log' >&2; false"
  exit 1
fi
base="$(cat "$ready")"
ws_base="ws://${base#http://}"

echo "QUELLORN_SERVICE_PID=$pid"
echo "QUELLORN_SERVICE_URL=$base"
echo "QUELLORN_SERVICE_CMAKE_ARGS='-DQUELLORN_SERVICE_API_ORIGIN=$base -DQUELLORN_SERVICE_WS_ORIGIN=$ws_base -DQUELLORN_LANDING_ORIGIN=$base'"
