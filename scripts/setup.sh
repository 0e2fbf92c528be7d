#!/usr/bin/env bash
# Installs the Debian packages Notarium needs. With --run, only what building
# and running the program takes; otherwise also what its tests, benchmark and
# package take. Only what is missing is installed; a machine that has
# everything is left alone. Further packages may be named as arguments (the
# fuzz command adds its compiler, the package command lintian).
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6network6 qt6-qpa-plugins
  libsqlcipher-dev libssl-dev
  libjpeg62-turbo-dev
  fonts-dejavu-core
  xvfb xauth
  # carries a notebook's change files between machines; the tests run two on loopback
  syncthing
)
if [ "${1:-}" = --run ]; then
  shift
else
  packages+=(
    sqlcipher
    libgtest-dev
    openbox xdotool
    dpkg-dev file desktop-file-utils appstream
    fusefat dosfstools
    clang-format clang-tidy
  )
fi
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
