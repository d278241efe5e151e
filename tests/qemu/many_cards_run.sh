#!/bin/sh
# More cards than the driver has nodes for: boots Debian's 6.1 kernel in QEMU with 33 cards
# (oscyloskop-card-model behind QEMU's proxy device, 29 on the root bus and 4 behind a PCI
# bridge). The driver takes 32, refuses the 33rd with a log line and leaves its ports free; a
# node let go passes to it; unloading frees every region. Skips (exit 77) as run.sh.
# Usage: many_cards_run.sh BIN_DIR WORK_DIR
set -eu
bin_dir=$(cd "$1" && pwd)
work=$2
metapackage=linux-image-amd64
here=$(cd "$(dirname "$0")" && pwd)

. "$here/guest_common.sh"
prepare_guest
require_proxy_device

root="$work/many-root"
new_initramfs "$root"
cp "$work/driver/oscyloskop.ko" "$root/lib/modules/"
pack_initramfs "$root" "$here/many_cards_init.sh" "$work/many-initrd.gz"

# QEMU, then in front of it one model per card, each handing QEMU its socket as the next fd.
cards=33
set -- qemu-system-x86_64 -m 256 -nographic -no-reboot -net none -vga none \
  -kernel "$kernel" -initrd "$work/many-initrd.gz" -append "console=ttyS0 panic=-1 quiet" \
  -object memory-backend-memfd,id=mem,size=256M,share=on -machine pc,memory-backend=mem \
  -device pci-bridge,id=bridge,chassis_nr=1,shpc=off,addr=0x2
card=0
while [ "$card" -lt "$cards" ]; do
  if [ "$card" -lt 29 ]; then
    place="addr=$(printf '0x%x' $((card + 3)))"
  else
    place="bus=bridge,addr=$(printf '0x%x' $((card - 29)))"
  fi
  set -- "$@" -device "x-pci-proxy-dev,id=card$card,$place,fd=$((card + 3))"
  card=$((card + 1))
done
while [ "$card" -gt 0 ]; do
  card=$((card - 1))
  set -- "$bin_dir/oscyloskop-card-model" --spawn --spawn-fd $((card + 3)) -- "$@"
done

log="$work/many-console.log"
started=$(date +%s)
timeout 180 "$@" </dev/null >"$log" 2>&1 || true
echo "guest ran for $(($(date +%s) - started)) s"

read_results "$log"
seen_check() { is cards.seen 33; }
first_check() {
  is first.bound 32 && is first.nodes 32 && is first.claimed 32 && is first.refused 1 &&
    [ -n "$(value first.left)" ]
}
rebind_check() {
  is rebind.rc 0 && is rebind.node "$(value rebind.freed_node)" && is rebind.claimed 32
}
unload_check() { is unload.claimed 0 && is second.bound 32 && is kernel.problems 0; }

check "1. the guest sees 33 cards" seen_check
check "2. the driver takes 32 and refuses the 33rd: 'no free node: all 32 are in use', its ports left free" first_check
check "3. a card let go frees its node, which the 33rd then takes" rebind_check
check "4. unloading frees every region; loaded again it takes 32; no oops or warning" unload_check
[ "$failures" -eq 0 ] || { echo "console:"; tr -d '\r' <"$log" | tail -n 40; exit 1; }
echo "PASS: all many-card checks"
