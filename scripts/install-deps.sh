#!/bin/sh
# Installs the Debian packages the build (with --package, the Debian package; with --test, the
# tests) need, only those missing.
set -eu

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
# The headers of the kernels the QEMU tests boot (Debian 12's 6.1 and 6.12 series), to build
# the card's driver against.
guest_headers() {
  for metapackage in linux-image-amd64 linux-image-6.12-amd64; do
    apt-cache depends "$metapackage" 2>/dev/null |
      awk '/Depends: linux-image-/{sub("linux-image-", "linux-headers-", $2); print $2; exit}'
  done
}

packages="cmake ninja-build g++ pkg-config qt6-base-dev libqcustomplot-dev libcap-dev librsvg2-bin"
packages="$packages libzip-dev libsndfile1-dev libfftw3-dev"
# The Python module: pybind11 and Debian's Python 3 headers.
packages="$packages pybind11-dev python3-dev"
packages="$packages fonts-liberation2"
if [ "${1:-}" = "--package" ] || [ "${1:-}" = "--test" ]; then
  packages="$packages dpkg-dev file"
fi
if [ "${1:-}" = "--test" ]; then
  packages="$packages googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool x11-utils python3-numpy python3-pandas"
  packages="$packages python3-pytest python3-scipy"
  packages="$packages libcap2-bin shellcheck clang-format lintian desktop-file-utils appstream"
  packages="$packages qemu-system-x86 busybox-static cpio dkms make"
  packages="$packages xz-utils zstd sigrok-cli qt6-charts-dev libqt6opengl6-dev qt6-gtk-platformtheme"
  packages="$packages sox gnumeric locales tesseract-ocr qt6-translations-l10n openbox"
  # The SCPI server's clients: pyvisa with pyvisa-py, lxi-tools, socat.
  packages="$packages python3-pyvisa-py lxi-tools socat"
  # Its Avahi announcement, against a daemon and a D-Bus bus the test starts in namespaces.
  packages="$packages avahi-daemon avahi-utils dbus-daemon iproute2 procps"
  # The fuzz targets: clang with its libFuzzer and sanitizer runtimes.
  packages="$packages clang libclang-rt-14-dev"
  headers=$(guest_headers)
  if [ "$(echo "$headers" | wc -w)" -lt 2 ]; then
    $sudo apt-get update -q
    headers=$(guest_headers)
  fi
  packages="$packages $headers"
fi

missing=""
for package in $packages; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing="$missing $package"
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
# shellcheck disable=SC2086
$sudo apt-get install -y -q --no-install-recommends $missing
