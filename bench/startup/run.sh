#!/usr/bin/env bash
# Cold start: from process start to the page having loaded (its script run),
# for the app and for a bare WebKitGTK window loading an empty page. The two
# take turns, N rounds, the one that goes first alternating, so that a change
# in the machine's load falls on both alike. Prints the median of each and
# their ratio.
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

# Milliseconds that one run of the command takes.
elapsed_ms() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

median() {
  printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"
}

app_start() { elapsed_ms "$build/src/main/tarnwick-test" --exit-on-load; }
bare_start() { elapsed_ms "$build/bench/startup/bare_webview"; }

apps=()
bares=()
for ((i = 0; i < runs; i++)); do
  if ((i % 2 == 0)); then
    apps+=("$(app_start)")
    bares+=("$(bare_start)")
  else
    bares+=("$(bare_start)")
    apps+=("$(app_start)")
  fi
done
app=$(median "${apps[@]}")
bare=$(median "${bares[@]}")
echo "cold start to page loaded (median of $runs, taking turns): app ${app} ms, bare WebKitGTK ${bare} ms, ratio $(awk "BEGIN{printf \"%.2f\", $app/$bare}")"
