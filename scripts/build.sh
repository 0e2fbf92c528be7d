#!/usr/bin/env bash
# Installs what is missing and builds Notarium, its tests and its benchmark
# into build/. With --run, only the program and its tool (what running takes,
# about a third of the work).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ "${1:-}" = --run ]; then
  bash "$here/scripts/setup.sh" --run
  cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$here/build" -j"$(nproc)" --target notarium notarium-db
else
  bash "$here/scripts/setup.sh"
  cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
  cmake --build "$here/build" -j"$(nproc)"
fi
