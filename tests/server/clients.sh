#!/bin/sh
# oscyloskop-server through the clients a lab has at hand: lxi-tools, socat and bash's
# /dev/tcp, each asking *IDN? and reading an error back. The printed text is checked, not
# the exit status (lxi exits 0 on a refused connection).
# Usage: clients.sh SERVER
set -eu
server=$1
for tool in lxi socat bash setpriv; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done
work=$(mktemp -d)
chmod 755 "$work"
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
run=""
[ "$(id -u)" -eq 0 ] && run="setpriv --reuid=65534 --regid=65534 --clear-groups"
(cd "$work" && HOME=$work XDG_CONFIG_HOME=$work/config exec $run "$server" --simulate --port "$port") \
  2>"$work/server.err" &
pid=$!
tries=0
until grep -q "listening on" "$work/server.err"; do
  tries=$((tries + 1))
  [ "$tries" -lt 600 ] || { echo "FAIL: the server did not start"; cat "$work/server.err"; exit 1; }
  sleep 0.1
done
failures=0
expect() {  # expect WHAT TEXT OUTPUT
  case "$3" in
    *"$2"*) echo "ok: $1: $3" ;;
    *) echo "FAIL: $1: expected '$2' in '$3'"; failures=$((failures + 1)) ;;
  esac
}
wait_closed() {  # the server has let the client go: N "closed" lines
  tries=0
  while [ "$(grep -c ' closed' "$work/server.err")" -lt "$1" ] && [ "$tries" -lt 600 ]; do
    tries=$((tries + 1))
    sleep 0.05
  done
}

expect "lxi *IDN?" "Oscyloskop,PCI card (simulated),0," "$(lxi scpi -r -a 127.0.0.1 -p "$port" '*IDN?')"
wait_closed 1
# A new connection starts with an empty queue, and the rest of a line after an error is
# skipped: the error and its query go as two lines in one command (lxi's interactive mode
# sends no LF).
expect "lxi error" '-224,"Illegal parameter value; the card' \
  "$(lxi scpi -r -a 127.0.0.1 -p "$port" "$(printf 'ACQ:SRAT 3\nSYST:ERR?')" 2>&1 || true)"
wait_closed 2
lxi scpi -r -a 127.0.0.1 -p "$port" 'ACQ:SRAT 3' >/dev/null
wait_closed 3
expect "socat error" '-113,"Undefined header; FOO"' \
  "$(printf 'FOO\nSYST:ERR?\n' | socat -t 5 - "TCP:127.0.0.1:$port")"
wait_closed 4
expect "socat *IDN?" "Oscyloskop," "$(printf '*IDN?\r\n' | socat -t 5 - "TCP:127.0.0.1:$port")"
wait_closed 5
expect "bash /dev/tcp" '-113,"Undefined header; NOPE"' "$(bash -c "exec 3<>/dev/tcp/127.0.0.1/$port; printf 'NOPE\n*IDN?\nSYST:ERR?\n' >&3; head -n 2 <&3" | tr '\n' '|')"
wait_closed 6
expect "bash /dev/tcp *IDN?" "Oscyloskop," "$(bash -c "exec 3<>/dev/tcp/127.0.0.1/$port; printf '*IDN?\n' >&3; head -n 1 <&3")"
# SIGTERM ends it cleanly.
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
expect "SIGTERM" "exit 0" "exit $status"
expect "a message per connection" "opened" "$(cat "$work/server.err")"
[ "$failures" -eq 0 ] || exit 1
echo PASS
