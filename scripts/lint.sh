#!/usr/bin/env bash
# Checks the layout and the lint rules of both halves: prettier and eslint for
# the page, its tests and scripts; clang-format on every tracked C++ file;
# clang-tidy on src/ with the build's compile_commands.json (build first).
# With --fix it formats and applies the fixes instead. clang-tidy reads every
# translation unit with Asio, Beast and GTK behind it (about half a minute of
# processor time each): --since REV limits it to the files of src/ changed
# since that revision.
#   scripts/lint.sh [--fix] [--no-tidy | --tidy-only] [--since REV]
# LINT_JOBS sets how many files are checked at once (default: processors).
set -euo pipefail
cd "$(dirname "$0")/.."
# The Node.js of .node/ first, when setup put one there (scripts/node.sh).
source scripts/node.sh

fix=0
since=""
parts=(page format tidy)
while (($#)); do
  case "$1" in
    --fix) fix=1 ;;
    --no-tidy) parts=(page format) ;;
    --tidy-only) parts=(tidy) ;;
    --since) since=${2:?--since needs a revision}; shift ;;
    *) echo "usage: scripts/lint.sh [--fix] [--no-tidy | --tidy-only] [--since REV]" >&2; exit 2 ;;
  esac
  shift
done
jobs=${LINT_JOBS:-$(nproc)}
build=${BUILD_DIR:-build}
status=0

# typescript-eslint reads the program through a compiler API that the
# project's TypeScript 7 does not have; the preload hands it TypeScript 6.
eslint() { node --require ./tools/lint/typescript-6.cjs node_modules/eslint/bin/eslint.js "$@"; }

page() {
  if ((fix)); then
    npx prettier --write --log-level warn .
    eslint --fix .
  else
    npx prettier --check --log-level warn . || { echo "prettier: files above are not formatted (scripts/lint.sh --fix)" >&2; return 1; }
    eslint .
  fi
}

format() {
  local files
  mapfile -t files < <(git ls-files '*.cpp' '*.hpp' '*.h' '*.cc')
  if ((fix)); then
    printf '%s\0' "${files[@]}" | xargs -0 -P"$jobs" -n8 clang-format -i
  else
    printf '%s\0' "${files[@]}" | xargs -0 -P"$jobs" -n8 clang-format --dry-run -Werror
  fi
}

tidy() {
  if [[ ! -f "$build/compile_commands.json" ]]; then
    echo "clang-tidy needs $build/compile_commands.json: run scripts/build.sh first" >&2
    return 1
  fi
  # clang-tidy is a clang, which finds C++20 coroutines in GCC's library and
  # Boost.Asio's co_await support only when told they are there.
  local args=(-p "$build" -j "$jobs" -quiet
    -extra-arg=-D__cpp_impl_coroutine=201902L
    -extra-arg=-DBOOST_ASIO_HAS_CO_AWAIT=1
    -extra-arg=-DBOOST_ASIO_HAS_STD_COROUTINE=1)
  ((fix)) && args+=(-fix)
  local files=("^$(pwd)/src/")
  if [[ -n "$since" ]]; then
    if ! git cat-file -e "$since^{commit}" 2>/dev/null; then
      echo "clang-tidy: revision $since is not in this clone (a shallow one?): nothing checked" >&2
      return 0
    fi
    mapfile -t files < <(git diff --name-only --diff-filter=d "$since" -- 'src/*.cpp' | sed "s|^|^$(pwd)/|; s|\$|\$|")
    if ((${#files[@]} == 0)); then
      echo "clang-tidy: no file of src/ changed since $since"
      return 0
    fi
  fi
  run-clang-tidy "${args[@]}" "${files[@]}" > "$build/clang-tidy.log" 2>&1 || {
    grep -aE "(warning|error):" "$build/clang-tidy.log" | sort -u >&2
    echo "clang-tidy: findings above (whole output in $build/clang-tidy.log)" >&2
    return 1
  }
}

for part in "${parts[@]}"; do
  echo "lint: $part"
  "$part" || status=1
done
exit "$status"
