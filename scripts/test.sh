#!/usr/bin/env bash
# Installs, builds and runs every test through CTest, inside a private session
# bus with an unlocked keyring (the options keep their key there), so no test
# touches the real user's bus, keyring or files. Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh

run=$(mktemp -d "${TMPDIR:-/tmp}/lm-ctest.XXXXXX")
trap 'rm -rf "$run"' EXIT
mkdir -p "$run/run" && chmod 700 "$run/run"
export LM_CTEST_ARGS="$*"
HOME="$run" XDG_RUNTIME_DIR="$run/run" XDG_CONFIG_HOME="$run/.config" XDG_DATA_HOME="$run/.local/share" \
  dbus-run-session -- sh -c '
    printf %s "lumeridge-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    cd build && exec ctest --output-on-failure --timeout 900 $LM_CTEST_ARGS'
