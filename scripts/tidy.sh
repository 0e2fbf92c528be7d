#!/usr/bin/env bash
# Runs clang-tidy, with the checks .clang-tidy names (the static analyzer
# among them), over the program's own sources and fails on any finding.
#
#   scripts/tidy.sh            the sources changed since the merge base with
#                              the main branch (on the main branch itself:
#                              since the commit before the last), committed
#                              or not
#   scripts/tidy.sh COMMIT     the sources changed since COMMIT
#   scripts/tidy.sh --all      every source of the program (what .ci/run does)
#
# -j N before the rest runs N clang-tidy processes at once (default: one a
# processor).
#
# A changed header is checked through the source of the same name beside it.
# clang-tidy reads how each file is compiled from build/compile_commands.json;
# the build folder is configured first when it is not (nothing needs building:
# no checked source includes a generated file).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$here/build"
# The program's own sources (its libraries and tools); the tests and the
# benchmark are not held to these checks.
sources='^(app|core|dialogs|platform|program|settings|store|testing|translation)/.*[.]cpp$'

jobs="$(nproc)"
if [ "${1:-}" = -j ] && [ $# -ge 2 ]; then
  jobs="$2"
  shift 2
fi
if [ "${1:-}" = --help ] || [ $# -gt 1 ]; then
  sed -n '2,/^set -e/p' "${BASH_SOURCE[0]}" | sed '$d' | sed 's/^# \{0,1\}//'
  [ "${1:-}" = --help ]; exit
fi

cd "$here"
if [ "${1:-}" = --all ]; then
  mapfile -t files < <(git ls-files | grep -E "$sources" || true)
else
  if [ $# -eq 1 ]; then
    base="$1"
  else
    base=""
    for main in main origin/main master origin/master; do
      if git rev-parse -q --verify "$main^{commit}" >/dev/null; then
        base="$(git merge-base HEAD "$main")"
        break
      fi
    done
    if [ -z "$base" ] || [ "$base" = "$(git rev-parse HEAD)" ]; then
      base="$(git rev-parse -q --verify HEAD~1 || git hash-object -t tree /dev/null)"
    fi
  fi
  changed="$( (git diff --name-only --diff-filter=d "$base" -- && git ls-files --others --exclude-standard) | sort -u)"
  mapfile -t files < <(
    while read -r f; do
      case "$f" in
        *.h) f="${f%.h}.cpp" ;;
      esac
      if [ -f "$f" ] && [[ "$f" =~ $sources ]]; then echo "$f"; fi
    done <<<"$changed" | sort -u)
  if [ ${#files[@]} -eq 0 ]; then
    echo "tidy: no source of the program changed since $(git rev-parse --short "$base")"
    exit 0
  fi
fi

bash "$here/scripts/setup.sh"
tidy="$(command -v clang-tidy-14 || command -v clang-tidy)"
run_tidy="$(command -v run-clang-tidy-14 || command -v run-clang-tidy)"
if [ ! -f "$build/compile_commands.json" ]; then
  cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
fi

echo "tidy: ${#files[@]} file(s)"
# run-clang-tidy takes patterns: each file's whole path, its dots escaped.
patterns=()
for f in "${files[@]}"; do patterns+=("^${here//./[.]}/${f//./[.]}\$"); done
"$run_tidy" -quiet -j "$jobs" -clang-tidy-binary "$tidy" -p "$build" "${patterns[@]}"
