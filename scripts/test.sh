#!/usr/bin/env bash
# Installs what is missing, checks formatting and lint rules, builds with
# warnings as errors, and runs every test: the native unit tests, the page's
# unit tests, the browser tests in chromium, the end-to-end tests of the real
# window under Xvfb, and the network tests inside network namespaces made for
# the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests
# The Node.js of .node/ first, when setup put one there (scripts/node.sh).
source scripts/node.sh
npx tsc --noEmit -p tsconfig.json
scripts/lint.sh --no-tidy
scripts/build.sh -DTARNWICK_WERROR=ON -DTARNWICK_TESTS=ON
# clang-tidy over all of src/ takes about 25 minutes of processor time, so
# the run checks the files changed since the last whole run that was clean
# (the revision in tools/lint/tidy-clean-rev); a whole run is
# `scripts/lint.sh --tidy-only`; once it is clean, that file takes the
# revision it checked.
scripts/lint.sh --tidy-only --since "$(cat tools/lint/tidy-clean-rev)"
npx vitest run
# Browser tests in chromium, one runner per folder.
for runner in tests/browser/run.mjs tests/browser/*/run.mjs; do
  if [[ -f "$runner" ]]; then node "$runner"; fi
done
ctest --test-dir build --output-on-failure -j"$(nproc)"
