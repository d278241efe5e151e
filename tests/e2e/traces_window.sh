#!/bin/sh
# The math trace and XY as the operator meets them, in a private X server: START, then
# "Matematyka" chosen from the chart's menu draws a violet trace on the chart, and "XY" opens a
# window whose green dots spread over its plot.
# Usage: traces_window.sh BIN_DIR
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
eval "$(xdotool getwindowgeometry --shell "$window")"
origin_x=$X
origin_y=$Y

# choose N: the chart's menu opened with the right button, its Nth entry chosen with the keys.
# Each N clicks at a point of its own: --sync waits for the pointer to move.
choose() {
  xdotool mousemove --sync $((origin_x + 280 + $1)) $((origin_y + 200)) click 3
  sleep 0.5
  # shellcheck disable=SC2046 # N words "Down"
  xdotool key --delay 80 $(yes Down | head -n "$1") Return
}
# trace COLOUR X Y WIDTH HEIGHT: "pixels columns highest median" of that colour there.
trace() {
  "$bin_dir/screen_probe" --trace "$@"
}

xdotool mousemove --sync $((origin_x + 52)) $((origin_y + 432)) click 1 # START
sleep 1.5
read -r before _ <<EOT
$(trace violet "$origin_x" "$origin_y" 560 420)
EOT
[ "$before" -eq 0 ] || fail "violet on the chart before Matematyka ($before pixels)"
# The menu: Zapisz wykres, Kopiuj, Zapisz rekord, Zapisuj kazdy rekord, Pomiary, Widmo,
# Usrednianie, Matematyka, Wzorzec, XY.
choose 8
wait_for_window "$program_pid" '^Matematyka$'
sleep 1
read -r pixels columns _ <<EOT
$(trace violet "$origin_x" "$origin_y" 560 420)
EOT
echo "math trace: $pixels violet pixels in $columns columns of the chart"
[ "$columns" -gt 150 ] || fail "no math trace across the chart ($columns columns)"

choose 10
wait_for_window "$program_pid" '^XY$'
sleep 1
eval "$(xdotool getwindowgeometry --shell "$window")"
width=$((WIDTH < 1024 - X ? WIDTH : 1024 - X))
height=$((HEIGHT < 768 - Y ? HEIGHT : 768 - Y))
read -r pixels columns highest median <<EOT
$(trace green "$X" "$Y" "$width" "$height")
EOT
echo "XY: $pixels green pixels in $columns columns, rows $highest.."
# INP1's sine across, INP2's square up: dots over much of the width, at two heights.
[ "$pixels" -gt 200 ] && [ "$columns" -gt 100 ] ||
  fail "XY shows no pairs ($pixels pixels in $columns columns)"
kill -0 "$program_pid" 2>/dev/null || fail "the program ended"
echo "PASS"
