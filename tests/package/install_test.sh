#!/bin/sh
# The package installed for real: dpkg -i, the installed program started on the simulated card
# from an empty folder by an ordinary user in a private X server (the caption names $0300, so
# the installed finder was found; Help opens the installed text); the Python module's package
# beside it, imported and used by a plain python3 in an empty environment; then both purged,
# with nothing of them left. Needs root; runs alone and leaves the machine as it found it, also when it fails.
# Usage: install_test.sh SOURCE_DIR BUILD_DIR (the package test leaves the package in
# BUILD_DIR/package-test)
set -eu
. "$(dirname "$0")/../support/x_server.sh"
source_dir=$(cd "$1" && pwd)
build_dir=$(cd "$2" && pwd)

skip() { echo "SKIP: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
for tool in dpkg Xvfb xdotool setpriv; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
version=$(sed -n 's/^project(oscyloskop VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
deb=$build_dir/package-test/oscyloskop_${version}_amd64.deb
python_deb=$build_dir/package-test/python3-oscyloskop_${version}_amd64.deb
[ -f "$deb" ] || skip "no $deb: the package test builds it"
[ -f "$python_deb" ] || skip "no $python_deb: the package test builds it"
for package in oscyloskop python3-oscyloskop; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'installed'; then
    skip "$package is installed on this machine already"
  fi
done
[ -e /etc/oscyloskop ] && skip "/etc/oscyloskop exists on this machine already"
[ -e /etc/udev/rules.d/60-oscyloskop.rules ] && skip "a udev rule of the card exists already"

work=$(mktemp -d)
chmod 755 "$work"
program_pid=""
installed=false
cleanup() {
  if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; fi
  stop_x_server
  if $installed; then dpkg --purge oscyloskop python3-oscyloskop >/dev/null 2>&1 || true; fi
  rm -rf "$work" /etc/oscyloskop /etc/udev/rules.d/60-oscyloskop.rules
}
trap cleanup EXIT INT TERM
fail() {
  echo "FAIL: $*"
  [ -f "$work/program.log" ] && sed 's/^/  program: /' "$work/program.log"
  exit 1
}

installed=true
dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || fail "dpkg -i: $(cat "$work/dpkg.log")"
dpkg -L oscyloskop >"$work/files.txt"
echo "ok: installed $(grep -c . "$work/files.txt") paths"

start_x_server "$work"

# An opener that records what Help asks it to open and reports that no viewer exists, so the
# program shows the text itself.
mkdir "$work/opener" "$work/empty"
cat >"$work/opener/xdg-open" <<OPENER
#!/bin/sh
echo "\$@" > "$work/opened"
exit 3
OPENER
chmod 755 "$work/opener/xdg-open"
chmod 777 "$work"
chown 65534:65534 "$work/empty"
(cd "$work/empty" && exec setpriv --reuid=65534 --regid=65534 --clear-groups \
  env PATH="$work/opener:/usr/bin:/bin" QT_QPA_PLATFORM=xcb /usr/bin/oscyloskop --simulate \
  >"$work/program.log" 2>&1) &
program_pid=$!

wait_for_window "$program_pid" Karta
case "$caption" in
  *'$0300') echo "ok: caption '$caption': the installed finder wrote bar.txt" ;;
  *) fail "caption '$caption'" ;;
esac

eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --sync $((X + 644)) $((Y + 376)) click 1  # Help
box=""
for _ in $(seq 50); do
  for candidate in $(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null); do
    [ "$candidate" != "$window" ] && box=$candidate
  done
  [ -n "$box" ] && break
  sleep 0.1
done
[ -n "$box" ] || fail "Help showed no message box"
echo "ok: Help's box '$(xdotool getwindowname "$box")'"
xdotool windowfocus --sync "$box"
xdotool key Return
text=""
for _ in $(seq 100); do
  text=$(xdotool search --onlyvisible --name 'tryby_pracy.txt' 2>/dev/null | head -n1 || true)
  [ -n "$text" ] && break
  sleep 0.1
done
[ "$(cat "$work/opened" 2>/dev/null)" = /usr/share/oscyloskop/tryby_pracy.txt ] ||
  fail "Help asked the opener for '$(cat "$work/opened" 2>/dev/null)'"
[ -n "$text" ] || fail "no window with the text after the opener failed"
echo "ok: Help opened /usr/share/oscyloskop/tryby_pracy.txt; '$(xdotool getwindowname "$text")'"
kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
program_pid=""

# The module as a user's script imports it: a plain python3, no environment, no path of its own
# (-I), in an empty folder, as an ordinary user.
dpkg -i "$python_deb" >"$work/dpkg.log" 2>&1 || fail "dpkg -i python3-oscyloskop: $(cat "$work/dpkg.log")"
dpkg -L python3-oscyloskop >>"$work/files.txt"
cat >"$work/use.py" <<'SCRIPT'
import numpy as np
import oscyloskop

assert oscyloskop.__file__.startswith("/usr/lib/python3/dist-packages/oscyloskop/"), oscyloskop.__file__
n = np.arange(4096)
record = oscyloskop.Record(np.sin(2 * np.pi * 50 * n / 4096), sample_rate=4096.0,
                           volts_per_count=0.001)
oscyloskop.write(record, "r.sr")
back = oscyloskop.read("r.sr")
frequency = oscyloskop.measure(back)["ch1"]["frequency"]
fundamental = oscyloskop.spectrum(back)["ch1"]["figures"]["fundamental"]["frequency"]
assert abs(frequency - 50) < 1e-3 and abs(fundamental - 50) < 1e-3, (frequency, fundamental)
with oscyloskop.open(simulate=True) as card:
    taken = card.acquire(timeout=60)
assert len(taken) == 1024 and oscyloskop.measure(taken)["ch1"]["frequency"] is not None
print(f"{len(back)} samples, {frequency:.4f} Hz measured, {fundamental:.4f} Hz fundamental; "
      f"the simulated card: {taken!r}")
SCRIPT
chmod 644 "$work/use.py"
used=$(cd "$work/empty" && setpriv --reuid=65534 --regid=65534 --clear-groups \
  env -i PATH=/usr/bin:/bin /usr/bin/python3 -I "$work/use.py" 2>&1) ||
  fail "the installed module: $used"
echo "ok: the installed module: $used"

# What oscyloskop-setup would have written goes with the purge.
mkdir -p /etc/oscyloskop
echo "10ec:8139" >/etc/oscyloskop/kartolok.ids
if [ -d /etc/udev/rules.d ]; then echo "# test" >/etc/udev/rules.d/60-oscyloskop.rules; fi
dpkg --purge oscyloskop python3-oscyloskop >"$work/dpkg.log" 2>&1 ||
  fail "dpkg --purge: $(cat "$work/dpkg.log")"
installed=false
left=""
# Shared folders (/usr/share/man...) stay; files, and folders of the package's own, go.
while read -r path; do
  if [ -e "$path" ] && { [ ! -d "$path" ] || [ "$(basename "$path")" = oscyloskop ]; }; then
    left="$left $path"
  fi
done <"$work/files.txt"
for path in /etc/oscyloskop /etc/udev/rules.d/60-oscyloskop.rules; do
  if [ -e "$path" ]; then left="$left $path"; fi
done
[ -z "$left" ] || fail "left after purging:$left"
echo "ok: purged; nothing of the package is left"
echo "PASS"
