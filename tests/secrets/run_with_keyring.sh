#!/bin/sh
# Runs one test program against a private credential store, never the user's:
#   run_with_keyring.sh unlocked|locked|none PROGRAM [ARGS...]
# unlocked: a fresh D-Bus session with gnome-keyring's Secret Service, unlocked;
# locked:   the same service with its login keyring locked again;
# none:     no session bus at all.
# HOME and the XDG folders point into a temporary folder, so the keyring files
# the daemon writes land there and are removed afterwards, and the daemon started
# for the session is stopped when the program is done.
set -eu
mode=$1
shift
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT INT TERM
mkdir -p "$scratch/data" "$scratch/config" "$scratch/cache" "$scratch/run"
chmod 700 "$scratch/run"
export HOME="$scratch" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config"
export XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/run" QUELLORN_KEYRING_MODE="$mode"
unset GNOME_KEYRING_CONTROL SSH_AUTH_SOCK DISPLAY WAYLAND_DISPLAY

if [ "$mode" = none ]; then
    DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/no-bus"
    export DBUS_SESSION_BUS_ADDRESS
    exec "$@"
fi
case "$mode" in
unlocked | locked) ;;
*)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac

# Inside the private session: start and unlock the keyring (it daemonizes), lock
# it again when asked, run the program, then stop the daemon that owns the
# Secret Service on this bus (it outlives the bus otherwise).
dbus-run-session -- sh -c '
    mode=$1
    shift
    printf test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    owner=$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets | awk "{print \$2}")
    if [ "$mode" = locked ]; then
        dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
            org.freedesktop.Secret.Service.Lock array:objpath:/org/freedesktop/secrets/collection/login >/dev/null
    fi
    status=0
    "$@" || status=$?
    [ -n "$owner" ] && kill "$owner" 2>/dev/null || true
    exit $status
' keyring "$mode" "$@"
