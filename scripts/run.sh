#!/usr/bin/env bash
# Installs what is missing, builds and starts the program on the SQLite default.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: run the program as  xvfb-run -a build/bin/corvane  (or set DISPLAY)." >&2
  exec xvfb-run -a build/bin/corvane
fi
exec build/bin/corvane
