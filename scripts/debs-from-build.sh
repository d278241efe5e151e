#!/bin/sh
# The Debian packages (oscyloskop_<version>_amd64.deb, oscyloskop-dkms_<version>_all.deb) of what
# a configured and built tree holds, by CPack, moved into OUT_DIR; prints their paths. Builds
# nothing: scripts/package.sh gives it a release build, the package test the tests' build.
# Usage: debs-from-build.sh BUILD_DIR OUT_DIR
set -eu
build_dir=$(cd "$1" && pwd)
mkdir -p "$2"
out_dir=$(cd "$2" && pwd)
cpack_dir=$build_dir/cpack
rm -rf "$cpack_dir"
(cd "$build_dir" && cpack --config CPackConfig.cmake -G DEB -B "$cpack_dir" >/dev/null)
for deb in "$cpack_dir"/*.deb; do
  mv "$deb" "$out_dir/"
  echo "$out_dir/$(basename "$deb")"
done
rm -rf "$cpack_dir"
