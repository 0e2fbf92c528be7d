#!/usr/bin/env bash
# Installs what is missing and makes the Debian package
# build-package/notarium_<version>_<arch>.deb, built apart from build/ with the
# flags Debian builds its packages with (dpkg-buildflags, all hardening on),
# and checked with lintian.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/setup.sh" --run dpkg-dev file lintian
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
# CMake reads no CPPFLAGS: the preprocessor's flags (_FORTIFY_SOURCE) go with the compiler's.
export CXXFLAGS="$CPPFLAGS $CXXFLAGS"
# Configured for /usr, the libraries go to the machine's multiarch folder, as Debian keeps them.
cmake -S "$here" -B "$here/build-package" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF >/dev/null
cmake --build "$here/build-package" -j"$(nproc)" --target notarium notarium-db notarium-jet notarium_compressed_docs
cd "$here/build-package"
cpack -G DEB
lintian --fail-on error,warning notarium_*.deb
ls -l "$here"/build-package/notarium_*.deb
