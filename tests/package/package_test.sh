#!/bin/sh
# The Debian package: built by scripts/package.sh, lintian finds no error, the desktop entry and
# the AppStream metainfo validate, and the package holds the installed layout.
# Usage: package_test.sh SOURCE_DIR
set -eu
source_dir=$(cd "$1" && pwd)
cd "$source_dir"

skip() { echo "SKIP: $*"; exit 77; }
for tool in lintian desktop-file-validate appstreamcli dpkg-deb; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done

version=$(sed -n 's/^project(oscyloskop VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=build/oscyloskop_${version}_amd64.deb
rm -f "$deb"
scripts/package.sh
[ -f "$deb" ] || { echo "FAIL: no $deb"; exit 1; }

failures=0
check() {
  if "$@"; then echo "PASS: $name"; else echo "FAIL: $name"; failures=$((failures + 1)); fi
}

# lintian's findings, all shown; errors fail.
lintian --info "$deb" >build/lintian.txt 2>&1 || true
grep -v 'running with root privileges' build/lintian.txt | sed 's/^/  lintian: /'
name="lintian reports no error"
check sh -c '! grep -q "^E:" build/lintian.txt'

name="desktop entry validates"
check desktop-file-validate packaging/oscyloskop.desktop
name="AppStream metainfo validates"
check appstreamcli validate --no-net packaging/io.github.oscyloskop.Oscyloskop.metainfo.xml

dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >build/package-files.txt
layout_check() {
  missing=0
  for path in /usr/bin/oscyloskop /usr/bin/kartolok /usr/sbin/oscyloskop-setup \
    /usr/share/oscyloskop/tryby_pracy.txt /usr/share/oscyloskop/60-oscyloskop.rules \
    /usr/share/applications/oscyloskop.desktop \
    /usr/share/metainfo/io.github.oscyloskop.Oscyloskop.metainfo.xml \
    /usr/share/icons/hicolor/scalable/apps/oscyloskop.svg \
    /usr/share/icons/hicolor/48x48/apps/oscyloskop.png \
    /usr/share/icons/hicolor/128x128/apps/oscyloskop.png \
    /usr/share/man/man1/oscyloskop.1.gz /usr/share/man/man1/kartolok.1.gz \
    /usr/share/man/man8/oscyloskop-setup.8.gz /usr/share/doc/oscyloskop/README.md \
    /usr/share/doc/oscyloskop/copyright /usr/share/doc/oscyloskop/changelog.gz; do
    grep -qx "$path" build/package-files.txt || { echo "  missing: $path"; missing=1; }
  done
  # The card IDs are the set-up command's to write: never shipped, so never a conffile.
  if grep -q '^/etc' build/package-files.txt; then echo "  ships /etc"; missing=1; fi
  [ "$missing" -eq 0 ]
}
name="the package holds the installed layout and nothing under /etc"
check layout_check
name="the dependencies come from the binaries"
check sh -c "dpkg-deb -f '$deb' Depends | grep -q 'libqt6widgets6' && dpkg-deb -f '$deb' Depends | grep -q libcap2"

[ "$failures" -eq 0 ] || exit 1
echo "PASS: $deb"
