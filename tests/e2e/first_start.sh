#!/bin/sh
# A first start from the desktop menu (--home-folder) before the set-up was run, in a private X
# server: the start-up's own box as in any start ("File not found."), then, beside the window,
# the advice that says why there is no card address and how to go on. A plain start from a
# folder shows no advice; a home folder that cannot be used is said in a box too.
# Usage: first_start.sh BIN_DIR
set -eu
. "$(dirname "$0")/../support/x_server.sh"
bin_dir=$(cd "$1" && pwd)

skip_without_display_tools
[ -e /etc/oscyloskop/kartolok.ids ] && { echo "SKIP: this PC has card IDs configured"; exit 77; }

begin_display_test
start_x_server "$work"

# start FOLDER HOME OPTIONS...: the program (this build's, with its card finder) in FOLDER.
start() {
  folder=$1
  home=$2
  shift 2
  (cd "$folder" && HOME=$home QT_QPA_PLATFORM=xcb exec "$bin_dir/oscyloskop" "$@" \
    >"$work/program.log" 2>&1) &
  program_pid=$!
}
# press_ok: Return in the box found last.
# shellcheck disable=SC2154 # window: set by wait_for_window
press_ok() { xdotool windowfocus --sync "$window" key --clearmodifiers Return; }
stop() {
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=""
}

# 1. From the menu: the start-up's box, then the window and the advice beside it.
mkdir "$work/home"
start "$work" "$work/home" --home-folder
wait_for_window "$program_pid" '^oscyloskop$'
press_ok
wait_for_window "$program_pid" '^form1$'
wait_for_window "$program_pid" 'brak.adresu.karty'
echo "ok: menu start: the window and '$caption' beside it"
[ -d "$work/home/Oscyloskop" ] || fail "no ~/Oscyloskop"
stop

# 2. From a folder: the same box and window, no advice.
mkdir "$work/plain"
start "$work/plain" "$work/home"
wait_for_window "$program_pid" '^oscyloskop$'
press_ok
wait_for_window "$program_pid" '^form1$'
sleep 1.5
if xdotool search --all --onlyvisible --pid "$program_pid" --name 'brak.adresu.karty' >/dev/null 2>&1; then
  fail "a plain start shows the advice"
fi
echo "ok: plain start: no advice"
stop

# 3. A home folder that cannot be used (HOME is a file): said in a box; status 2 after OK.
touch "$work/not-a-folder"
start "$work" "$work/not-a-folder" --home-folder
wait_for_window "$program_pid" 'brak.adresu.karty'
press_ok
status=0
wait "$program_pid" || status=$?
program_pid=""
[ "$status" -eq 2 ] || fail "exit status $status, not 2"
grep -q "cannot work in $work/not-a-folder/Oscyloskop" "$work/program.log" || fail "no reason on stderr"
echo "ok: an unusable home folder: the box, then exit status 2"
echo "PASS"
