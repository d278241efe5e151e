#!/bin/sh
# The raw-I/O right after the start-up: the real program given CAP_SYS_RAWIO as a file
# capability, run by an unprivileged user on the xcb platform in a private Xvfb server (xcb starts
# more threads than offscreen). Once the start-up is over (card found, not found, failed, or the
# simulated card) no thread may hold CAP_SYS_RAWIO in its permitted, effective, inheritable or
# ambient set; nor while it reads a replay file. Needs root (setcap, another user); skips
# (exit 77) without it.
# Usage: capabilities.sh BIN_DIR
set -eu
. "$(dirname "$0")/../support/x_server.sh"
bin_dir=$(cd "$1" && pwd)

skip() { echo "SKIP: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "needs root to set a file capability and run as another user"
for tool in setcap setpriv Xvfb xdotool; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done

begin_display_test
chmod 755 "$work"
fail() {
  echo "FAIL: $*"
  if [ -f "${folder:-}/program.log" ]; then sed 's/^/  program: /' "$folder/program.log"; fi
  exit 1
}

raw_io_bit=$((1 << 17))

# Only the program, without the finder beside it: bar.txt stays as each case writes it.
cp "$bin_dir/oscyloskop" "$work/oscyloskop"
setcap cap_sys_rawio+p "$work/oscyloskop"

# The file capability must take effect here at all: a copy of sleep with it holds it.
cp "$(command -v sleep)" "$work/sleep"
setcap cap_sys_rawio+p "$work/sleep"
setpriv --reuid=65534 --regid=65534 --clear-groups "$work/sleep" 5 &
control=$!
sleep 0.3
permitted=$(sed -n 's/^CapPrm:\t//p' "/proc/$control/status")
kill "$control" 2>/dev/null || true
[ $((0x$permitted & raw_io_bit)) -ne 0 ] || skip "file capabilities have no effect here (CapPrm $permitted)"
echo "ok: a file capability takes effect for an unprivileged user (control: CapPrm $permitted)"

start_x_server "$work"

failures=0
# raw_io_sets STATUS: in `line` the four capability sets of a task's status file, in `sets`
# those of them that hold CAP_SYS_RAWIO.
raw_io_sets() {
  line=""
  sets=""
  for set in CapPrm CapEff CapInh CapAmb; do
    value=$(sed -n "s/^$set:\t//p" "$1")
    line="$line $set $value"
    [ $((0x$value & raw_io_bit)) -eq 0 ] || sets="$sets $set"
  done
}
# name, bar.txt content ("-" for none), then the program's options.
run_case() {
  name=$1
  bar=$2
  shift 2
  folder="$work/$name"
  mkdir "$folder"
  [ "$bar" = "-" ] || printf '%s\r\n' "$bar" >"$folder/bar.txt"
  chown -R 65534:65534 "$folder"
  (cd "$folder" && exec setpriv --reuid=65534 --regid=65534 --clear-groups \
    env QT_QPA_PLATFORM=xcb "$work/oscyloskop" "$@" >"$folder/program.log" 2>&1) &
  program_pid=$!
  # The window or the start-up's error box: the start-up is over.
  wait_for_window "$program_pid"
  sleep 1  # the threads Qt starts once its event loop runs
  title=$caption
  tasks=0
  held=""
  for status in /proc/"$program_pid"/task/*/status; do
    tasks=$((tasks + 1))
    thread=$(sed -n 's/^Name:\t//p' "$status")
    raw_io_sets "$status"
    for set in $sets; do held="$held $thread($set)"; done
    echo "  $name | $thread:$line"
  done
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=""
  if [ "$tasks" -lt 2 ]; then
    echo "FAIL: $name: only $tasks thread; the case proves nothing"
    failures=$((failures + 1))
  elif [ -n "$held" ]; then
    echo "FAIL: $name ('$title'): CAP_SYS_RAWIO still held by$held"
    failures=$((failures + 1))
  else
    echo "PASS: $name ('$title'): none of $tasks threads holds CAP_SYS_RAWIO"
  fi
}

# The file a replay reads may be anything the user names: a FIFO keeps the program at the read,
# where it must hold the right no longer (the simulated card never needs it).
replay_case() {
  folder="$work/replay"
  mkdir "$folder"
  mkfifo "$folder/record.fifo"
  chown -R 65534:65534 "$folder"
  (cd "$folder" && exec setpriv --reuid=65534 --regid=65534 --clear-groups \
    "$work/oscyloskop" --replay record.fifo >"$folder/program.log" 2>&1) &
  program_pid=$!
  sleep 1
  raw_io_sets "/proc/$program_pid/status"
  held=$sets
  echo "  replay from a FIFO |$line"
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=""
  if [ -n "$held" ]; then
    echo "FAIL: replay: CAP_SYS_RAWIO held while reading the replay file:$held"
    failures=$((failures + 1))
  else
    echo "PASS: replay: no CAP_SYS_RAWIO while reading the replay file"
  fi
}

replay_case
run_case card-address 768
run_case no-bar-file -
run_case bad-number "3OO"
run_case simulated '$0300' --simulate

[ "$failures" -eq 0 ] || exit 1
echo "PASS"
