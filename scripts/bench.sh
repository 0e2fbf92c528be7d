#!/usr/bin/env bash
# Installs what is missing, builds, and runs the benchmark: the real windows
# on a generated 100,000-entry notebook, beside the sqlcipher shell running
# the same statements. The notebook is made once, in build/bench/, and kept
# (and a second one, of other bodies, for the memory figures);
# the table is printed and written to build/bench/results.md. Arguments are
# passed on (notarium-bench --help tells them).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/build.sh" >/dev/null
mkdir -p "$here/build/bench"
exec "$here/build/bin/notarium-bench" --notebook "$here/build/bench/notebook.mdb" \
  --markdown "$here/build/bench/results.md" "$@"
