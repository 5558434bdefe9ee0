#!/usr/bin/env bash
# Installs what is missing, builds the program with its tool and data files (the
# tests and benchmarks are left to scripts/test.sh) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh corvane_program
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: run the program as  xvfb-run -a build/bin/corvane  (or set DISPLAY)." >&2
  exec xvfb-run -a build/bin/corvane
fi
exec build/bin/corvane
