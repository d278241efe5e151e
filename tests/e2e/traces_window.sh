#!/bin/sh
# The math trace and XY as the operator meets them, in a private X server: START, then
# "Matematyka" chosen from the chart's menu draws a violet trace on the chart, "XY" opens a
# window whose green dots spread over its plot, and "Widmo" with the math trace as its source
# draws its spectrum in violet.
# Usage: traces_window.sh BIN_DIR
set -eu
. "$(dirname "$0")/../support/x_server.sh"
bin_dir=$(cd "$1" && pwd)
skip_without_display_tools

begin_program_test "$bin_dir"
# trace COLOUR X Y WIDTH HEIGHT: "pixels columns highest median" of that colour there.
trace() {
  "$bin_dir/screen_probe" --trace "$@"
}

read -r before _ <<EOT
$(trace violet "$origin_x" "$origin_y" 560 420)
EOT
[ "$before" -eq 0 ] || fail "violet on the chart before Matematyka ($before pixels)"
# The menu: Zapisz wykres, Kopiuj, Zapisz rekord, Zapisuj kazdy rekord, Pomiary, Widmo,
# Usrednianie, Matematyka, Wzorzec, XY.
choose_from_chart_menu 8
wait_for_window "$program_pid" '^Matematyka$'
sleep 1
read -r pixels columns _ <<EOT
$(trace violet "$origin_x" "$origin_y" 560 420)
EOT
echo "math trace: $pixels violet pixels in $columns columns of the chart"
[ "$columns" -gt 150 ] || fail "no math trace across the chart ($columns columns)"

choose_from_chart_menu 10
wait_for_window "$program_pid" '^XY$'
sleep 1
visible_part "$window"
read -r pixels columns highest median <<EOT
$(trace green "$X" "$Y" "$width" "$height")
EOT
echo "XY: $pixels green pixels in $columns columns, rows $highest.."
# INP1's sine across, INP2's square up: dots over much of the width, at two heights.
[ "$pixels" -gt 200 ] && [ "$columns" -gt 100 ] ||
  fail "XY shows no pairs ($pixels pixels in $columns columns)"

# Widmo of the math trace: the source box, first in the window's row of choices, set to
# "Matematyka" with the pointer and the keys; the math trace's spectrum is drawn in violet.
choose_from_chart_menu 6
wait_for_window "$program_pid" '^Widmo$'
visible_part "$window"
xdotool mousemove --sync $((X + 30)) $((Y + 20)) click 1
sleep 0.5
xdotool key --delay 80 Down Return
sleep 1.5
read -r pixels columns _ <<EOT
$(trace violet "$X" "$Y" "$width" "$height")
EOT
echo "Widmo of the math trace: $pixels violet pixels in $columns columns"
[ "$columns" -gt $((width / 2)) ] || fail "no spectrum of the math trace ($columns columns)"
kill -0 "$program_pid" 2>/dev/null || fail "the program ended"
echo "PASS"
