#!/bin/sh
# What "Widmo" says, read off its pixels as the operator reads them (OCR): on the simulated
# card, each channel's fundamental and its figures; on a played record of DC and noise, that no
# tone stands clear of the noise, and no figures.
# Usage: spectrum_texts.sh BIN_DIR
set -eu
. "$(dirname "$0")/../support/x_server.sh"
bin_dir=$(cd "$1" && pwd)

skip_without_display_tools
command -v tesseract >/dev/null || { echo "SKIP: tesseract is not installed"; exit 77; }

# widmo_text NAME: Widmo opened from the chart's menu; the text OCR reads off the window, in
# $work/NAME.txt (the picture in $work/NAME.png).
widmo_text() {
  choose_from_chart_menu 6
  wait_for_window "$program_pid" '^Widmo$'
  sleep 1.5 # a few records, each refresh at most five times a second
  visible_part "$window"
  "$bin_dir/screen_probe" "$X" "$Y" "$width" "$height" "$work/$1.png" >/dev/null
  tesseract "$work/$1.png" "$work/$1" >/dev/null 2>&1 || fail "tesseract could not read $1.png"
  sed 's/^/  read: /' "$work/$1.txt" | grep -v '^  read: *$'
}

begin_program_test "$bin_dir"
widmo_text live
for channel in INP1 INP2; do
  grep -Eq "^$channel: podstawowa [0-9.]+ Hz, -?[0-9.]+ dBFS" "$work/live.txt" ||
    fail "no fundamental of $channel in Widmo"
done
[ "$(grep -Ec 'THD .*SNR .*SINAD' "$work/live.txt")" -eq 2 ] || fail "not both channels' figures"
[ "$(grep -Ec 'ENOB -?[0-9]+\.[0-9]+ bit' "$work/live.txt")" -eq 2 ] || fail "not both ENOBs"
echo "ok: both channels' fundamental and figures are on the screen"
kill "$program_pid"
wait "$program_pid" 2>/dev/null || true

# INP1 DC and a few counts of noise, INP2 a sine: a record the card could give, played back.
awk 'BEGIN {
  srand(7); print "INP1,INP2"
  for (i = 0; i < 32768; i++) {
    noise = sqrt(-2 * log(1 - rand())) * cos(6.283185307 * rand())
    printf "%d,%d\n", 300 + int(3 * noise + 0.5 * (noise > 0 ? 1 : -1)), int(1400 * sin(6.283185307 * i / 43.7))
  }
}' >"$work/dc.csv"
"$bin_dir/oscyloskop-record" convert "$work/dc.csv" "$work/dc.txt" >/dev/null ||
  fail "the played record could not be made"
start_program "$bin_dir" --replay "$work/dc.txt"
widmo_text dc
grep -Eq '^INP1: brak tonu ponad szumem' "$work/dc.txt" || fail "INP1 of DC and noise has a tone"
grep -Eq '^INP2: podstawowa' "$work/dc.txt" || fail "INP2's sine has no fundamental"
[ "$(grep -c 'ENOB' "$work/dc.txt")" -eq 1 ] || fail "figures for a record of DC and noise"
echo "ok: DC and noise is said to have no tone, with no figures"
kill -0 "$program_pid" 2>/dev/null || fail "the program ended with Widmo open"
echo "PASS"
