#!/usr/bin/env bash
# Installs everything Quellorn needs to build, run and test on Debian 12.
# Idempotent: only missing Debian packages are installed; npm installs from the lock files.
#
#   setup.sh          what building and running need, and what the tests, benchmarks and fuzzing need
#   setup.sh --run    only what building and running the program need (the start command's set)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

case "${1:-}" in
  "") with_tests=1 ;;
  --run) with_tests=0 ;;
  *) echo "usage: setup.sh [--run]" >&2; exit 2 ;;
esac

packages=(
  # build
  build-essential cmake ninja-build pkg-config
  # libraries
  libgtk-3-dev libwebkit2gtk-4.1-dev libegl-dev libsqlite3-dev libgit2-dev libfmt-dev libasio-dev
  libre2-dev libxxhash-dev uuid-dev libbrotli-dev libsecret-1-dev libcurl4-openssl-dev
  # tools the program runs
  ripgrep git xdg-utils openssl
)
# npm folders the program's build needs (the page, the memory server that runs beside
# the program); the test set adds its own below.
npm_folders=(ui memory-server)
if [ "$with_tests" -eq 1 ]; then
  packages+=(
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libdouble-conversion-dev
    xvfb webkit2gtk-driver xdotool openbox dbus dbus-x11 gnome-keyring
    # full-screen programs the terminal tests run
    vim less
    # fuzzing
    clang-16 libclang-rt-16-dev
  )
  npm_folders+=(tests/e2e)
fi
# Node.js may come from another packaging that already carries npm; add Debian's only when missing.
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
    missing+=("$p")
  fi
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Front-end, memory server (and end-to-end test) packages, exactly as pinned in the lock files.
for dir in "${npm_folders[@]}"; do
  if [ -f "$here/$dir/package-lock.json" ]; then
    if [ ! -d "$here/$dir/node_modules" ] || [ "$here/$dir/package-lock.json" -nt "$here/$dir/node_modules/.package-lock.json" ]; then
      (cd "$here/$dir" && npm ci --no-audit --no-fund --loglevel=error)
    fi
  fi
done

# The tree-sitter runtime and grammars: only their C sources are built, so their
# install scripts (Node bindings) never run.
ts="$here/third_party/tree-sitter"
if [ ! -d "$ts/node_modules" ] || [ "$ts/package-lock.json" -nt "$ts/node_modules/.package-lock.json" ]; then
  (cd "$ts" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
fi
