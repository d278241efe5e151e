#!/bin/sh
# The card's own protocol on a real kernel: boots Debian's 6.1 kernel in QEMU with the
# program's simulated card as a PCI function (oscyloskop-card-model behind QEMU's proxy device,
# playing a fixed record), and checks in the guest: the finder and the set-up recognise it,
# the driver binds it by its identity, records taken through the resource file, ioperm, the
# driver's node and the node under lockdown equal those of the in-process simulated card, and
# SIGINT ends a wait for a trigger that never comes on every route; the window itself, under
# Qt's offscreen platform, records and saves the same samples. Skips (exit 77) as run.sh.
# Usage: card_model_run.sh BIN_DIR WORK_DIR WINDOW_DRIVER
#   WINDOW_DRIVER: the library that plays the operator in the window (window_driver.cpp)
set -eu
bin_dir=$(cd "$1" && pwd)
work=$2
window_driver=$3
metapackage=linux-image-amd64
here=$(cd "$(dirname "$0")" && pwd)

. "$here/guest_common.sh"
prepare_guest
require_proxy_device

replay=$work/model-replay.txt
write_replay "$replay"
# 50 MHz, 512 after the trigger (1024 read): free run; level trigger rising on INP1 at position
# 140 (1.2 % above zero); and at 255, which the record never reaches.
free=0x007F8004
level=0x008C8404
never=0x00FF8404
external=0x007F8104  # the external trigger input, rising
full=0x007F800C      # free run, 32kB: 32768 samples read
expected_free=$("$bin_dir/guest_check" capture-here "$replay" "$free" 1023 2)
expected_level=$("$bin_dir/guest_check" capture-here "$replay" "$level" 1023 1)
expected_full=$("$bin_dir/guest_check" capture-here "$replay" "$full" 32767 1)
expected_external=$("$bin_dir/guest_check" capture-here "$replay" "$external" 1023 1)

root="$work/model-root"
new_initramfs "$root" "$bin_dir/kartolok" "$bin_dir/oscyloskop-setup" "$bin_dir/guest_check" \
  "$bin_dir/oscyloskop-capture" "$bin_dir/oscyloskop" "$window_driver"
# Qt's offscreen platform, for the window (the guest names its folder).
qt_core=$(ldd "$bin_dir/oscyloskop" | grep -o '/[^ ]*libQt6Core[^ ]*')
add_to_initramfs "$root" "$(dirname "$qt_core")/qt6/plugins/platforms/libqoffscreen.so" /qt/platforms
# The settings the real oscyloskop-capture runs with in the guest (50 MHz, 512B, CSV), and what
# it keeps with each on the host's simulated card playing the same record.
tool_settings='free --count 2
level --trigger level --level 140 --count 1
external --trigger external --count 1'
printf '%s\n' "$tool_settings" >"$root/tool.settings"
kept() {
  rm -rf "$work/model-host" && mkdir -p "$work/model-host"
  # shellcheck disable=SC2086 # the options are words
  "$bin_dir/oscyloskop-capture" --replay "$replay" --rate 50MHz --length 512B --format csv \
    --output "$work/model-host" $1 >/dev/null 2>&1
  # The sample lines: each header names when its record was taken, which differs between runs.
  for file in "$work"/model-host/rekord-*.csv; do sed 1d "$file"; done | md5sum | cut -d' ' -f1
}
expected_tool=$(printf '%s\n' "$tool_settings" | while read -r setting options; do
  echo "$setting=$(kept "$options")"
done)
# What the window's "Zapisz wyniki" must hold after one START with its settings as they start:
# the start-up reads 512 samples (last index 511), the last 512 of the 1024 the capture tool
# keeps for 512B.
rm -f "$work"/model-host/*
"$bin_dir/oscyloskop-capture" --replay "$replay" --count 1 --format txt --output "$work/model-host" \
  >/dev/null 2>&1
expected_window=$(tail -n +10 "$work/model-host/rekord-000001.txt" | tr -d '\r' |
  awk 'NR > 512 {print $2, $3}' | md5sum | cut -d' ' -f1)
cp "$work/driver/oscyloskop.ko" "$root/lib/modules/"
echo "$free" >"$root/konfig.free"
echo "$level" >"$root/konfig.level"
echo "$never" >"$root/konfig.never"
echo "$external" >"$root/konfig.external"
echo "$full" >"$root/konfig.full"
pack_initramfs "$root" "$here/card_model_init.sh" "$work/model-initrd.gz"

log="$work/model-console.log"
# QEMU's own complaints (a broken pipe once the model is killed) go apart from the guest's
# console, where they would land inside its result lines.
qemu_log="$work/model-qemu.log"
pid_file=$work/model.pid
rm -f "$log" "$pid_file"
# Kills the model, as a crash would end the card's answers, when the guest asks on its console.
(
  for _ in $(seq 2400); do
    if grep -q 'KILL THE MODEL' "$log" 2>/dev/null; then
      kill -KILL "$(cat "$pid_file")"
      exit 0
    fi
    sleep 0.1
  done
) &
watcher=$!
started=$(date +%s)
timeout 240 "$bin_dir/oscyloskop-card-model" --spawn --pid-file "$pid_file" --replay "$replay" -- \
  qemu-system-x86_64 -m 384 -nographic -no-reboot -net none -vga none \
  -kernel "$kernel" -initrd "$work/model-initrd.gz" -append "console=ttyS0 panic=-1 quiet" \
  -object memory-backend-memfd,id=mem,size=384M,share=on -machine pc,memory-backend=mem \
  -device x-pci-proxy-dev,id=card,addr=0x7,fd=3 \
  </dev/null >"$log" 2>"$qemu_log" || true
kill "$watcher" 2>/dev/null || true
echo "guest ran for $(($(date +%s) - started)) s"

read_results "$log"
expect() { printf '%s\n' "$2" | sed -n "s/^$1=//p"; }

base=$(value model.base)
found="  Karta zainstalowana pod adresem  -  \$$(printf '%04X' "$base")"
discovery_check() {
  is model.id "0x1234:0x05c1" && value probe.line | grep -q 'class ff0000, .*status byte 0x90: the card$' &&
    is setup.rc 0 && is setup.match 'KERNEL=="0000:00:07.0"' && is setup.ids 1234:05c1 &&
    is node.driver oscyloskop && is node.name oscyloskop0
}
# route_check NAME ROUTE: the start-up found the card there and its records are the host's.
route_check() {
  is "$1_free.route" "$2" && is "$1_free.caption" "$found" &&
    is "$1_free.record1" "$(expect record1 "$expected_free")" &&
    is "$1_free.record2" "$(expect record2 "$expected_free")" &&
    { [ "$1" = locked ] || is "$1_level.record1" "$(expect record1 "$expected_level")"; } &&
    is "$1_external.record1" "$(expect record1 "$expected_external")"
}
tool_never_check() { is "$1.rc" 0 && is "$1.files" 0 && [ "$(value "$1.seconds")" -le 1 ]; }
never_check() { is "$1_never.rc" 0 && is "$1_never.stopped" 1 && [ "$(value "$1_never.seconds")" -le 1 ]; }

check "1. kartolok --probe marks the model the card; the set-up records 1234:05c1 for 00:07.0; the driver binds it by identity" discovery_check
check "2. through the resource file: free-run, level- and externally triggered records equal the in-process card's" route_check sysfs sysfs
check "3. through ioperm: the same records" route_check ioperm ioperm
check "4. through the driver's node: the same records" route_check node node
check "5. through the node under lockdown: the same records" route_check locked node
check "5a. a full record of 32768 samples through the node equals the in-process card's" \
  is node_full.record1 "$(expect record1 "$expected_full")"
# tool_check ROUTE: with each setting, the files the tool keeps in the guest are the host's.
tool_check() {
  printf '%s\n' "$tool_settings" | {
    ok=0
    while read -r setting options; do
      files=1
      [ "$setting" = free ] && files=2
      is "$1.$setting.rc" 0 && is "$1.$setting.files" "$files" &&
        is "$1.$setting.sum" "$(expect "$setting" "$expected_tool")" || ok=1
    done
    return $ok
  }
}
for route in sysfs ioperm node locked; do
  check "5b. oscyloskop-capture itself ($route): free run, level and external trigger: the files it keeps are the host's" tool_check "tool_$route"
done
window_check() {
  is window.rc 0 && is window.caption "$found" && is window.saved wyniki.txt &&
    [ -z "$(value window.box)" ] && is window.lines 521 && is window.numbered yes &&
    is window.sum "$expected_window"
}
check "5c. the window (offscreen): start-up caption, START, a record, Zapisz wyniki: the samples the capture tool keeps" window_check
for route in sysfs ioperm node locked; do
  check "6. $route: SIGINT ends a wait for a trigger that never comes within a second" never_check "$route"
  check "6a. $route: SIGINT ends oscyloskop-capture's wait within a second, exit 0, nothing kept" \
    tool_never_check "tool_never_$route"
done
gone_check() { is gone.status ff && is gone.rc 0 && is gone.stopped 1 && [ "$(value gone.seconds)" -le 1 ]; }
check "7. the card answering 20 ms late: SIGINT still ends a wait within a second" never_check slow
check "8. the model killed (SIGKILL) during a wait: the status reads all ones, the wait goes on, SIGINT ends it" gone_check
check "9. the card removed during a capture through the node: I/O error 19, no hang" \
  is removed.error "I/O error 19"
check "10. no oops or warning in the guest's kernel log" is kernel.problems 0
echo "11. one 1024-sample record (1025 memory-port reads + status polls) under emulation:" \
  "resource file $(value sysfs_free.record2_ms) ms, ioperm $(value ioperm_free.record2_ms) ms," \
  "node $(value node_free.record2_ms) ms (one call for the memory); 32768 samples through the" \
  "node $(value node_full.record1_ms) ms"
echo "12. oscyloskop-capture's record rate for 2 s (50 MHz, 1024 samples, CSV):" \
  "resource file $(value rate_sysfs.line), ioperm $(value rate_ioperm.line)," \
  "node $(value rate_node.line)"

[ "$failures" -eq 0 ] || {
  echo "console:"
  tr -d '\r' <"$log" | tail -n 60
  echo "qemu:"
  sort "$qemu_log" | uniq -c | tail -n 20
  exit 1
}
echo "PASS: all card model checks"
