#!/usr/bin/env bash
# Configures and builds into ./build: the targets named, or everything. With
# --sanitize before the targets, into ./build-sanitize with the sanitizers on
# (CORVANE_SANITIZE). CMAKE_BUILD_PARALLEL_LEVEL, when set, limits the compile jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
options=()
if [ "${1:-}" = --sanitize ]; then
  shift
  build=build-sanitize
  options=(-DCORVANE_SANITIZE=ON)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" ${1:+--target "$@"}
