# shellcheck shell=sh
# Sourced by the QEMU guest tests: the kernel (Debian's package, downloaded and unpacked into
# the work folder, never installed, kept per version), the card's driver built for it, and an
# initramfs of busybox and the binaries under test with their shared libraries. The caller sets
# here, work and metapackage; these set kernel, kernel_dir and version.

skip() { echo "SKIP: $*"; exit 77; }

prepare_guest() {
  command -v qemu-system-x86_64 >/dev/null || skip "qemu-system-x86_64 is not installed"
  command -v cpio >/dev/null || skip "cpio is not installed"
  busybox=/bin/busybox
  [ -x "$busybox" ] && "$busybox" --list 2>/dev/null | grep -qx poweroff || skip "busybox-static is not installed"
  file "$busybox" 2>/dev/null | grep -q dynamic && skip "$busybox is not the static busybox"

  mkdir -p "$work"
  work=$(cd "$work" && pwd)

  # The kernel: Debian's package, downloaded and unpacked here, never installed; kept per version.
  package=$(apt-cache depends "$metapackage" 2>/dev/null | awk '/Depends: linux-image-/{print $2; exit}')
  [ -n "$package" ] || skip "the package lists do not know $metapackage"
  version=${package#linux-image-}
  kernel_dir=$work/kernel-$version
  kernel=$(ls "$kernel_dir"/boot/vmlinuz-* 2>/dev/null | head -n1 || true)
  if [ -z "$kernel" ]; then
    rm -rf "$work/download" && mkdir -p "$work/download"
    (cd "$work/download" && apt-get download -q -o APT::Sandbox::User=root "$package" >/dev/null 2>&1) ||
      skip "apt-get download $package failed"
    dpkg-deb -x "$work"/download/*.deb "$kernel_dir"
    rm -rf "$work/download"
    kernel=$(ls "$kernel_dir"/boot/vmlinuz-* | head -n1)
  fi

  # The card's driver, built against Debian's headers for exactly that kernel, warnings as errors.
  # The tests on one kernel share the work folder: a module built there from the same sources
  # against the same headers is taken as it is, not built again.
  headers=/usr/src/linux-headers-$version
  if [ ! -d "$headers" ]; then
    echo "FAIL: no $headers: install linux-headers-$version (scripts/install-deps.sh --test does)"
    exit 1
  fi
  built_from="$version $(cat "$here/../../driver/oscyloskop.c" "$here/../../driver/Kbuild" \
    "$headers/Module.symvers" 2>/dev/null | cksum)"
  if [ -f "$work/driver/oscyloskop.ko" ] &&
    [ "$(cat "$work/driver/built-from" 2>/dev/null)" = "$built_from" ]; then
    echo "PASS: the driver builds against linux-headers-$version with warnings as errors" \
      "(the module built from these sources in $work/driver)"
    return 0
  fi
  rm -rf "$work/driver" && mkdir -p "$work/driver"
  cp "$here/../../driver/oscyloskop.c" "$here/../../driver/Kbuild" "$work/driver/"
  if ! make -s -C "$headers" M="$work/driver" KCFLAGS=-Werror W=1 modules >"$work/driver.log" 2>&1; then
    echo "FAIL: the driver does not build against $headers:"
    cat "$work/driver.log"
    exit 1
  fi
  echo "$built_from" >"$work/driver/built-from"
  echo "PASS: the driver builds against linux-headers-$version with warnings as errors"
}

# The card in the guest is oscyloskop-card-model behind QEMU's proxy device.
require_proxy_device() {
  qemu-system-x86_64 -device help 2>/dev/null | grep -q x-pci-proxy-dev ||
    skip "this QEMU has no x-pci-proxy-dev"
}

# new_initramfs ROOT BINARY...: ROOT made afresh with busybox and the binaries in bin/, each
# with the shared libraries it loads.
new_initramfs() {
  root=$1
  shift
  rm -rf "$root" && mkdir -p "$root/bin" "$root/proc" "$root/sys" "$root/dev" "$root/lib/modules"
  cp "$busybox" "$root/bin/busybox"
  for binary in "$@"; do add_to_initramfs "$root" "$binary" /bin; done
}

# add_to_initramfs ROOT FILE FOLDER: FILE into ROOT's FOLDER, with the shared libraries it loads
# at their own paths; a program without its debugging sections (the guest's memory is small).
add_to_initramfs() {
  mkdir -p "$1$3"
  file -L "$2" | grep -q ELF || { cp "$2" "$1$3/"; return 0; }
  strip --strip-debug -o "$1$3/$(basename "$2")" "$2"
  for library in $(ldd "$2" | grep -o '/[^ ]*'); do
    mkdir -p "$1$(dirname "$library")"
    cp -L "$library" "$1$library"
  done
}

# write_replay FILE: the record the card model plays, as a results file: a sine on INP1 and a
# square on INP2, 1024 samples.
write_replay() {
  awk 'BEGIN {
    printf "Data pomiaru - 16.12.2026\r\nCzas pomiaru - 08:00:00\r\n \r\n \r\n"
    printf "Czestotliwosc probkowania - 50MHz\r\n \r\n \r\nNR         INP1           INP2     \r\n \r\n"
    for (i = 0; i < 1024; i++) printf "%d %d %d\r\n", i, int(1500 * sin(6.2831853 * i / 256)), (i % 128 < 32) ? 900 : -900
  }' >"$1"
}

# pack_initramfs ROOT INIT OUTPUT: ROOT with INIT as its /init, as a compressed cpio archive.
pack_initramfs() {
  cp "$2" "$1/init"
  chmod +x "$1/init"
  (cd "$1" && find . | cpio -o -H newc --quiet | gzip -1) >"$3"
}

# read_results LOG: the guest's "key=value" lines between RESULTS BEGIN and RESULTS END into
# `results`; fails the test with the console's end when the guest did not get there.
read_results() {
  results=$(tr -d '\r' <"$1" | sed -n '/RESULTS BEGIN$/,/^RESULTS END$/p')
  if ! printf '%s\n' "$results" | grep -q '^RESULTS END$'; then
    echo "FAIL: the guest did not report all its results; console:"
    tail -n 40 "$1"
    exit 1
  fi
  failures=0
}
value() { printf '%s\n' "$results" | sed -n "s/^$1=//p" | head -n1; }
# check NAME COMMAND...: PASS when the command succeeds, else FAIL, counted in `failures`.
check() {
  name=$1
  shift
  if "$@"; then echo "PASS: $name"; else echo "FAIL: $name"; failures=$((failures + 1)); fi
}
is() { [ "$(value "$1")" = "$2" ] || { echo "  $1 is '$(value "$1")', expected '$2'"; return 1; }; }
