#!/bin/sh
# "Widmo" as the operator meets it, in a private X server: START, the chart's menu opened with
# the right button and "Widmo" chosen from it; the window that comes shows both channels'
# spectra, INP1's sine a peak standing high above its noise floor, and its figures.
# Usage: spectrum_window.sh BIN_DIR
set -eu
. "$(dirname "$0")/../support/x_server.sh"
bin_dir=$(cd "$1" && pwd)

skip_without_display_tools

begin_display_test
start_x_server "$work"
cd "$work"
QT_QPA_PLATFORM=xcb "$bin_dir/oscyloskop" --simulate >"$work/program.log" 2>&1 &
program_pid=$!
wait_for_window "$program_pid" Karta
main_window=$window
eval "$(xdotool getwindowgeometry --shell "$main_window")"
origin_x=$X
origin_y=$Y

xdotool mousemove --sync $((origin_x + 52)) $((origin_y + 432)) click 1 # START
sleep 1.5
# The chart's menu: Zapisz wykres, Kopiuj, Zapisz rekord, Zapisuj kazdy rekord, Pomiary, Widmo.
xdotool mousemove --sync $((origin_x + 300)) $((origin_y + 200)) click 3
sleep 0.5
xdotool key --delay 80 Down Down Down Down Down Down Return
wait_for_window "$program_pid" '^Widmo$'
echo "ok: '$caption' opened from the chart's menu"
sleep 1.5 # a few records, each refresh at most five times a second

eval "$(xdotool getwindowgeometry --shell "$window")"
# The part of the window on the 1024 x 768 screen.
width=$((WIDTH < 1024 - X ? WIDTH : 1024 - X))
height=$((HEIGHT < 768 - Y ? HEIGHT : 768 - Y))
[ "$width" -gt 200 ] && [ "$height" -gt 200 ] || fail "Widmo is off the screen at $X,$Y"
"$bin_dir/screen_probe" "$X" "$Y" "$width" "$height" "$work/widmo.png" >/dev/null
for colour in blue red; do
  read -r pixels columns highest median <<EOT
$("$bin_dir/screen_probe" --trace "$colour" "$X" "$Y" "$width" "$height")
EOT
  echo "$colour trace: $pixels pixels in $columns columns, top at row $highest, median top $median"
  [ "$columns" -gt $((width / 2)) ] || fail "the $colour spectrum is missing ($columns columns)"
  eval "${colour}_highest=$highest ${colour}_median=$median"
done
# INP1's 10 Hz sine: some 70 dB above its noise, the peak well above where most columns end.
# shellcheck disable=SC2154 # set by the eval above
[ $((blue_median - blue_highest)) -gt $((height / 4)) ] ||
  fail "INP1's peak (row $blue_highest) does not stand above its floor (row $blue_median)"
echo "ok: INP1's sine stands $((blue_median - blue_highest)) rows above its noise floor"
kill -0 "$program_pid" 2>/dev/null || fail "the program ended with Widmo open"
echo "PASS"
