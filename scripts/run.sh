#!/usr/bin/env bash
# Installs what is missing, builds Tarnwick and starts it. Without a display
# (no DISPLAY set) it runs under xvfb-run, which shows nothing on screen.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh -DTARNWICK_TESTS=OFF
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No DISPLAY is set: running Tarnwick under xvfb-run (a virtual screen)."
  exec xvfb-run -a -s "-screen 0 1600x1000x24" build/src/main/tarnwick
fi
exec build/src/main/tarnwick
