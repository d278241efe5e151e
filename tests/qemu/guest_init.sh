#!/bin/busybox sh
# /init of the QEMU guest: runs the hardware-path checks and prints their raw results as
# "check.key=value" lines on the serial console, between RESULTS BEGIN and RESULTS END.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mkdir -p /work
cd /work

card=/sys/bus/pci/devices/0000:00:04.0    # the card (its model, 1234:05c1, playing a record)
other=/sys/bus/pci/devices/0000:00:05.0   # an rtl8139, MAC 52:...: a device that is not the card
second=/sys/bus/pci/devices/0000:00:06.0  # a second card (its model as 1234:05c2)
base_of() { printf '%d' "$(head -n1 "$1/resource" | cut -d' ' -f1)"; }
bar_line() { printf '$%04X\r\n' "$1"; }
card_base=$(base_of "$card")
other_base=$(base_of "$other")
report() { sed "s/^/$1./"; }
# guest_check startup with the given options; its lines and exit status under the name.
startup() {
  name=$1
  shift
  guest_check startup "$@" >/work/out 2>&1
  echo "$name.rc=$?"
  report "$name" </work/out
}
# A control word the start-up never writes: after a refused start-up the card still holds it.
marker=0x12005490
mark_card() { guest_check poke32 "$card_base" "$marker"; }
last_word() { guest_check peek32 $((card_base + 4)) | report "$1"; }

# An operator in the card's group and a visitor outside it.
mkdir -p /etc
printf 'root:x:0:0:root:/root:/bin/sh\noperator:x:1000:1000::/work:/bin/sh\nvisitor:x:1001:1001::/work:/bin/sh\n' >/etc/passwd
printf 'root:x:0:\noscyloskop:x:990:operator\noperator:x:1000:\nvisitor:x:1001:\n' >/etc/group

echo "RESULTS BEGIN"
echo "setup.card_base=$(printf '0x%04X' "$card_base")"
echo "setup.other_base=$(printf '0x%04X' "$other_base")"
echo "setup.card_flags=$(head -n1 "$card/resource" | cut -d' ' -f3)"

# 9, 10. Discovery: every function with an I/O BAR, then each candidate's status byte, read only.
kartolok --list 2>&1 | sed 's/^/list.line=/'
kartolok --probe 2>&1 | sed 's/^/probe.line=/'
last_word probe_card_after
guest_check peek "$other_base" | report probe_other_after

# 11. The set-up command's udev rule, its own command applied to the card's function (the guest
# has no udev); then an operator in the group, and a visitor outside it, start up.
# Without an ID, two cards of different IDs: the set-up asks which, and records nothing.
oscyloskop-setup --root /work/which >/work/out 2>&1
echo "which.rc=$?"
echo "which.files=$(find /work/which -type f 2>/dev/null | wc -l)"
echo "which.said=$(grep -c 'several cards found' /work/out)"
oscyloskop-setup 1234:05c1 --root /work/setup >/work/out 2>&1
echo "setup.rc=$?"
report setup </work/out
rule=/work/setup/etc/udev/rules.d/60-oscyloskop.rules
grep -o 'KERNEL=="0000[^"]*"' "$rule" | sed 's/^/rule.match=/'
# The rule's command as udev runs it for a function ($$ is udev's own escape for $).
rule_command() {
  devpath=$(readlink -f "$1" | sed 's|^/sys||')
  sed -n 's/.*RUN+="\(.*\)"$/\1/p' "$rule" | sed -e "s|%p|$devpath|g" -e 's/\$\$/$/g'
}
apply_rule() { eval "$(rule_command "$1")"; }
mode_of() { echo "$(ls -l "$1" | cut -d' ' -f1) $(stat -c '%G' "$1")"; }
echo "rule.command=$(rule_command "$card")"
apply_rule "$card"
echo "rule.mode=$(ls -l "$card/resource0" | cut -d' ' -f1) $(stat -c '%G' "$card/resource0")"
bar_line "$card_base" >bar.txt
guest_check as 1000 1000 990 startup >/work/out 2>&1
report operator </work/out
guest_check as 1001 1001 0 startup >/work/out 2>&1
report visitor </work/out

# 1. The finder: the card's ID present, then an ID that is not.
kartolok --id 1234:05c1 >/dev/null 2>&1; echo "finder.rc=$?"
echo "finder.bar=$(tr -d '\r' <bar.txt 2>/dev/null)"
echo stale >bar.txt
kartolok --id 1234:5678 >/dev/null 2>&1; echo "absent.rc=$?"
if [ -e bar.txt ]; then echo "absent.bar=present"; else echo "absent.bar=removed"; fi

# 3c. Both routes refused: no CAP_SYS_RAWIO and no access to the resource file.
chmod 000 "$card/resource0"
bar_line "$card_base" >bar.txt
mark_card
guest_check startup --without rawio --without file-override 2>&1 | report refused
last_word refused_after

# 4. An address in no PCI I/O BAR: the empty bus; the PIC's mask register stays as it was.
chmod 600 "$card/resource0"
guest_check peek 0x21 | report pic_before
bar_line 768 >bar.txt
guest_check startup 2>&1 | report emptybus
guest_check peek 0x21 | report pic_after

# 2b. A device whose status byte does not carry the card's identity.
bar_line "$other_base" >bar.txt
guest_check startup 2>&1 | report nocard

# 2 and 3a. The whole start-up with the finder, which takes the card's ID from kartolok.ids,
# through the resource file alone.
rm -f bar.txt
echo "1234:05c1" >/bin/kartolok.ids
guest_check startup --finder --without rawio 2>&1 | report sysfs

# 3b. Through ioperm alone: the resource file closed to this process.
chmod 000 "$card/resource0"
guest_check startup --without file-override 2>&1 | report ioperm
# 5. A base at the BAR's last port: the card's window is one port; 2- and 4-byte accesses there
# would run past the BAR and are the empty bus, on either route. No crash, nothing written.
mark_card
last=$((card_base + 15))
bar_line "$last" >bar.txt
chmod 600 "$card/resource0"
startup barend_sysfs --without rawio
chmod 000 "$card/resource0"
startup barend_ioperm --without file-override
last_word barend_after

# 6. IDs configured, and the function at the base has none of them: no card, nothing written.
bar_line "$card_base" >bar.txt
echo "1234:5678 # not this card" >/bin/kartolok.ids
chmod 600 "$card/resource0"
startup otherid
last_word otherid_after

# 8. A child started after the start-up the way Help starts its viewer holds no port access;
# one from a bare fork and exec would still read the port.
echo "1234:05c1" >/bin/kartolok.ids
chmod 000 "$card/resource0"
startup child --without file-override --child "$card_base"
rm -f /bin/kartolok.ids

# 16. No card IDs configured: ioperm is not taken, whatever bar.txt names (here the driverless
# 0x52 device, its resource file closed): the start-up is refused and nothing is written.
guest_check poke32 "$other_base" 0x12005452  # the MAC bytes check 2b overwrote
bar_line "$other_base" >bar.txt
chmod 000 "$other/resource0"
startup noids --without file-override
guest_check peek "$other_base" | report noids_after
chmod 600 "$other/resource0"

# 7. A kernel driver bound to the function at the base: never the card, nothing written.
insmod /lib/modules/mii.ko 2>&1 | report insmod_mii
insmod /lib/modules/8139cp.ko 2>&1 | report insmod_8139cp
# 17. The rule as udev applies it on the bind and unbind events: closed while another driver
# (pci-stub) holds the card's function, open again once it lets go.
chgrp oscyloskop "$card/resource0" && chmod 0660 "$card/resource0"
insmod /lib/modules/pci-stub.ko ids=1234:05c1 2>&1 | report insmod_stub
echo "rule_bound.driver=$(basename "$(readlink "$card/driver")")"
apply_rule "$card"
echo "rule_bound.mode=$(mode_of "$card/resource0")"
echo 0000:00:04.0 >/sys/bus/pci/drivers/pci-stub/unbind
rmmod pci_stub
apply_rule "$card"
echo "rule_unbound.mode=$(mode_of "$card/resource0")"
echo "driver.other=$(basename "$(readlink "$other/driver")")"
echo "driver.card=$(basename "$(readlink "$card/driver" 2>/dev/null)")"
guest_check poke32 "$other_base" 0x12005452  # the MAC bytes check 2b overwrote
bar_line "$other_base" >bar.txt
startup bound
guest_check peek "$other_base" | report bound_after

# 13. The card's own driver takes the card; its node gets the group and mode of the set-up's
# udev rule. Timing first, then the node's answers.
echo 0000:00:05.0 >/sys/bus/pci/drivers/8139cp/unbind  # the other device free too

# 18. ids= taken exactly: each malformed list refused with a line naming the entry; a repeated
# ID ignored.
for bad in zz 10ec 10ec:8139zz 10ec:8139:0 1000010ec:8139 0x10ec:8139 "10ec:8139,"; do
  dmesg -c >/dev/null
  insmod /lib/modules/oscyloskop.ko "ids=$bad" >/dev/null 2>&1
  rc=$?
  logged=$(dmesg | grep -c "ids: '${bad#10ec:8139,}' is not a card ID")
  echo "badids.line=$bad rc=$([ "$rc" -ne 0 ] && echo refused || echo loaded)" \
    "logged=$([ "$logged" -ge 1 ] && echo yes || echo no)"
  [ "$rc" -ne 0 ] || rmmod oscyloskop
done
dmesg -c >/dev/null
insmod /lib/modules/oscyloskop.ko ids=1234:05c1,1234:05C1 2>&1 | report dupids
echo "dupids.added=$(dmesg | grep -c 'added ID 1234:05c1')"
echo "dupids.ignored=$(dmesg | grep -c 'ignored the repeated ID 1234:05c1')"

# 19. The set-up while a program holds the driver's node: the driver cannot be unloaded, so the
# new card's ID goes to the running driver, which takes the card at once. The set-up runs for
# real here (no --root): udev is absent, group tools are stand-ins, modprobe is busybox's.
mdev -s
kernel_modules=/lib/modules/$(uname -r)
mkdir -p "$kernel_modules/extra" /usr/src/oscyloskop-1.0
cp /lib/modules/oscyloskop.ko "$kernel_modules/extra/"
depmod
touch /usr/src/oscyloskop-1.0/dkms.conf
printf '#!/bin/sh\ngrep -q "^$2:" /etc/group\n' >/bin/getent
printf '#!/bin/sh\nexit 0\n' >/bin/groupadd
printf '#!/bin/sh\nexit 0\n' >/bin/usermod
chmod +x /bin/getent /bin/groupadd /bin/usermod
sleep 30 </dev/oscyloskop0 &
holder=$!
oscyloskop-setup 1234:05c2 --user operator >/work/out 2>&1
echo "newid.rc=$?"
sed "s/^/newid.line=/" </work/out
echo "newid.second=$(basename "$(readlink "$second/driver")")"
oscyloskop-setup --remove >/dev/null 2>&1  # its card ID would steer the checks below
kill "$holder"
wait "$holder" 2>/dev/null
rmmod oscyloskop

# 20. The driver takes only functions whose status byte names the card, numbering their nodes
# in PCI address order whatever the order of ids=.
dmesg -c >/dev/null
insmod /lib/modules/oscyloskop.ko ids=1234:05c2,10ec:8139,1234:05c1 2>&1 | report insmod_oscyloskop
echo "node.driver=$(basename "$(readlink "$card/driver")")"
echo "node.other=$(basename "$(readlink "$other/driver" 2>/dev/null)")"
echo "node.second=$(basename "$(readlink "$second/driver")")"
echo "node.card_node=$(ls "$card/oscyloskop")"
echo "node.second_node=$(ls "$second/oscyloskop")"
echo "node.claimed=$(grep -c ' : oscyloskop$' /proc/ioports)"
dmesg | grep '0000:00:05.0' | sed -n 's/.*\(not the card.*\)/node.refusal=\1/p'
rm -f /dev/oscyloskop*
mdev -s
node=/dev/oscyloskop0
node_rule=$(grep 'SUBSYSTEM=="oscyloskop"' "$rule")
chgrp "$(echo "$node_rule" | sed 's/.*GROUP="\([^"]*\)".*/\1/')" "$node"
chmod "$(echo "$node_rule" | sed 's/.*MODE="\([^"]*\)".*/\1/')" "$node"
echo "node.mode=$(ls -l "$node" | cut -d' ' -f1) $(stat -c '%G' "$node")"
kartolok --list | grep '^0000:00:04.0' | sed 's/^/node.list=/'
chmod 0660 "$card/resource0"
guest_check bench-readout "$card/resource0" "$node" | report bench
guest_check node-check "$node" | report nodecheck

# 21. What bounds one read of the node; then a freeze of every task (as for suspend) during a
# stream of 2 GiB reads.
guest_check read-limits "$node" | report limits
guest_check read-loop "$node" 6 >/work/loop 2>&1 &
loop=$!
sleep 1
[ -w /sys/module/suspend/parameters/pm_test_delay ] && echo 1 >/sys/module/suspend/parameters/pm_test_delay
if [ -w /sys/power/pm_test ]; then
  echo freezer >/sys/power/pm_test
  echo freeze >/sys/power/state 2>/work/out
  echo "freeze.rc=$?"
  echo none >/sys/power/pm_test
else
  echo "freeze.rc=no pm_test"
fi
echo "freeze.failed=$(dmesg | grep -c 'Freezing of tasks failed\|refusing to freeze')"
wait "$loop"
report freeze </work/loop

# 14. Lockdown as on a Secure Boot PC: the node still reaches the card; the resource file's
# write and ioperm are refused, in the same run.
mount -t securityfs securityfs /sys/kernel/security
echo integrity >/sys/kernel/security/lockdown
echo "lockdown.state=$(cat /sys/kernel/security/lockdown)"
bar_line "$card_base" >bar.txt
startup locked_node
chmod 000 "$node"
startup locked_file --without file-override
chmod 000 "$card/resource0"
startup locked_ioperm --without file-override
chmod 0660 "$card/resource0" "$node"
guest_check as 1000 1000 990 startup >/work/out 2>&1
report locked_operator </work/out
guest_check as 1001 1001 0 startup >/work/out 2>&1
report locked_visitor </work/out

# 15. The card goes away while a running reader holds the node open.
guest_check as 1000 1000 990 hold >/work/hold 2>&1 &
reader=$!
sleep 1
rmmod oscyloskop >/work/out 2>&1
echo "unload_busy.rc=$?"
report unload_busy </work/out
echo 1 >"$card/remove"
wait "$reader"
report hold </work/hold
rmmod oscyloskop >/work/out 2>&1
echo "unload.rc=$?"
report unload </work/out
echo "kernel.problems=$(dmesg | grep -c -E 'Oops|BUG:|WARNING:|Call Trace|refcount_t')"
dmesg | grep -E 'oscyloskop|Lockdown' | sed 's/^\[ *[0-9.]*\] /kernel.line=/'
echo "RESULTS END"
poweroff -f
