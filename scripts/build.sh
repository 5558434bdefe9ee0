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
# Line tables only: every stack trace and sanitizer report still names its functions,
# files and lines, while the compiles take about a fifth less time, and the test
# programs, which each link the libraries they test, a fifth of the disk.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" "${options[@]}" >/dev/null
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" ${1:+--target "$@"}
