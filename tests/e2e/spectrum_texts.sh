#!/bin/sh
# What "Widmo" says, read off its pixels as the operator reads them (OCR): on the simulated
# card, each channel's fundamental and its figures, and on the plot itself the frequency axis
# in hertz in its tick labels and a peak's label of frequency and level; on a played record of
# DC and noise (Widmo opened there from the keyboard: the Menu key on the chart), that no tone
# stands clear of the noise, and no figures.
# Usage: spectrum_texts.sh BIN_DIR
set -eu
. "$(dirname "$0")/../support/x_server.sh"
bin_dir=$(cd "$1" && pwd)

skip_without_display_tools
command -v tesseract >/dev/null || { echo "SKIP: tesseract is not installed"; exit 77; }

# widmo_text NAME: Widmo opened from the chart's menu (with the right button for the live
# record, from the keyboard for the played one); the text OCR reads off the window, in
# $work/NAME.txt (the picture in $work/NAME.png); the lines it reads on the plot alone, below
# the rows of choices ("Okno:", "Jednostka:", "Usrednione rekordy:") and above the text under the plot (from its first
# line: "Wartosci ...", "Widmo sredniej ...", "INP1: ..."), in $work/NAME-plot.txt.
widmo_text() {
  if [ "$1" = live ]; then choose_from_chart_menu 6; else choose_from_chart_menu_by_keys 6; fi
  wait_for_window "$program_pid" '^Widmo$'
  sleep 1.5 # a few records, each refresh at most five times a second
  # Read again while the plot's axis is not yet drawn in hertz (a loaded machine redraws late).
  for _ in $(seq 10); do
    read_widmo "$1"
    [ "$(plot_ticks "$1")" -ge 3 ] && break
    sleep 1
  done
  sed 's/^/  read: /' "$work/$1.txt" | grep -v '^  read: *$'
  sed 's/^/  on the plot: /' "$work/$1-plot.txt"
}

# plot_ticks NAME: the frequency axis's tick labels in hertz with their prefix ("100 Hz",
# "2.5 kHz"), not bare numbers, read on the plot; the peaks' labels (with their levels) left out.
plot_ticks() {
  grep -v 'dBFS' "$work/$1-plot.txt" | grep -Eo '(^|[^.0-9])[0-9]+(\.[0-9]+)? [kMG]?Hz' |
    grep -c . || true
}

# read_widmo NAME: the Widmo window's picture and what OCR reads in it, as widmo_text says.
read_widmo() {
  visible_part "$window"
  "$bin_dir/screen_probe" "$X" "$Y" "$width" "$height" "$work/$1.png" >/dev/null
  tesseract "$work/$1.png" "$work/$1" txt tsv >/dev/null 2>&1 ||
    fail "tesseract could not read $1.png"
  # The words' boxes: level 5 rows are words (left, top, width, height in columns 7 to 10).
  awk -F '\t' '
    NR == FNR {
      if ($1 == 5 && $12 ~ /^(Okno|Jednostka|rekordy):/ && $8 + $10 > choices) choices = $8 + $10
      if ($1 == 5 && $12 ~ /^(Wartosci|Widmo|INP[12]:|podstawowa)/ && (figures == "" || $8 < figures)) {
        figures = $8
      }
      next
    }
    $1 == 5 && $12 != "" && $8 > choices && (figures == "" || $8 + $10 < figures) {
      line = $3 "." $4 "." $5
      if (!(line in text)) order[++lines] = line
      text[line] = text[line] (text[line] == "" ? "" : " ") $12
    }
    END { for (i = 1; i <= lines; ++i) print text[order[i]] }
  ' "$work/$1.tsv" "$work/$1.tsv" >"$work/$1-plot.txt"
}

begin_program_test "$bin_dir"
widmo_text live
# OCR reads the 1 of "INP1" as "l" or "L" now and then, among the plot's labels above the text.
for channel in 'INP[1lL]' INP2; do
  grep -Eq "^$channel: podstawowa [0-9.]+ Hz, -?[0-9.]+ dBFS" "$work/live.txt" ||
    fail "no fundamental of $channel in Widmo"
done
# It reads the D of "THD" as O or 0 now and then, as it does the 1 of INP1.
[ "$(grep -Ec 'TH[DO0] .*SNR .*SINAD' "$work/live.txt")" -eq 2 ] || fail "not both channels' figures"
[ "$(grep -Ec 'ENOB -?[0-9]+\.[0-9]+ bit' "$work/live.txt")" -eq 2 ] || fail "not both ENOBs"
echo "ok: both channels' fundamental and figures are on the screen"
grep -Eq 'podstawowa|Wartosci' "$work/live-plot.txt" &&
  fail "the plot's lines take in the text under it"
ticks=$(plot_ticks live)
[ "$ticks" -ge 3 ] || fail "the frequency axis does not read in hertz ($ticks tick labels)"
# A peak's label beside its marker: frequency and level.
grep -Eq '[0-9]+(\.[0-9]+)? [kMG]?Hz -?[0-9]+\.[0-9] dBFS' "$work/live-plot.txt" ||
  fail "no peak's label on the plot"
echo "ok: the plot reads $ticks frequencies in hertz and a peak's label"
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
