#!/bin/sh
# oscyloskop-server --announce against an Avahi daemon of the test's own: without a daemon,
# with a daemon off D-Bus (where avahi-publish cannot reach it), and with one on D-Bus, where
# avahi-browse must resolve the service to the server's port and see it withdrawn after
# SIGTERM. The daemons run in namespaces of the test's own (network: a veth pair, as Avahi
# never uses the loopback interface; mount: a tmpfs on /run for /run/avahi-daemon; pids: all
# end with the test), so a daemon the machine runs is neither seen nor touched.
# Root only. Usage: announce.sh SERVER
set -eu
server=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
skip() {
  echo "SKIP: $1"
  exit 77
}

if [ -z "${ANNOUNCE_TEST_INSIDE:-}" ]; then
  [ "$(id -u)" -eq 0 ] || skip "needs root (starts a D-Bus bus and an Avahi daemon)"
  PATH=$PATH:/usr/sbin:/sbin
  for tool in avahi-daemon avahi-publish avahi-browse dbus-daemon setpriv unshare ip ps; do
    command -v "$tool" >/dev/null || skip "$tool is missing"
  done
  unshare --mount --net --pid --fork --mount-proc sh -c \
    'ip link add v0 type veth peer name v1 && mount -t tmpfs tmpfs /run' 2>/dev/null ||
    skip "no private network and mount namespace with a veth pair here"
  ANNOUNCE_TEST_INSIDE=1 PATH=$PATH exec unshare --mount --net --pid --fork --mount-proc \
    --kill-child=TERM "$0" "$@"
fi

# Inside the namespaces, as their first process.
ip link set lo up
ip link add v0 type veth peer name v1
ip link set v0 up
ip link set v1 up
ip addr add 10.77.0.1/24 dev v0
mount -t tmpfs -o mode=755 tmpfs /run
work=$(mktemp -d)
chmod 755 "$work"
server_pid=""
avahi_pid=""
bus_pid=""
stop() {  # stop PID: ends it and waits for it
  [ -n "$1" ] || return 0
  kill -TERM "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
cleanup() {
  stop "$server_pid"
  stop "$avahi_pid"
  stop "$bus_pid"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/bus"
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
host=$(hostname)
name="Oscyloskop on $host"

failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}
ok() {
  echo "ok: $1"
}
wait_for() {  # wait_for TEXT FILE [PID]: TEXT in FILE, while PID runs; bounded
  tries=0
  until grep -qF -- "$1" "$2"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 600 ] || { [ -n "${3:-}" ] && ! kill -0 "$3" 2>/dev/null; }; then
      return 1
    fi
    sleep 0.1
  done
}

# The private system bus, with the system's policy files (Avahi's among them).
cat >"$work/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <auth>EXTERNAL</auth>
  <listen>unix:path=$work/bus</listen>
  <policy context="default">
    <allow user="*"/>
    <deny own="*"/>
    <deny send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus"/>
    <allow send_destination="org.freedesktop.DBus"
           send_interface="org.freedesktop.DBus.Introspectable"/>
  </policy>
  <includedir>/usr/share/dbus-1/system.d</includedir>
  <includedir>/etc/dbus-1/system.d</includedir>
</busconfig>
EOF
dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile --print-address=1 \
  >"$work/bus.address" 2>"$work/bus.err" &
bus_pid=$!
wait_for "unix:path=$work/bus" "$work/bus.address" "$bus_pid" ||
  { cat "$work/bus.err"; echo "FAIL: the D-Bus bus did not start"; exit 1; }

start_avahi() {  # start_avahi ENABLE_DBUS
  cat >"$work/avahi.conf" <<EOF
[server]
use-ipv4=yes
use-ipv6=no
allow-interfaces=v0
enable-dbus=$1
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
EOF
  : >"$work/avahi.err"
  avahi-daemon -f "$work/avahi.conf" --no-chroot --no-drop-root --no-rlimits --no-proc-title \
    2>"$work/avahi.err" &
  avahi_pid=$!
  wait_for "Server startup complete" "$work/avahi.err" "$avahi_pid" ||
    { cat "$work/avahi.err"; echo "FAIL: avahi-daemon did not start"; exit 1; }
}

start_server() {  # as an ordinary user: the server refuses root
  : >"$work/server.err"
  (cd "$work" && HOME=$work XDG_CONFIG_HOME=$work/config exec setpriv --reuid=65534 \
    --regid=65534 --clear-groups "$server" --simulate --announce --port "$port") \
    >"$work/server.out" 2>"$work/server.err" &
  server_pid=$!
  wait_for "listening on" "$work/server.err" "$server_pid" ||
    { cat "$work/server.err"; echo "FAIL: the server did not start"; exit 1; }
}

stop_server() {  # SIGTERM: it must end with 0
  kill -TERM "$server_pid"
  status=0
  wait "$server_pid" || status=$?
  server_pid=""
  if [ "$status" -eq 0 ]; then ok "$1: exit 0 after SIGTERM"; else fail "$1: exit $status after SIGTERM"; fi
}

browse() {  # the resolved _scpi-raw._tcp services, one a line: name;address;port
  avahi-browse -rpt _scpi-raw._tcp 2>/dev/null |
    awk -F';' '$1 == "=" { print $4 ";" $8 ";" $9 }' | sed 's/\\032/ /g'
}

published() {  # published WANTED: polls the browser until the service is (yes) or is not (no) there
  tries=0
  while true; do
    found=no
    browse | grep -qxF "$name;10.77.0.1;$port" && found=yes
    [ "$found" = "$1" ] && return 0
    tries=$((tries + 1))
    [ "$tries" -lt 150 ] || return 1
    sleep 0.2
  done
}

publisher() {  # the server's avahi-publish: its pid, or nothing
  ps -o pid=,comm= --ppid "$server_pid" | awk '$2 == "avahi-publish" { print $1 }'
}

# 1. No daemon: said, and the server goes on.
start_server
wait_for "announced" "$work/server.err" "$server_pid" || true
if grep -qF "not announced: Avahi's daemon does not run (/run/avahi-daemon/socket)" "$work/server.err"; then
  ok "no daemon: not announced"
else
  fail "no daemon: $(cat "$work/server.err")"
fi
stop_server "no daemon"

# 2. A daemon off D-Bus: its socket answers, but avahi-publish cannot register.
start_avahi no
start_server
wait_for "announced" "$work/server.err" "$server_pid" || true
if grep -qF "not announced: avahi-publish: " "$work/server.err" &&
  ! grep -q "^oscyloskop-server: announced" "$work/server.err"; then
  ok "daemon off D-Bus: $(grep -F 'not announced' "$work/server.err")"
else
  fail "daemon off D-Bus: $(cat "$work/server.err")"
fi
stop_server "daemon off D-Bus"
stop "$avahi_pid"
avahi_pid=""

# 3. A daemon on D-Bus: published, resolved to the port, withdrawn after SIGTERM.
start_avahi yes
start_server
wait_for "announced" "$work/server.err" "$server_pid" || true
if grep -qxF "oscyloskop-server: announced as _scpi-raw._tcp on port $port ($name)" "$work/server.err"; then
  ok "daemon on D-Bus: said announced"
else
  fail "daemon on D-Bus: $(cat "$work/server.err")"
fi
if published yes; then
  ok "avahi-browse: $(browse | grep -F "$port")"
else
  fail "avahi-browse does not list '$name' at 10.77.0.1 port $port: $(avahi-browse -rpt _scpi-raw._tcp 2>&1)"
fi
# lxi-tools' own discovery, through the same daemon.
if command -v lxi >/dev/null; then
  # It browses for a fixed time: a loaded machine gets more tries.
  tries=0
  lxi_found=""
  while [ "$tries" -lt 3 ]; do
    tries=$((tries + 1))
    lxi_found=$(lxi discover -m 2>&1 || true)
    case "$lxi_found" in *"$port"*) break ;; esac
  done
  case "$lxi_found" in
    *"$port"*) ok "lxi discover -m: $(echo "$lxi_found" | grep -F "$port" | head -n 1)" ;;
    *) fail "lxi discover -m does not list port $port: $lxi_found" ;;
  esac
else
  echo "skipped: lxi discover -m (lxi-tools is missing)"
fi
child=$(publisher)
[ -n "$child" ] || fail "no avahi-publish runs under the server"
stop_server "daemon on D-Bus"
if [ -n "$child" ] && [ -e /proc/"$child" ]; then
  fail "avahi-publish ($child) is left after the server ended: $(cat /proc/"$child"/stat)"
else
  ok "avahi-publish ended with the server"
fi
if published no; then
  ok "withdrawn after SIGTERM"
else
  fail "still listed after SIGTERM: $(browse)"
fi

# 4. A server killed outright takes its announcement along.
start_server
wait_for "announced" "$work/server.err" "$server_pid" || true
published yes || fail "SIGKILL: not listed before the kill: $(cat "$work/server.err")"
child=$(publisher)
kill -KILL "$server_pid"
wait "$server_pid" 2>/dev/null || true
server_pid=""
tries=0
while [ -n "$child" ] && [ -e /proc/"$child" ] &&
  [ "$(awk '{ print $3 }' /proc/"$child"/stat 2>/dev/null)" != Z ] && [ "$tries" -lt 300 ]; do
  tries=$((tries + 1))
  sleep 0.1
done
if [ -z "$child" ]; then
  fail "SIGKILL: no avahi-publish ran under the server"
elif [ -e /proc/"$child" ] && [ "$(awk '{ print $3 }' /proc/"$child"/stat 2>/dev/null)" != Z ]; then
  fail "SIGKILL: avahi-publish ($child) goes on without the server"
  kill -TERM "$child"
else
  ok "SIGKILL: avahi-publish ended with the server"
fi
if published no; then ok "SIGKILL: withdrawn"; else fail "SIGKILL: still listed: $(browse)"; fi

# 5. The daemon ends under a running server: said, and the server goes on.
start_server
wait_for "announced as" "$work/server.err" "$server_pid" || true
stop "$avahi_pid"
avahi_pid=""
if wait_for "announcement withdrawn: avahi-publish: " "$work/server.err" "$server_pid"; then
  ok "daemon gone: $(grep -F 'announcement withdrawn' "$work/server.err")"
else
  fail "daemon gone: not said: $(cat "$work/server.err")"
fi
stop_server "daemon gone"

[ "$failures" -eq 0 ] || {
  echo "--- server stderr"; cat "$work/server.err"
  echo "--- avahi-daemon"; cat "$work/avahi.err"
  exit 1
}
echo PASS
