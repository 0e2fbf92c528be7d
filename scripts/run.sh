#!/usr/bin/env bash
# Installs what is missing, builds the program, and starts Notarium on the
# user's notebook: the one the desktop's menu entry opens too,
# $XDG_DATA_HOME/notarium/db.mdb (by default ~/.local/share/notarium), made
# empty at the first start. NOTARIUM_NOTEBOOK names another notebook folder.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/build.sh" --run

program=("$here/build/bin/notarium" --user-notebook)
if [ -n "${NOTARIUM_NOTEBOOK:-}" ]; then
  mkdir -p "$NOTARIUM_NOTEBOOK"
  cd "$NOTARIUM_NOTEBOOK"
  if [ ! -e db.mdb ]; then "$here/build/bin/notarium-db" create db.mdb; fi
  program=("$here/build/bin/notarium")
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Notarium on a virtual screen (Xvfb) instead." >&2
  exec xvfb-run -a "${program[@]}"
fi
exec "${program[@]}"
