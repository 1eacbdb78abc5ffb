#!/usr/bin/env bash
# Installs, builds and starts the editor.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
exec build/bin/lumeridge-page-editor "$@"
