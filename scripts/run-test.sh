#!/usr/bin/env bash
# Runs one test executable in a throw-away home: HOME and the XDG folders point
# at a new temporary folder, removed afterwards, and widgets render offscreen.
# The session bus and keyring of the surrounding test run (scripts/test.sh)
# stay reachable through DBUS_SESSION_BUS_ADDRESS.
set -u
home=$(mktemp -d "${TMPDIR:-/tmp}/lm-test.XXXXXX")
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$home/run"
chmod 700 "$home/run"
export HOME="$home"
export XDG_CONFIG_HOME="$home/.config"
export XDG_DATA_HOME="$home/.local/share"
export XDG_CACHE_HOME="$home/.cache"
export XDG_RUNTIME_DIR="$home/run"
export QT_QPA_PLATFORM="${LM_TEST_PLATFORM:-offscreen}"
# Qt WebEngine refuses to start as root without this; tests only, never the program.
export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu}"
"$@"
