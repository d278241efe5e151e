#!/bin/sh
# "Widmo" as the operator meets it, in a private X server: START, the chart's menu opened with
# the right button and "Widmo" chosen from it; the window that comes shows both channels'
# spectra, INP1's sine a peak standing high above its noise floor, and its figures.
# Usage: spectrum_window.sh BIN_DIR
set -eu
. "$(dirname "$0")/../support/x_server.sh"
bin_dir=$(cd "$1" && pwd)

skip_without_display_tools

begin_program_test "$bin_dir"
# The chart's menu: Zapisz wykres, Kopiuj, Zapisz rekord, Zapisuj kazdy rekord, Pomiary, Widmo.
choose_from_chart_menu 6
wait_for_window "$program_pid" '^Widmo$'
echo "ok: '$caption' opened from the chart's menu"
sleep 1.5 # a few records, each refresh at most five times a second

visible_part "$window"
[ "$width" -gt 200 ] && [ "$height" -gt 200 ] || fail "Widmo is off the screen at $X,$Y"
"$bin_dir/screen_probe" "$X" "$Y" "$width" "$height" "$work/widmo.png" >/dev/null
for colour in red blue; do
  read -r pixels columns highest median <<EOT
$("$bin_dir/screen_probe" --trace "$colour" "$X" "$Y" "$width" "$height")
EOT
  echo "$colour trace: $pixels pixels in $columns columns, top at row $highest, median top $median"
  [ "$columns" -gt $((width / 2)) ] || fail "the $colour spectrum is missing ($columns columns)"
  eval "${colour}_highest=$highest ${colour}_median=$median"
done
# INP1's sine: some 70 dB above its noise, the peak well above where most columns end.
# shellcheck disable=SC2154 # set by the eval above
[ $((red_median - red_highest)) -gt $((height / 4)) ] ||
  fail "INP1's peak (row $red_highest) does not stand above its floor (row $red_median)"
echo "ok: INP1's sine stands $((red_median - red_highest)) rows above its noise floor"
kill -0 "$program_pid" 2>/dev/null || fail "the program ended with Widmo open"
echo "PASS"
