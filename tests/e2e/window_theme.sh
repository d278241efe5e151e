#!/bin/sh
# The window under the desktop's themes, in a private X server: with no platform theme, and with
# the GTK platform theme in Adwaita and in Adwaita's dark variant, the window shows the same
# pixels, and its labels and check boxes' texts are dark on the window's light background.
# Usage: window_theme.sh BIN_DIR
set -eu
. "$(dirname "$0")/../support/x_server.sh"
bin_dir=$(cd "$1" && pwd)

skip_without_display_tools
qt_plugins=$(dirname "$(find /usr/lib -path '*qt6/plugins/platforms/libqxcb.so' | head -n1)")/..
[ -e "$qt_plugins/platformthemes/libqgtk3.so" ] ||
  { echo "FAIL: Qt's GTK platform theme (qt6-gtk-platformtheme) is not installed"; exit 1; }

begin_display_test
start_x_server "$work"

# probe THEME: starts the program on the simulated card under THEME (none, light or dark) and
# keeps what screen_probe says of the whole window, of the sample-rate label and of the trigger
# check boxes' texts in $work/THEME.*.
probe() {
  theme=$1
  case $theme in
    none) set -- env -u QT_QPA_PLATFORMTHEME -u GTK_THEME ;;
    light) set -- env QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita ;;
    dark) set -- env QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark ;;
  esac
  mkdir -p "$work/$theme"
  (cd "$work/$theme" && QT_QPA_PLATFORM=xcb exec "$@" "$bin_dir/oscyloskop" --simulate \
    >"$work/program.log" 2>&1) &
  program_pid=$!
  wait_for_window "$program_pid"
  sleep 1.5 # past Timer2's first tick: the state label shows its value
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # shellcheck disable=SC2153 # X, Y: set by xdotool's eval above
  "$bin_dir/screen_probe" "$X" "$Y" 662 458 "$work/$theme.png" >"$work/$theme.window"
  "$bin_dir/screen_probe" $((X + 544)) $((Y + 120)) 112 14 >"$work/$theme.label"
  "$bin_dir/screen_probe" $((X + 562)) $((Y + 273)) 94 48 >"$work/$theme.boxes"
  kill "$program_pid"
  wait "$program_pid" 2>/dev/null || true
  program_pid=""
}

for theme in none light dark; do
  probe "$theme"
  for part in label boxes; do
    read -r darkest lightest contrast _ <"$work/$theme.$part"
    echo "$theme $part: darkest $darkest, lightest $lightest, contrast $contrast"
    # WCAG's level for normal text: 4.5 to 1.
    awk -v c="$contrast" 'BEGIN { exit !(c >= 4.5) }' ||
      fail "$theme theme: the $part's text is unreadable (contrast $contrast to 1)"
    # The window's background is the lightest colour there: text darker than it.
    awk -v l="$lightest" 'BEGIN { exit !(l > 0.6 && l < 0.7) }' ||
      fail "$theme theme: the $part's background is not the window's (luminance $lightest)"
  done
done
for theme in light dark; do
  [ "$(cut -d' ' -f4 "$work/$theme.window")" = "$(cut -d' ' -f4 "$work/none.window")" ] ||
    fail "the window under the $theme theme differs from the window without a theme"
done
echo "ok: the same window under no theme, Adwaita and Adwaita dark"
