#!/usr/bin/env bash
# Installs, builds the editor (and nothing else) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh lumeridge-page-editor
exec build/bin/lumeridge-page-editor "$@"
