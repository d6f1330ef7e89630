#!/usr/bin/env bash
# Cold start: from process start to the page having loaded (its script run),
# for the app and for a bare WebKitGTK window loading an empty page. Prints
# the median of N runs of each and their ratio.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
fi
build=${BUILD_DIR:-build}
runs=${RUNS:-7}
cmake --build "$build" --target tarnwick-test bare_webview -j"$(nproc)" >/dev/null

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache XDG_CONFIG_HOME=$home/config

median_ms() {
  local times=()
  for ((i = 0; i < runs; i++)); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    times+=($(((end - start) / 1000000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

run() {
  app=$(median_ms "$build/src/main/tarnwick-test" --exit-on-load)
  bare=$(median_ms "$build/bench/startup/bare_webview")
  echo "cold start to page loaded (median of $runs): app ${app} ms, bare WebKitGTK ${bare} ms, ratio $(awk "BEGIN{printf \"%.2f\", $app/$bare}")"
}

run
