#!/bin/sh
# The hardware path on a real kernel: boots one of Debian's kernels in QEMU with the card (the
# program's simulated card as a PCI function: oscyloskop-card-model behind QEMU's proxy device)
# at 00:04.0, an emulated rtl8139 network card whose first I/O byte (0x52) is not the card's
# at 00:05.0, and a second card (a second model, another ID) at 00:06.0, and judges what the
# guest reports. Skips (exit 77) when QEMU, its proxy device, busybox or the kernel package
# cannot be had.
# Usage: run.sh BIN_DIR WORK_DIR [KERNEL_METAPACKAGE]
#   BIN_DIR: kartolok, oscyloskop-setup, guest_check and oscyloskop-card-model
#   KERNEL_METAPACKAGE: linux-image-amd64 (the default, 6.1) or linux-image-6.12-amd64
set -eu
bin_dir=$(cd "$1" && pwd)
work=$2
metapackage=${3:-linux-image-amd64}
here=$(cd "$(dirname "$0")" && pwd)

. "$here/guest_common.sh"
prepare_guest
require_proxy_device
# The initramfs: busybox, the binaries under test with their shared libraries, and /init.
root="$work/root"
new_initramfs "$root" "$bin_dir/kartolok" "$bin_dir/oscyloskop-setup" "$bin_dir/guest_check"
# The realtek driver, to bind to the device that is not the card, and pci-stub, a driver of
# another that takes the card's function. (Newer kernel packages compress their modules;
# busybox's insmod takes them plain.)
drivers=$(ls -d "$kernel_dir"/lib/modules/*/kernel/drivers)
mkdir -p "$root/lib/modules"
for module in "$drivers"/net/mii.ko* "$drivers"/net/ethernet/realtek/8139cp.ko* \
  "$drivers"/pci/pci-stub.ko*; do
  case $module in
    *.xz) xz -dc "$module" >"$root/lib/modules/$(basename "$module" .xz)" ;;
    *.zst) zstd -qdc "$module" >"$root/lib/modules/$(basename "$module" .zst)" ;;
    *) cp "$module" "$root/lib/modules/" ;;
  esac
done
cp "$work/driver/oscyloskop.ko" "$root/lib/modules/"
pack_initramfs "$root" "$here/guest_init.sh" "$work/initrd.gz"

# The card plays a fixed record, so that each record it takes holds the same samples. The guest
# boots its kernel directly: no display, and no boot ROM on the rtl8139 (iPXE's start-up and
# prompt only cost time before the kernel).
write_replay "$work/replay.txt"
log="$work/console.log"
started=$(date +%s)
timeout 240 "$bin_dir/oscyloskop-card-model" --spawn --spawn-fd 3 --replay "$work/replay.txt" -- \
  "$bin_dir/oscyloskop-card-model" --id 1234:05c2 --spawn --spawn-fd 4 -- \
  qemu-system-x86_64 -m 256 -nographic -no-reboot -net none -vga none \
  -kernel "$kernel" -initrd "$work/initrd.gz" \
  -append "console=ttyS0 panic=-1 quiet" \
  -object memory-backend-memfd,id=mem,size=256M,share=on -machine pc,memory-backend=mem \
  -device x-pci-proxy-dev,id=card,addr=0x4,fd=3 \
  -device rtl8139,mac=52:54:00:12:34:57,addr=0x5,romfile= \
  -device x-pci-proxy-dev,id=second,addr=0x6,fd=4 \
  </dev/null >"$log" 2>&1 || true
echo "guest ran for $(($(date +%s) - started)) s"

read_results "$log"

card_base=$(value setup.card_base)
found_caption="  Karta zainstalowana pod adresem  -  \$$(printf '%04X' "$card_base")"
no_card="  Brak karty w systemie"

finder_check() {
  is finder.rc 0 && is finder.bar "\$$(printf '%04X' "$card_base")" &&
    is absent.rc 1 && is absent.bar removed
}
startup_check() {
  is sysfs.caption "$found_caption" && is sysfs.konfig 0x007F8074 &&
    is sysfs.readback8 0x90 && is sysfs.lastword 0x007F8074 && is nocard.caption "$no_card"
}
sysfs_route_check() { is sysfs.route sysfs && is sysfs.caption "$found_caption"; }
ioperm_route_check() {
  is ioperm.route ioperm && is ioperm.caption "$found_caption" && is ioperm.readback8 0x90 &&
    is ioperm.lastword 0x007F8074
}
refused_check() {
  is refused.route refused && is refused.error "Privileged instruction" &&
    is refused.caption form1 && is refused.konfig 0x00000000 && is refused_after.value 0x12005490
}
empty_bus_check() {
  is emptybus.route emptybus && is emptybus.caption "$no_card" &&
    is pic_after.value "$(value pic_before.value)" && [ -n "$(value pic_before.value)" ]
}

barend_check() {
  is barend_sysfs.rc 0 && is barend_sysfs.route sysfs && is barend_ioperm.rc 0 &&
    is barend_ioperm.route ioperm && [ -z "$(value barend_sysfs.error)$(value barend_ioperm.error)" ] &&
    is barend_after.value 0x12005490
}
other_id_check() {
  is otherid.route emptybus && is otherid.caption "$no_card" && is otherid_after.value 0x12005490
}
driver_check() {
  is driver.other 8139cp && is driver.card "" && is bound.route emptybus &&
    is bound.caption "$no_card" && is bound_after.value 0x52
}
lines() { printf '%s\n' "$results" | sed -n "s/^$1=//p"; }
has_line() {
  lines "$1" | grep -qxF "$2" || { echo "  no $1 '$2'; got:"; lines "$1" | sed 's/^/    /'; return 1; }
}
list_check() {
  has_line list.line "0000:00:04.0 1234:05c1 class ff0000, no driver, I/O BAR0 $(printf '%04x' "$card_base") (16 ports): candidate" &&
    has_line list.line "0000:00:05.0 10ec:8139 class 020000, no driver, I/O BAR0 $(printf '%04x' "$(value setup.other_base)") (256 ports): candidate"
}
probe_check() {
  lines probe.line | grep -q '^0000:00:04.0 .*; status byte 0x90: the card$' &&
    lines probe.line | grep -q '^0000:00:05.0 .*; status byte 0x52: not the card$' &&
    lines probe.line | grep -q '^0000:00:06.0 1234:05c2 .*; status byte 0x90: the card$' &&
    [ "$(lines probe.line | grep -c ': the card$')" -eq 2 ] &&
    is probe_card_after.value 0x00000000 && is probe_other_after.value 0x52
}
group_check() {
  is setup.rc 0 && is rule.mode "-rw-rw---- oscyloskop" && is operator.route sysfs &&
    is operator.caption "$found_caption" && is operator.lastword 0x007F8074 &&
    is visitor.route refused && is visitor.error "Privileged instruction" && is visitor.caption form1
}
node_check() {
  is node.driver oscyloskop && is node.mode "crw-rw---- oscyloskop" &&
    lines node.list | grep -q 'driver oscyloskop (this program.s own, node /dev/oscyloskop0), I/O BAR0 .*: candidate$' &&
    is nodecheck.records taken && is nodecheck.burst_bytes 260 && is nodecheck.burst equal &&
    [ "$(value nodecheck.distinct)" -gt 32 ] && is nodecheck.einval all
}
lockdown_check() {
  value lockdown.state | grep -q '\[integrity\]' &&
    is locked_node.route node && is locked_node.caption "$found_caption" &&
    is locked_node.readback8 0x90 && is locked_node.lastword 0x007F8074 &&
    is locked_file.route sysfs && is locked_file.error "Privileged instruction" &&
    is locked_ioperm.route refused && is locked_ioperm.error "Privileged instruction"
}
node_users_check() {
  is locked_operator.route node && is locked_operator.caption "$found_caption" &&
    is locked_visitor.route refused && is locked_visitor.error "Privileged instruction" &&
    is locked_visitor.caption form1
}
removal_check() {
  [ "$(value unload_busy.rc)" != 0 ] && is hold.route node && is hold.error "I/O error 19" &&
    is unload.rc 0 && is kernel.problems 0
}
child_check() { is child.route ioperm && is child.child denied && is child.plain_child read; }
rule_check() {
  [ "$(lines rule.match)" = 'KERNEL=="0000:00:04.0"' ] || { echo "  rule matches: $(lines rule.match)"; return 1; }
  is rule_bound.driver pci-stub && is rule_bound.mode "-rw------- root" &&
    is rule_unbound.mode "-rw-rw---- oscyloskop"
}
which_check() { is which.rc 1 && is which.files 0 && is which.said 1; }
binding_check() {
  is node.driver oscyloskop && is node.other "" && is node.second oscyloskop &&
    is node.card_node oscyloskop0 && is node.second_node oscyloskop1 && is node.claimed 2 &&
    is node.refusal "not the card: status byte 0x52 has identity 5, not 9"
}
reads_check() {
  is limits.zero 0 && is limits.huge 262144 && is limits.seek "8,EINVAL,14" &&
    is limits.partial 1000 &&
    value limits.signal | grep -Eq 'short [1-9]|EINTR [1-9]' && value limits.signal | grep -q 'other 0$' &&
    is freeze.rc 0 && is freeze.failed 0 && [ "$(value freeze.reads)" -gt 0 ]
}
ids_check() {
  for bad in zz 10ec 10ec:8139zz 10ec:8139:0 1000010ec:8139 0x10ec:8139 "10ec:8139,"; do
    has_line badids.line "$bad rc=refused logged=yes" || return 1
  done
  is dupids.added 1 && is dupids.ignored 1
}
newid_check() {
  is newid.rc 0 && is newid.second oscyloskop &&
    has_line newid.line "The driver oscyloskop has taken the card at 0000:00:06.0: /dev/oscyloskop1"
}
noids_check() {
  is noids.route refused && is noids.error "Privileged instruction" && is noids_after.value 0x52
}

check "1. kartolok finds 1234:05c1, writes its base; an absent ID removes a stale bar.txt" finder_check
check "2. start-up finds the card, which gets the control word and answers idle; 0x52 is no card" startup_check
check "3a. the sysfs resource file alone (no CAP_SYS_RAWIO)" sysfs_route_check
check "3b. ioperm alone (resource file closed)" ioperm_route_check
check "3c. both refused: Privileged instruction, nothing written" refused_check
check "4. 0x300 in no I/O BAR: empty bus, no card, PIC mask unchanged" empty_bus_check
check "5. base at the BAR's last port: no crash, wider accesses an empty bus, nothing written" barend_check
check "6. IDs configured, the function's not among them: empty bus, nothing written" other_id_check
check "7. a driver bound to the function (8139cp on the rtl8139): empty bus, nothing written" driver_check
check "8. a child started as Help starts its viewer cannot read the port; a bare fork can" child_check
check "9. kartolok --list shows every function with an I/O BAR, the card and the rtl8139 among them" list_check
check "10. kartolok --probe marks both cards the card and not the 0x52 device, writes nothing" probe_check
check "11. the set-up's udev rule: an operator in the group starts up through the resource file; a visitor gets Privileged instruction" group_check
check "12. the card's driver: node with the rule's group and mode, shown as this program's own; one call reads N words of a record as N single reads; wrong sizes and offsets EINVAL" node_check
check "13. lockdown (integrity): the start-up through the node; the resource file's write and ioperm refused" lockdown_check
check "14. under lockdown an operator in the group uses the node, a visitor gets Privileged instruction" node_users_check
check "15. the card removed under a running reader: the reader gets I/O error 19; rmmod refused while held, clean after; no oops or warning" removal_check
check "16. no card IDs configured: ioperm not taken for a driverless device in bar.txt; Privileged instruction, nothing written" noids_check
check "17. the set-up's rule names the card's slot only and closes its resource file while another driver (pci-stub) holds it" rule_check
check "17a. the set-up without an ID, two cards of different IDs in the PC: it asks which and writes nothing" which_check
check "18. ids= taken exactly: each malformed list refused and named in the log; a repeated ID ignored" ids_check
check "19. the set-up while a program holds the driver's node: the running driver takes the new ID and the card" newid_check
check "20. the driver takes only functions whose status byte is the card's, nodes in PCI address order" binding_check
check "21. one read: 0 bytes is 0, 2 GiB is cut to 256 KiB, seeks end at 16, a fault keeps the words copied, a handled signal and the freezer end it" reads_check
resource_ns=$(value bench.resource_ns)
node_ns=$(value bench.node_ns)
burst_ns=$(value bench.burst_ns)
echo "22. readout of 32768 words (each access one socket round trip to the model): resource file $resource_ns ns/word, node word by word" \
  "$node_ns ns/word, node in one call $burst_ns ns/word" \
  "($(awk "BEGIN{printf \"%.1f\", $resource_ns / $burst_ns}")x and $(awk "BEGIN{printf \"%.1f\", $node_ns / $burst_ns}")x faster)"
printf '%s\n' "$results" | sed -n 's/^kernel.line=/  kernel: /p'
echo "23. one port read costs $(value sysfs.read_ns) ns through the resource file," \
  "$(value ioperm.read_ns) ns through ioperm (the model's round trip included)"

[ "$failures" -eq 0 ] || { echo "console:"; tr -d '\r' <"$log" | tail -n 60; exit 1; }
echo "PASS: all guest checks"
