# shellcheck shell=sh
# Sourced by the tests that need a display of their own. The caller calls stop_x_server when it
# ends (begin_display_test arranges it).

# fail MESSAGE: the test fails, showing the program's log ($work/program.log) when there is one.
# A test that keeps the log elsewhere defines its own fail after sourcing this file.
fail() {
  echo "FAIL: $*"
  [ -f "$work/program.log" ] && sed 's/^/  program: /' "$work/program.log"
  exit 1
}

# skip_without_display_tools: the test is skipped (status 77) where Xvfb or xdotool is missing.
skip_without_display_tools() {
  for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
}

# start_x_server FOLDER [WIDTHxHEIGHT]: a private Xvfb server (1024x768 unless given) on a free
# display number (Xvfb tells it through a pipe), DISPLAY exported, its pid in xvfb_pid. It does
# not reset when its last client goes, so a program started right after another one ended still
# finds it.
start_x_server() {
  exec 3>"$1/display"
  Xvfb -displayfd 3 -screen 0 "${2:-1024x768}x24" -nolisten tcp -noreset >"$1/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 50); do [ -s "$1/display" ] && break; sleep 0.1; done
  [ -s "$1/display" ] || fail "Xvfb did not start: $(cat "$1/xvfb.log")"
  DISPLAY=":$(head -n1 "$1/display")"
  export DISPLAY
}

# begin_display_test: a temporary folder in `work` and the cleanup at the end (also on INT or
# TERM): the program whose pid is in program_pid killed, the X server stopped, the folder
# removed.
begin_display_test() {
  work=$(mktemp -d)
  program_pid=""
  trap end_display_test EXIT INT TERM
}
end_display_test() {
  if [ -n "${program_pid:-}" ]; then kill "$program_pid" 2>/dev/null || true; fi
  stop_x_server
  rm -rf "$work"
}

# start_window_manager: openbox on the display, with its own default settings; returns once it
# has taken the screen (it names itself on the root window). Its pid in wm_pid; stop_x_server
# ends it too.
start_window_manager() {
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "openbox did not take the screen: $(cat "$work/openbox.log")"
}

# stop_x_server: ends the server and waits for it, so that its display number and socket are
# free again before another test takes them.
stop_x_server() {
  if [ -n "${wm_pid:-}" ]; then
    kill "$wm_pid" 2>/dev/null || true
    wait "$wm_pid" 2>/dev/null || true
    wm_pid=""
  fi
  if [ -n "${xvfb_pid:-}" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  fi
}

# wait_for_window PID [NAME]: waits (at most 10 s) for a visible window of the program PID,
# whose title matches the pattern NAME when given; its id in `window`, its title in `caption`.
# Fails when the program ends first or no such window comes.
wait_for_window() {
  window=""
  for _ in $(seq 100); do
    window=$(xdotool search --all --onlyvisible --pid "$1" ${2:+--name "$2"} 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && break
    kill -0 "$1" 2>/dev/null || fail "the program ended at start"
    sleep 0.1
  done
  [ -n "$window" ] || fail "no window${2:+ named '$2'} of the program"
  caption=$(xdotool getwindowname "$window")
}

# begin_program_test BIN_DIR: a display test of the program on the simulated card: the
# temporary folder and its cleanup, a private X server and the program started with START
# pressed (start_program).
begin_program_test() {
  begin_display_test
  start_x_server "$work"
  start_program "$1"
}

# start_program BIN_DIR [OPTION...]: the program on the simulated card (or as the options say:
# --replay FILE), started in $work, its pid in program_pid; waits for its main window, whose
# corner on the screen (without a window manager there is no frame) goes into origin_x and
# origin_y, and presses START.
start_program() {
  program_dir=$1
  shift
  [ $# -gt 0 ] || set -- --simulate
  (cd "$work" && QT_QPA_PLATFORM=xcb exec "$program_dir/oscyloskop" "$@") >"$work/program.log" 2>&1 &
  program_pid=$!
  wait_for_window "$program_pid" Karta
  eval "$(xdotool getwindowgeometry --shell "$window")"
  origin_x=$X
  origin_y=$Y
  xdotool mousemove --sync $((origin_x + 52)) $((origin_y + 432)) click 1 # START
  sleep 1.5
}

# choose_from_chart_menu N: the chart's menu opened with the right button and its Nth entry
# chosen with the keys. Each N clicks at a point of its own: --sync waits for the pointer to
# move, and a pointer already there would hold it up.
choose_from_chart_menu() {
  xdotool mousemove --sync $((origin_x + 280 + $1)) $((origin_y + 200)) click 3
  sleep 0.5
  # shellcheck disable=SC2046 # N words "Down"
  xdotool key --delay 80 $(yes Down | head -n "$1") Return
}

# choose_from_chart_menu_by_keys N: the chart focused with a click, its menu opened with the
# Menu key and its Nth entry chosen with the keys, as an operator without the right button does.
choose_from_chart_menu_by_keys() {
  xdotool mousemove --sync $((origin_x + 300 + $1)) $((origin_y + 210)) click 1
  sleep 0.3
  # shellcheck disable=SC2046 # N words "Down"
  xdotool key --delay 80 Menu $(yes Down | head -n "$1") Return
}

# visible_part WINDOW: the window's corner in X and Y and, of its size, the part on the
# 1024 x 768 screen in width and height.
visible_part() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  width=$((WIDTH < 1024 - X ? WIDTH : 1024 - X))
  height=$((HEIGHT < 768 - Y ? HEIGHT : 768 - Y))
}
