#!/bin/sh
# Every tool window of the chart's menu as an operator meets it under a window manager
# (openbox), at 1024x768 and 1920x1080, in the program's own light look and under a dark GTK
# theme. Each one opens wholly on the screen, not on the spot of one opened before, transient
# for the main window (a click on the main window leaves it above); at 1920x1080 beside the main
# window, off it; at 1024x768 off the main window's column of controls right of the chart
# wherever the screen leaves room for the window beside it.
# Usage: tool_windows.sh BIN_DIR
set -eu
. "$(dirname "$0")/../support/x_server.sh"
bin_dir=$(cd "$1" && pwd)

skip_without_display_tools
for tool in openbox xwininfo xprop; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
qt_plugins=$(dirname "$(find /usr/lib -path '*qt6/plugins/platforms/libqxcb.so' | head -n1)")/..
[ -e "$qt_plugins/platformthemes/libqgtk3.so" ] ||
  { echo "FAIL: Qt's GTK platform theme (qt6-gtk-platformtheme) is not installed"; exit 1; }

begin_display_test

# frame_of WINDOW: the window's frame on the screen, title bar and borders included, in fx fy
# (its top left corner) fw fh.
frame_of() {
  eval "$(xwininfo -id "$1" | awk -F: '
    /Absolute upper-left X/ { print "cx=" $2 + 0 } /Absolute upper-left Y/ { print "cy=" $2 + 0 }
    /^ *Width/ { print "cw=" $2 + 0 } /^ *Height/ { print "ch=" $2 + 0 }')"
  # shellcheck disable=SC2046 # left, right, top, bottom
  set -- $(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ,) 0 0 0 0
  # shellcheck disable=SC2154 # cx, cy, cw, ch: set by the eval above
  fx=$((cx - $1)) fy=$((cy - $3)) fw=$((cw + $1 + $2)) fh=$((ch + $3 + $4))
}

# wait_for_tool TITLE: waits (at most 30 s) for the program's window of that title to show; its
# id in `window`.
wait_for_tool() {
  window=""
  for _ in $(seq 300); do
    window=$(xdotool search --all --onlyvisible --pid "$program_pid" --name "^$1\$" 2>/dev/null |
      head -n1 || true)
    [ -n "$window" ] && return 0
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended"
    sleep 0.1
  done
  fail "no window '$1'"
}

# wait_for_stillness: waits (at most about a minute) for every window on the screen, frames
# included, to hold still (the same for two seconds running: the tool windows placed, and grown
# with their first text). One look at the whole tree a time: a look per window takes longer than
# the two seconds on a loaded machine.
wait_for_stillness() {
  last="" still=0
  for _ in $(seq 300); do
    # Each window's id and its size and place: the names may change, the windows not.
    now=$(xwininfo -root -tree | awk '$1 ~ /^0x/ { print $1, $(NF - 1), $NF }')
    if [ "$now" = "$last" ]; then still=$((still + 1)); else still=0; fi
    [ "$still" -ge 10 ] && return 0
    last=$now
    sleep 0.2
  done
  fail "the windows never held still"
}

# overlap A B: the area two frames "x y w h" share.
overlap() {
  echo "$1 $2" | awk '{
    w = ($1 + $3 < $5 + $7 ? $1 + $3 : $5 + $7) - ($1 > $5 ? $1 : $5)
    h = ($2 + $4 < $6 + $8 ? $2 + $4 : $6 + $8) - ($2 > $6 ? $2 : $6)
    print (w > 0 && h > 0) ? w * h : 0
  }'
}

# session SIZE THEME: the program on the simulated card on a WIDTHxHEIGHT screen under openbox,
# light (no platform theme) or dark (GTK's Adwaita dark), START pressed, every tool window
# opened from the chart's menu; the frames measured and checked.
session() {
  size=$1 theme=$2
  screen_w=${size%x*} screen_h=${size#*x}
  start_x_server "$work" "$size"
  start_window_manager
  case $theme in
    light) set -- env -u QT_QPA_PLATFORMTHEME -u GTK_THEME ;;
    dark) set -- env QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark ;;
  esac
  mkdir -p "$work/$size-$theme"
  (cd "$work/$size-$theme" && QT_QPA_PLATFORM=xcb exec "$@" "$bin_dir/oscyloskop" --simulate \
    >"$work/program.log" 2>&1) &
  program_pid=$!
  wait_for_window "$program_pid" Karta
  main=$window
  frame_of "$main"
  # The client area's corner (xdotool's counts the frame twice under a window manager).
  origin_x=$cx origin_y=$cy
  main_frame="$fx $fy $fw $fh"
  # The controls: the column right of the chart and the row below it, in the screen's pixels.
  controls_right="$((origin_x + 544)) $origin_y 118 458"
  controls_below="$origin_x $((origin_y + 408)) 528 50"
  echo "$size $theme: main window at $main_frame"
  xdotool mousemove --sync $((origin_x + 52)) $((origin_y + 432)) click 1 # START
  # The first record: INP1's red trace on the chart.
  for _ in $(seq 300); do
    red=$("$bin_dir/screen_probe" --trace red $((origin_x + 8)) $((origin_y + 8)) 529 401 \
      2>/dev/null | cut -d' ' -f1)
    [ "$red" -gt 0 ] && break
    sleep 0.1
  done
  [ "$red" -gt 0 ] || fail "no record on the chart"

  tools=""
  # The menu's entries from the top, its separator skipped by the keys: 5 Pomiary, 6 Widmo,
  # 7 Usrednianie, 8 Matematyka, 9 Wzorzec, 10 XY; 4 "Zapisuj kazdy rekord..." (its file
  # dialog's proposed name taken), then its window "Zapis rekordow".
  # The chart focused once; then each time the main window activated (the tool windows may cover
  # any point of its chart) and the menu opened with the Menu key.
  xdotool mousemove --sync $((origin_x + 300)) $((origin_y + 210)) click 1
  for entry in 5:Pomiary 6:Widmo 7:Usrednianie 8:Matematyka 9:Wzorzec 10:XY 4:'Zapis rekordow'; do
    xdotool windowactivate --sync "$main"
    # shellcheck disable=SC2046 # N words "Down"
    xdotool key --delay 80 Menu $(yes Down | head -n "${entry%%:*}") Return
    if [ "${entry%%:*}" = 4 ]; then
      wait_for_window "$program_pid" '^Zapisuj kazdy rekord'
      xdotool windowactivate --sync "$window" key --delay 80 Return
    fi
    wait_for_tool "${entry#*:}"
    tools="$tools $window"
  done
  # Each grows with its text and is placed again meanwhile: measured once all hold still.
  wait_for_stillness

  # A click on the main window's chart: the tool windows stay above it.
  xdotool mousemove --sync $((origin_x + 100)) $((origin_y + 100)) click 1
  sleep 0.5
  stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //' | tr -d , |
    xargs -n1 printf '%d\n')
  main_level=$(echo "$stacking" | grep -nx "$main" | cut -d: -f1)
  corners=""
  for tool in $tools; do
    name=$(xdotool getwindowname "$tool")
    frame_of "$tool"
    frame="$fx $fy $fw $fh"
    on_main=$(overlap "$frame" "$main_frame")
    on_controls=$(($(overlap "$frame" "$controls_right") + $(overlap "$frame" "$controls_below")))
    echo "  $name: $frame, on the main window $on_main px, on its controls $on_controls px"
    if [ "$fx" -lt 0 ] || [ "$fy" -lt 0 ] || [ $((fx + fw)) -gt "$screen_w" ] ||
      [ $((fy + fh)) -gt "$screen_h" ]; then
      fail "$size $theme: '$name' is not wholly on the screen"
    fi
    case "$corners" in *" $fx,$fy "*) fail "$size $theme: '$name' opened on another window" ;; esac
    corners="$corners $fx,$fy "
    transient=$(xprop -id "$tool" WM_TRANSIENT_FOR | sed -n 's/.*# //p')
    [ "$(printf '%d' "${transient:-0}")" = "$main" ] ||
      fail "$size $theme: '$name' is not transient for the main window"
    level=$(echo "$stacking" | grep -nx "$tool" | cut -d: -f1)
    [ "$level" -gt "$main_level" ] || fail "$size $theme: a click on the main window buried '$name'"
    if [ "$screen_w" -ge 1920 ]; then
      [ "$on_main" -eq 0 ] || fail "$size $theme: '$name' covers the main window"
    else
      # Room beside the column: left of it over the chart, or right of the main window.
      left=$((origin_x + 544 - fw)) right=$((screen_w - (origin_x + 662) - fw))
      if [ "$left" -ge 0 ] || [ "$right" -ge 0 ]; then
        [ "$(overlap "$frame" "$controls_right")" -eq 0 ] ||
          fail "$size $theme: '$name' covers the main window's controls"
      fi
    fi
  done
  kill "$program_pid"
  wait "$program_pid" 2>/dev/null || true
  program_pid=""
  stop_x_server
}

for size in 1024x768 1920x1080; do
  for theme in light dark; do
    session "$size" "$theme"
  done
done
echo "ok: every tool window opens wholly on the screen, on a spot of its own, above the main window"
