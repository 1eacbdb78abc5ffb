#!/usr/bin/env bash
# Rewrites the expected preview pages in golden/ from the current code:
# for every golden/NAME.page, golden/NAME.html gets the preview it renders.
# Usage: tests/markup/refresh-golden.sh [build folder]   (default: build)
# Review the change with git diff before committing it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target tst_pagepreview
LM_REFRESH_GOLDEN=1 "$root/scripts/run-test.sh" "$build/tests/tst_pagepreview" goldenPage
