#!/usr/bin/env bash
# Drives a program built on the webview host through WebKitWebDriver under Xvfb:
#   tests/e2e/host-smoke/run.sh <program> [extra program arguments...]
# The program is started by the driver with "--automation"; every run gets its
# own HOME and XDG folders. Screenshots land in $SMOKE_OUT (default: a temp folder).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
program="$(realpath "$1")"
shift

work="$(mktemp -d /tmp/quellorn-host-smoke.XXXXXX)"
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export SMOKE_OUT="${SMOKE_OUT:-$work/out}"
mkdir -p "$SMOKE_OUT"
# A stand-in web browser: web links the page hands to the desktop land in $HOME/opened.txt.
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
cat >"$work/fake-browser" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$1" >>"$HOME/opened.txt"
SCRIPT
chmod +x "$work/fake-browser"
cat >"$XDG_DATA_HOME/applications/fake-browser.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Fake browser
Exec=$work/fake-browser %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;
DESKTOP
printf '[Default Applications]\nx-scheme-handler/https=fake-browser.desktop\nx-scheme-handler/http=fake-browser.desktop\n' \
  >"$XDG_CONFIG_HOME/mimeapps.list"

# WebKit's bubblewrap sandbox cannot start as root inside a container; tests only.
if [ "$(id -u)" -eq 0 ]; then export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1; fi

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

display_number=$(( 100 + RANDOM % 400 ))
Xvfb ":$display_number" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=":$display_number"
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display_number" ] && break; sleep 0.1; done

if [ -n "${SMOKE_WM:-}" ]; then "$SMOKE_WM" >"$work/wm.log" 2>&1 & pids+=($!); sleep 1; fi

port=$(( 20000 + RANDOM % 20000 ))
WebKitWebDriver --port="$port" >"$work/driver.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do curl -fs "http://127.0.0.1:$port/status" >/dev/null 2>&1 && break; sleep 0.1; done

echo "host-smoke: work folder $work"
node "$here/drive.mjs" "http://127.0.0.1:$port" "$program" "$@"
