#!/usr/bin/env bash
# Rewrites the expected preview pages in golden/ from the current code:
# for every golden/NAME.nick, golden/NAME.html gets the page it builds.
# Usage: tests/nick/refresh-golden.sh [build folder]   (default: build)
# Review the change with git diff before committing it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target tst_nick
LM_REFRESH_GOLDEN=1 "$root/scripts/run-test.sh" "$build/tests/tst_nick" goldenPage
