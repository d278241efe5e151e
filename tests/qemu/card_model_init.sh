#!/bin/busybox sh
# /init of the guest whose PCI function 00:07.0 is the program's simulated card, served by
# oscyloskop-card-model through QEMU's proxy device, playing /replay.txt. Prints
# "check.key=value" lines between RESULTS BEGIN and RESULTS END.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mkdir -p /work /etc
cd /work
printf 'root:x:0:0:root:/root:/bin/sh\n' >/etc/passwd
printf 'root:x:0:\noscyloskop:x:990:\n' >/etc/group

model=/sys/bus/pci/devices/0000:00:07.0
base=$(printf '%d' "$(head -n1 "$model/resource" | cut -d' ' -f1)")
report() { sed "s/^/$1./"; }
free=$(cat /konfig.free)
level=$(cat /konfig.level)
never=$(cat /konfig.never)
external=$(cat /konfig.external)
full=$(cat /konfig.full)
# capture NAME KONFIG COUNT [--without RIGHT]...: records through whatever route is open.
capture() {
  name=$1 konfig=$2 count=$3
  shift 3
  guest_check capture "$konfig" 1023 "$count" "$@" 2>&1 | report "$name"
}
# interrupted NAME OUTPUT COMMAND...: COMMAND (its output to OUTPUT) given SIGINT after 2 s; its
# exit status and the seconds it took to end after the signal.
interrupted() {
  name=$1 output=$2
  shift 2
  "$@" </dev/null >"$output" 2>&1 &
  pid=$!
  sleep 2
  started=$(date +%s)
  kill -INT "$pid"
  wait "$pid"
  echo "$name.rc=$?"
  echo "$name.seconds=$(($(date +%s) - started))"
}
# never NAME [--without RIGHT]...: a wait for a trigger that never comes, ended by SIGINT.
never() {
  name=$1
  shift
  interrupted "$name" /work/never guest_check capture "$never" 1023 1 "$@"
  report "$name" </work/never
}

echo "RESULTS BEGIN"
echo "model.base=$base"
echo "model.id=$(cat "$model/vendor"):$(cat "$model/device")"
kartolok --probe 2>&1 | grep '^0000:00:07.0' | sed 's/^/probe.line=/'
oscyloskop-setup 1234:05c1 --root /work/setup >/dev/null 2>&1
echo "setup.rc=$?"
grep -o 'KERNEL=="0000[^"]*"' /work/setup/etc/udev/rules.d/60-oscyloskop.rules | sed 's/^/setup.match=/'
echo "setup.ids=$(sed '/^#/d' /work/setup/etc/oscyloskop/kartolok.ids)"

printf '$%04X\r\n' "$base" >bar.txt
echo "1234:05c1" >/bin/kartolok.ids

# The resource file.
capture sysfs_free "$free" 2 --without rawio
capture sysfs_level "$level" 1 --without rawio
capture sysfs_external "$external" 1 --without rawio
never sysfs_never --without rawio
# The capture tool itself, with each setting of /tool.settings, its files compared with the
# host's. tool NAME [COMMAND...]: the capture tool, run by COMMAND when given.
tool() {
  name=$1
  shift
  while read -r setting options; do
    rm -rf /work/cap && mkdir -p /work/cap
    # shellcheck disable=SC2086 # the options are words
    "$@" oscyloskop-capture --rate 50MHz --length 512B --format csv --output /work/cap $options \
      </dev/null >/work/tool 2>&1
    echo "$name.$setting.rc=$?"
    echo "$name.$setting.files=$(ls /work/cap | wc -l)"
    # The sample lines: a header names when its record was taken.
    echo "$name.$setting.sum=$(for f in /work/cap/rekord-*.csv; do sed 1d "$f"; done | md5sum | cut -d' ' -f1)"
    sed "s/^/$name.$setting.line=/" /work/tool
  done </tool.settings
}
# tool_never NAME [COMMAND...]: the capture tool waiting for a level it never reaches, ended by
# SIGINT; nothing is kept.
tool_never() {
  name=$1
  shift
  rm -rf /work/cap && mkdir -p /work/cap
  interrupted "$name" /work/tool "$@" oscyloskop-capture --rate 50MHz --trigger level --level 255 \
    --format csv --output /work/cap
  echo "$name.files=$(ls /work/cap | wc -l)"
}
tool tool_sysfs
tool_never tool_never_sysfs
# rate NAME [COMMAND...]: how many records the capture tool takes and keeps in 2 s.
rate() {
  name=$1
  shift
  rm -rf /work/rate && mkdir -p /work/rate
  "$@" oscyloskop-capture --rate 50MHz --duration 2 --format csv --output /work/rate 2>&1 |
    sed -n "s/^oscyloskop-capture: \(.* records in .* s\),.*/$name.line=\1/p"
}
rate rate_sysfs
# The window, its operator played by the driver library: START, a record, "Zapisz wyniki".
rm -f /work/wyniki.txt
HOME=/work QT_QPA_PLATFORM=offscreen QT_QPA_PLATFORM_PLUGIN_PATH=/qt/platforms LD_PRELOAD=/bin/libwindow_driver.so \
  timeout 180 oscyloskop >/work/window 2>/work/window.err
echo "window.rc=$?"
report window </work/window
sed 's/^/window.err=/' /work/window.err
echo "window.lines=$(wc -l </work/wyniki.txt)"
samples() { tail -n +10 /work/wyniki.txt | tr -d '\r'; }
echo "window.numbered=$(samples | awk '$1 != NR - 1 {n++} END {print n ? "no" : "yes"}')"
echo "window.sum=$(samples | awk '{print $2, $3}' | md5sum | cut -d' ' -f1)"
# ioperm (the resource file closed to this process).
chmod 000 "$model/resource0"
capture ioperm_free "$free" 2 --without file-override
capture ioperm_level "$level" 1 --without file-override
capture ioperm_external "$external" 1 --without file-override
never ioperm_never --without file-override
tool tool_ioperm guest_check without file-override --
tool_never tool_never_ioperm guest_check without file-override --
rate rate_ioperm guest_check without file-override --
chmod 600 "$model/resource0"
# The card's driver, binding the model by its identity; then under lockdown.
insmod /lib/modules/oscyloskop.ko ids=1234:05c1
echo "node.driver=$(basename "$(readlink "$model/driver")")"
echo "node.name=$(ls "$model/oscyloskop")"
mdev -s
capture node_free "$free" 2
capture node_level "$level" 1
capture node_external "$external" 1
tool tool_node
tool_never tool_never_node
rate rate_node
# Once: a full record of 32768 samples, read through the node in one call.
guest_check capture "$full" 32767 1 2>&1 | report node_full
never node_never
mount -t securityfs securityfs /sys/kernel/security
echo integrity >/sys/kernel/security/lockdown
capture locked_free "$free" 2
capture locked_external "$external" 1
tool tool_locked
tool_never tool_never_locked
never locked_never
# Faults of a real card, through the node (a byte at the card's last port slows the model).
fault() { printf "\\$1" | dd of=/dev/oscyloskop0 bs=1 seek=15 count=1 conv=notrunc 2>/dev/null; }
# a) The card answers 20 ms late: the operator's stop still ends a wait within a second.
fault 121
never slow_never
fault 120
# b) The model killed during a wait (the host kills it when asked on the console): reads give
# all ones, the wait goes on; SIGINT ends it.
guest_check capture "$never" 1023 1 >/work/gone 2>&1 &
pid=$!
sleep 1
echo "KILL THE MODEL"
sleep 2
echo "gone.status=$(dd if=/dev/oscyloskop0 bs=1 count=1 2>/dev/null | od -An -tx1 | tr -d ' ')"
started=$(date +%s)
kill -INT "$pid"
wait "$pid"
echo "gone.rc=$?"
echo "gone.seconds=$(($(date +%s) - started))"
report gone </work/gone
# c) The card removed from the guest during a capture through the node.
guest_check capture "$never" 1023 1 >/work/removed 2>&1 &
pid=$!
sleep 1
echo 1 >"$model/remove"
wait "$pid"
echo "removed.rc=$?"
report removed </work/removed
echo "kernel.problems=$(dmesg | grep -c -E 'Oops|BUG:|WARNING:|Call Trace')"
echo "RESULTS END"
poweroff -f
