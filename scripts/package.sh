#!/bin/sh
# Builds the Debian package into build/ (oscyloskop_<version>_amd64.deb), from a release build
# of its own in build/package/ with Debian's hardening flags.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh --package
# CMake reads no CPPFLAGS: the preprocessor's flags (_FORTIFY_SOURCE) go with the compiler's.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  LDFLAGS=$(dpkg-buildflags --get LDFLAGS) \
  cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DOSCYLOSKOP_TESTS=OFF -DOSCYLOSKOP_BENCH=OFF >/dev/null
cmake --build build/package
scripts/debs-from-build.sh build/package build
