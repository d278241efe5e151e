#!/bin/sh
# oscyloskop-capture on the simulated card: five numbered files and five measurement lines; a
# replay captured holds the played samples; SIGINT during a wait for a trigger that never
# comes ends it within a second with status 0; a full tmpfs (root only) stops it with status 1
# and every file written complete; each bad option named with the values it takes.
# Usage: capture_test.sh BIN_DIR
set -eu
bin_dir=$(cd "$1" && pwd)
capture=$bin_dir/oscyloskop-capture
work=$(mktemp -d)
mounted=""
# The operator's calibration is looked for here: none unless a case writes one.
XDG_CONFIG_HOME=$work/config
export XDG_CONFIG_HOME
cleanup() {
  [ -z "$mounted" ] || umount "$mounted" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
failures=0
pass() { echo "PASS: $1"; }
fail() { echo "FAIL: $1"; failures=$((failures + 1)); }

# 1. --count 5: five complete files, numbered, and a header plus five lines of measurements.
mkdir "$work/five"
if "$capture" --simulate --rate 50MHz --count 5 --output "$work/five" \
  --measurements "$work/five.csv" >"$work/out" 2>&1 &&
  [ "$(ls "$work/five")" = "$(printf 'rekord-00000%s.sr\n' 1 2 3 4 5)" ] &&
  [ "$(wc -l <"$work/five.csv")" -eq 6 ] &&
  head -n1 "$work/five.csv" | grep -q '^record,time,INP1 minimum \[counts\],' &&
  sed -n 2p "$work/five.csv" | grep -Eq '^1,[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}\.[0-9]{3}[+-][0-9]{2}:[0-9]{2},' &&
  grep -q '5 records in .* 5 written to .*, 0 dropped' "$work/out"; then
  pass "--count 5 keeps five numbered files and five measurement lines"
else
  fail "--count 5"; cat "$work/out"; ls "$work/five"; head -n 3 "$work/five.csv" 2>/dev/null
fi
for file in "$work"/five/*.sr; do
  "$bin_dir/oscyloskop-record" measure "$file" >/dev/null 2>&1 || fail "$file does not read back"
done

# 2. A replay captured: every record holds the played record's samples. The card runs free, so
# its 512 samples after the trigger are the file's first 512 (the playback starts again at the
# trigger) and the 512 before it the file's last 512 (played before).
"$bin_dir/oscyloskop-record" convert "$work/five/rekord-000001.sr" "$work/played.txt"
sed -n '/^NR/,$p' "$work/played.txt" | sed '1,2d' | tr -d '\r' | awk '{ print $2 "," $3 }' \
  >"$work/played.lines"
{ sed -n '513,1024p' "$work/played.lines"; sed -n '1,512p' "$work/played.lines"; } \
  >"$work/expected.lines"
mkdir "$work/a"
"$capture" --replay "$work/played.txt" --rate 50MHz --count 3 --format csv --output "$work/a" \
  >/dev/null 2>&1
same=0
for file in "$work"/a/rekord-*.csv; do
  sed 1d "$file" | cut -d, -f2,3 | cmp -s - "$work/expected.lines" && same=$((same + 1))
done
if [ "$(wc -l <"$work/played.lines")" -eq 1024 ] && [ "$same" -eq 3 ]; then
  pass "a replay captured three times gives the played record's samples each time"
else
  fail "replay captured ($same of 3 records hold the played samples)"
fi

# 3. A level trigger that is never reached (threshold 255 x 16): SIGINT ends the wait at once.
mkdir "$work/wait"
"$capture" --simulate --trigger level --level 255 --output "$work/wait" >"$work/wait.out" 2>&1 &
pid=$!
sleep 1
started=$(date +%s%N)
kill -INT "$pid"
status=0
wait "$pid" || status=$?
took=$((($(date +%s%N) - started) / 1000000))
if [ "$status" -eq 0 ] && [ "$took" -lt 1000 ] && grep -q '0 records in' "$work/wait.out"; then
  pass "SIGINT ends a wait for a trigger that never comes in $took ms, status 0"
else
  fail "SIGINT during a wait (status $status, $took ms)"; cat "$work/wait.out"
fi

# 4. SIGTERM during a run of slow records keeps the record in hand.
mkdir "$work/term"
"$capture" --simulate --rate 1kHz --length 256B --output "$work/term" >"$work/term.out" 2>&1 &
pid=$!
sleep 2.5
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
kept=$(find "$work/term" -type f | wc -l)
if [ "$status" -eq 0 ] && [ "$kept" -ge 1 ] && grep -q "$kept written" "$work/term.out"; then
  pass "SIGTERM: status 0, $kept records written, the summary printed"
else
  fail "SIGTERM (status $status, $kept files)"; cat "$work/term.out"
fi

# 5. A full disk: status 1, the reason, and every file there complete.
if [ "$(id -u)" -eq 0 ] && mkdir "$work/full" && mount -t tmpfs -o size=3m tmpfs "$work/full" 2>/dev/null; then
  mounted=$work/full
  status=0
  "$capture" --simulate --rate 50MHz --length 32kB --format txt --count 50 --output "$work/full" \
    >"$work/full.out" 2>&1 || status=$?
  complete=yes
  written=$(find "$work/full" -name 'rekord-*' | wc -l)
  for file in "$work"/full/rekord-*; do
    [ -e "$file" ] || continue
    "$bin_dir/oscyloskop-record" measure "$file" >/dev/null 2>&1 || complete=no
  done
  # The record the disk filled under is not there at all: the files are those said written.
  said=$(sed -n 's/.* records in .* s, \([0-9]*\) written to .*/\1/p' "$work/full.out")
  files=$(find "$work/full" -type f | wc -l)
  if [ "$status" -eq 1 ] && grep -q "^oscyloskop-capture: $work/full/rekord-0000[0-9]*\\.txt: Disk full$" "$work/full.out" &&
    [ "$complete" = yes ] && [ "$written" -ge 1 ] && [ "$files" -eq "$written" ] &&
    [ "$said" = "$written" ]; then
    pass "a full disk stops it with status 1; the $files files there are complete, as many as said written"
  else
    fail "full disk (status $status, complete $complete, $files files, $written records, $said said written)"
    cat "$work/full.out"
  fi
  umount "$work/full"
  mounted=""
else
  echo "SKIP: the full-disk case needs root to mount a tmpfs"
fi

# 6. Bad options: status 2, the option named with what it takes.
refuses() {  # expected message, then the arguments
  message=$1
  shift
  status=0
  "$capture" "$@" >"$work/bad.out" 2>&1 || status=$?
  if [ "$status" -eq 2 ] && grep -qF -e "$message" "$work/bad.out"; then
    pass "refuses $*"
  else
    fail "refuses $* (status $status)"; head -n 2 "$work/bad.out"
  fi
}
refuses "bad value '2kHz' for --rate: give 50MHz, 25MHz, 12,5MHz, 5MHz, 1MHz, 500kHz, 50kHz or 1kHz" --rate 2kHz
refuses "bad value '1k' for --length: give 256B, 512B, 28kB or 32kB" --length 1k
refuses "bad value 'edge' for --trigger: give free, level, external or both" --trigger edge
refuses "bad value 'up' for --edge: give rising or falling" --edge up
refuses "bad value '3' for --source: give 1 or 2" --source 3
refuses "bad value '256' for --level: give a whole number 0..255" --level 256
refuses "bad value 'maybe' for --zakres: give on or off" --zakres maybe
refuses "unknown option: '--bogus'" --bogus
refuses "unknown option: '--bogus'" --bogus 5
refuses "bad value '0' for --count: give a whole number of records, 1 or more" --count 0
refuses "bad value '-1' for --duration: give a number of seconds above 0" --duration -1
refuses "bad value 'mp3' for --format: give sr, csv, wav or txt" --format mp3
refuses "--output needs a value" --output
refuses "unknown option: '--colour'" --colour red

# 7. A missing output folder is made (as mkdir -p); one that cannot be made or written: status
# 1 and the reason, before any record. --rate takes a decimal point too.
status=0
"$capture" --simulate --count 1 --rate 12.5MHz --output "$work/missing/deeper" >"$work/bad.out" 2>&1 ||
  status=$?
if [ "$status" -eq 0 ] && [ -s "$work/missing/deeper/rekord-000001.sr" ]; then
  pass "a missing output folder is made; --rate 12.5MHz"
else
  fail "missing output folder made (status $status)"; cat "$work/bad.out"
fi
: >"$work/plain-file"
status=0
"$capture" --simulate --count 1 --output "$work/plain-file/sub" >"$work/bad.out" 2>&1 || status=$?
if [ "$status" -eq 1 ] && grep -qF -e "oscyloskop-capture: $work/plain-file/sub: cannot keep records there: " "$work/bad.out"; then
  pass "an output folder that cannot be made: status 1 and why"
else
  fail "output folder that cannot be made (status $status)"; cat "$work/bad.out"
fi

# 8. The operator's calibration: volts as the window keeps them (INP1 with a x10 probe, the
# range on), the factors in the CSV's header, and the file reads back; --counts keeps counts.
mkdir -p "$XDG_CONFIG_HOME/oscyloskop" "$work/volts" "$work/counts"
printf '[zakres_wlaczony]\nwolty_na_kod=0.005\n[sonda]\nINP1=10\n' \
  >"$XDG_CONFIG_HOME/oscyloskop/kalibracja.ini"
"$capture" --simulate --count 1 --format csv --output "$work/volts" >/dev/null 2>&1
"$capture" --simulate --count 1 --format csv --counts --output "$work/counts" >/dev/null 2>&1
rm -r "$XDG_CONFIG_HOME/oscyloskop"
if head -n1 "$work/volts/rekord-000001.csv" |
  grep -q '^time \[s\] from [0-9-]*T[0-9:.]*[+Z0-9:-]*,INP1 \[V\] (0.05 V/count),INP2 \[V\] (0.005 V/count)' &&
  head -n1 "$work/counts/rekord-000001.csv" | grep -q ',INP1 \[counts\],INP2 \[counts\]$' &&
  "$bin_dir/oscyloskop-record" measure "$work/volts/rekord-000001.csv" >"$work/volts.txt" 2>&1 &&
  grep -q 'samples' "$work/volts.txt"; then
  pass "the operator's calibration gives volts with their factors; --counts keeps counts"
else
  fail "calibration and --counts"; head -n2 "$work/volts/rekord-000001.csv" "$work/counts/rekord-000001.csv"
fi

# 9. A replay without --rate is played at its file's rate when the card has it (50 kHz); at a
# rate it has not (48 kHz) the tool says so and the records and measurements take the file's.
# Either way the 1 kHz sine in the file measures 1 kHz (within 2 %: the simulated card starts
# its playback again at the trigger, half way through the record; at the card's 1 kHz it would
# measure 21 Hz).
column_of() {  # the number of the column whose heading is $1 in the CSV $2
  head -n1 "$2" | tr ',' '\n' | grep -n -x -F -e "$1" | cut -d: -f1
}
for rate in 50000 48000; do
  awk -v rate="$rate" 'BEGIN { print "time [s],INP1,INP2";
    for (i = 0; i < 4096; i++) printf "%.10g,%d,0\n", i / rate, 1500 * sin(2 * 3.14159265358979 * 1000 * i / rate) }' \
    >"$work/sine$rate.csv"
  mkdir "$work/played$rate"
  status=0
  "$capture" --replay "$work/sine$rate.csv" --count 1 --format csv --output "$work/played$rate" \
    --measurements "$work/played$rate.csv" >"$work/played$rate.out" 2>&1 || status=$?
  frequency=$(sed -n 2p "$work/played$rate.csv" |
    cut -d, -f"$(column_of 'INP1 frequency [Hz]' "$work/played$rate.csv")")
  step=$(sed -n 3p "$work/played$rate/rekord-000001.csv" | cut -d, -f1)
  said=no
  grep -qF "its sample rate 48 kHz is played at 1kHz; the measurements take the file's rate" \
    "$work/played$rate.out" && said=yes
  expected_said=no
  [ "$rate" -eq 48000 ] && expected_said=yes
  if [ "$status" -eq 0 ] && [ "$said" = "$expected_said" ] &&
    awk -v f="$frequency" -v s="$step" -v r="$rate" 'BEGIN { exit !(f > 980 && f < 1020 && s * r > 0.999 && s * r < 1.001) }'; then
    pass "a replay of a $rate Hz file measures its 1 kHz sine ($frequency Hz)"
  else
    fail "replay at $rate Hz (status $status, frequency '$frequency', step '$step', said $said)"
    cat "$work/played$rate.out"
  fi
done

[ "$failures" -eq 0 ] || exit 1
echo "PASS: all capture checks"
