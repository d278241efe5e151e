#!/bin/sh
# An operator's session with the real program on the simulated card, in a private X server:
# start, the caption, START, a record, STOP, "Zapisz wyniki", and the saved file read back; then
# the saved record played back (--replay), recorded and saved again: the same sample lines.
# Usage: operator_session.sh BIN_DIR SOURCE_DIR
set -eu
. "$(dirname "$0")/../support/x_server.sh"
bin_dir=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)

skip_without_display_tools

begin_display_test
start_x_server "$work"

cp "$source_dir/tryby_pracy.txt" "$work/"
cd "$work"
# The operator's own address for the real card: the simulated card leaves it as it is.
printf '$E000\r\n' >bar.txt
QT_QPA_PLATFORM=xcb "$bin_dir/oscyloskop" --simulate >"$work/program.log" 2>&1 &
program_pid=$!

# The window appears after the start-up, with the card's caption; its origin on the screen
# (without a window manager there is no frame).
find_window() {
  wait_for_window "$program_pid" Karta
  case "$caption" in
    *'$0300'*) echo "ok: caption '$caption'" ;;
    *) fail "caption '$caption' does not name the simulated card's base" ;;
  esac
  eval "$(xdotool getwindowgeometry --shell "$window")"
  origin_x=$X
  origin_y=$Y
}

click() {  # x y: a point in the window's client area
  xdotool mousemove --sync $((origin_x + $1)) $((origin_y + $2)) click 1
}

# START, a record, STOP, Zapisz wyniki.
record_and_save() {
  rm -f wyniki.txt
  click 52 432    # START
  sleep 2.5       # a 1 kHz record of 512 samples after the trigger, plus the 500 ms pause
  click 148 432   # STOP
  sleep 0.3
  click 600 440   # Zapisz wyniki
  for _ in $(seq 50); do [ -f wyniki.txt ] && break; sleep 0.1; done
  [ -f wyniki.txt ] || fail "no wyniki.txt after Zapisz wyniki"
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended during the session"
}

find_window
record_and_save

lines=$(wc -l <wyniki.txt)
[ "$lines" -eq 521 ] || fail "wyniki.txt has $lines lines, not 521"
sed -n 5p wyniki.txt | grep -q '^Czestotliwosc probkowania - 1kHz' ||
  fail "rate line: $(sed -n 5p wyniki.txt)"
sed -n 8p wyniki.txt | grep -q '^NR         INP1           INP2     ' || fail "column heads"
[ "$(grep -c "$(printf '\r')\$" wyniki.txt)" -eq 521 ] || fail "not every line ends in CR LF"
echo "ok: 521 lines with the header"

# The samples of the simulated signal: a sine of about +-1500 on channel 1, a square of +-1000
# on channel 2. Not the zeros the buffers hold before a record.
tail -n 512 wyniki.txt | tr -d '\r' | awk '
  $1 != NR - 1 { print "sample number " $1 " on line " NR; bad = 1 }
  { if ($2 > max1) max1 = $2; if ($2 < min1) min1 = $2; if ($3 > max2) max2 = $3; if ($3 < min2) min2 = $3 }
  END {
    if (bad) exit 1
    printf "channel 1 %d..%d, channel 2 %d..%d\n", min1, max1, min2, max2
    if (max1 < 1000 || min1 > -1000 || max2 < 900 || min2 > -900) exit 1
  }' || fail "the samples are not the simulated signal"
echo "ok: samples of the simulated signal"

# A standard tool reads the file as saved.
if /usr/bin/python3 -c 'import numpy' 2>/dev/null; then
  /usr/bin/python3 - <<'PY' || fail "numpy could not load the file"
import numpy
data = numpy.loadtxt("wyniki.txt", skiprows=9)
assert data.shape == (512, 3), data.shape
assert (data[:, 0] == numpy.arange(512)).all()
assert abs(data[:, 1]).max() > 1000
print("ok: numpy.loadtxt reads 512 rows of 3 columns")
PY
else
  echo "note: numpy is not installed; the loadtxt check was left out"
fi

# The saved record played back through the simulated card, recorded with the same length and
# saved again.
mv wyniki.txt saved.txt
kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
QT_QPA_PLATFORM=xcb "$bin_dir/oscyloskop" --replay saved.txt >"$work/program.log" 2>&1 &
program_pid=$!
find_window
record_and_save
[ "$(wc -l <wyniki.txt)" -eq 521 ] || fail "the played record's file has $(wc -l <wyniki.txt) lines"
tail -n +10 saved.txt >saved.samples
tail -n +10 wyniki.txt >played.samples
cmp -s saved.samples played.samples ||
  fail "the played record differs from the saved one: $(diff saved.samples played.samples | head -n 4)"
echo "ok: the record played back saves the same 512 sample lines"
[ "$(cat bar.txt)" = "$(printf '$E000\r')" ] || fail "bar.txt is now '$(tr -d '\r' <bar.txt)'"
echo "ok: the operator's bar.txt (\$E000) is as it was"
echo "PASS"
