#!/bin/sh
# The Debian packages of what the build tree holds (the binaries the other tests ran, packaged by
# scripts/debs-from-build.sh as scripts/package.sh packages its release build): lintian finds no
# error, the desktop entry and the AppStream metainfo validate, the program's package holds the
# installed layout, and DKMS builds the driver from the driver package's sources (in trees of
# its own: nothing on this machine changes) against the headers of the kernel the QEMU tests
# boot. The packages stay in BUILD_DIR/package-test for the install test.
# Usage: package_test.sh SOURCE_DIR BUILD_DIR
set -eu
source_dir=$(cd "$1" && pwd)
build_dir=$(cd "$2" && pwd)
cd "$source_dir"

skip() { echo "SKIP: $*"; exit 77; }
for tool in lintian desktop-file-validate appstreamcli dpkg-deb dpkg-shlibdeps cpack; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done

version=$(sed -n 's/^project(oscyloskop VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
out=$build_dir/package-test
rm -rf "$out"
mkdir -p "$out"
deb=$out/oscyloskop_${version}_amd64.deb
dkms_deb=$out/oscyloskop-dkms_${version}_all.deb
python_deb=$out/python3-oscyloskop_${version}_amd64.deb
started=$(date +%s)
scripts/debs-from-build.sh "$build_dir" "$out"
echo "packaged in $(($(date +%s) - started)) s"
for package in "$deb" "$dkms_deb" "$python_deb"; do
  [ -f "$package" ] || { echo "FAIL: no $package"; exit 1; }
done

failures=0
check() {
  if "$@"; then echo "PASS: $name"; else echo "FAIL: $name"; failures=$((failures + 1)); fi
}

# lintian's findings, all shown; errors fail.
lintian --info "$deb" "$dkms_deb" "$python_deb" >"$out/lintian.txt" 2>&1 || true
grep -v 'running with root privileges' "$out/lintian.txt" | sed 's/^/  lintian: /'
name="lintian reports no error"
no_lintian_error() { ! grep -q '^E:' "$out/lintian.txt"; }
check no_lintian_error

name="desktop entry validates"
check desktop-file-validate packaging/oscyloskop.desktop
name="AppStream metainfo validates"
check appstreamcli validate --no-net packaging/io.github.oscyloskop.Oscyloskop.metainfo.xml

dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$out/package-files.txt"
layout_check() {
  missing=0
  for path in /usr/bin/oscyloskop /usr/bin/kartolok /usr/bin/oscyloskop-record \
    /usr/bin/oscyloskop-capture /usr/share/man/man1/oscyloskop-capture.1.gz \
    /usr/bin/oscyloskop-server /usr/share/man/man1/oscyloskop-server.1.gz \
    /usr/lib/systemd/user/oscyloskop-server.service \
    /usr/sbin/oscyloskop-setup \
    /usr/share/oscyloskop/tryby_pracy.txt /usr/share/oscyloskop/60-oscyloskop.rules \
    /usr/share/applications/oscyloskop.desktop \
    /usr/share/metainfo/io.github.oscyloskop.Oscyloskop.metainfo.xml \
    /usr/share/icons/hicolor/scalable/apps/oscyloskop.svg \
    /usr/share/icons/hicolor/48x48/apps/oscyloskop.png \
    /usr/share/icons/hicolor/128x128/apps/oscyloskop.png \
    /usr/share/man/man1/oscyloskop.1.gz /usr/share/man/man1/kartolok.1.gz \
    /usr/share/man/man1/oscyloskop-record.1.gz \
    /usr/share/man/man8/oscyloskop-setup.8.gz /usr/share/doc/oscyloskop/README.md \
    /usr/share/doc/oscyloskop/copyright /usr/share/doc/oscyloskop/changelog.gz; do
    grep -qx "$path" "$out/package-files.txt" || { echo "  missing: $path"; missing=1; }
  done
  # The card IDs are the set-up command's to write: never shipped, so never a conffile.
  if grep -q '^/etc' "$out/package-files.txt"; then echo "  ships /etc"; missing=1; fi
  [ "$missing" -eq 0 ]
}
name="the package holds the installed layout and nothing under /etc"
check layout_check
name="the dependencies come from the binaries"
check sh -c "dpkg-deb -f '$deb' Depends | grep -q 'libqt6widgets6' && dpkg-deb -f '$deb' Depends | grep -q libcap2"

python_package_check() {
  dpkg-deb -c "$python_deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$out/python-files.txt"
  module_dir=/usr/lib/python3/dist-packages/oscyloskop
  for path in "$module_dir/__init__.py" "$module_dir/__init__.pyi" "$module_dir/py.typed" \
    "$module_dir/_oscyloskop.cpython-311-x86_64-linux-gnu.so" \
    /usr/share/doc/python3-oscyloskop/copyright; do
    grep -qx "$path" "$out/python-files.txt" || { echo "  missing: $path"; return 1; }
  done
  depends=$(dpkg-deb -f "$python_deb" Depends)
  echo "  python3-oscyloskop depends: $depends"
  # numpy and Python 3.11 named; the libraries from the extension itself (Qt Core, no GUI).
  echo "$depends" | grep -q 'python3-numpy' && echo "$depends" | grep -q 'python3 (<< 3.12)' &&
    echo "$depends" | grep -q 'libqt6core6' && ! echo "$depends" | grep -q -e 'libqt6gui' -e 'libqt6widgets'
}
name="the Python module's package: under dist-packages, depending on numpy, no GUI library"
check python_package_check

dkms_sources_check() {
  dpkg-deb -c "$dkms_deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$out/dkms-files.txt"
  for file in oscyloskop.c Kbuild dkms.conf; do
    grep -qx "/usr/src/oscyloskop-$version/$file" "$out/dkms-files.txt" || return 1
  done
  [ "$(dpkg-deb -f "$dkms_deb" Architecture)" = all ] &&
    dpkg-deb -f "$dkms_deb" Depends | grep -q '^dkms'
}
name="the driver's package: its sources under /usr/src for DKMS"
check dkms_sources_check

dkms_build_check() {
  kernel=$(apt-cache depends linux-image-amd64 2>/dev/null |
    awk '/Depends: linux-image-/{sub("linux-image-", "", $2); print $2; exit}')
  headers=/usr/src/linux-headers-$kernel
  if [ -z "$kernel" ] || [ ! -d "$headers" ]; then echo "  no headers for '$kernel'"; return 1; fi
  trees=$(mktemp -d)
  mkdir -p "$trees/root" "$trees/dkms" "$trees/install"
  dpkg-deb -x "$dkms_deb" "$trees/root"
  # sign_file pointing nowhere: DKMS neither signs nor makes a key on this machine.
  set -- -m oscyloskop -v "$version" --sourcetree "$trees/root/usr/src" \
    --dkmstree "$trees/dkms" --installtree "$trees/install"
  built=false
  if sign_file=/nonexistent dkms add "$@" >"$trees/log" 2>&1 &&
    sign_file=/nonexistent dkms build "$@" -k "$kernel" --kernelsourcedir "$headers" \
      >>"$trees/log" 2>&1 &&
    [ -f "$trees/dkms/oscyloskop/$version/$kernel/x86_64/module/oscyloskop.ko" ]; then
    built=true
  fi
  $built || sed 's/^/  dkms: /' "$trees/log"
  rm -rf "$trees"
  $built
}
if command -v dkms >/dev/null; then
  name="DKMS builds the driver from the package for the guest's kernel"
  check dkms_build_check
else
  echo "note: dkms is not installed; the DKMS build was left out"
fi

[ "$failures" -eq 0 ] || exit 1
echo "PASS: $deb $dkms_deb $python_deb"
