#!/usr/bin/env bash
# Configures and builds everything into build/ (BUILD_DIR to change it).
set -euo pipefail
cd "$(dirname "$0")/.."
# The Node.js of .node/ first, when setup put one there (scripts/node.sh).
source scripts/node.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
