#!/bin/busybox sh
# /init of the guest with 33 cards (1234:05c1): what the driver does with more cards than it has
# nodes for, as "check.key=value" lines between RESULTS BEGIN and RESULTS END.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
driver=/sys/bus/pci/drivers/oscyloskop
claimed() { grep -c ' : oscyloskop$' /proc/ioports; }
bound() { ls "$driver" | grep -c '^0000:'; }

echo "RESULTS BEGIN"
echo "cards.seen=$(grep -l 0x05c1 /sys/bus/pci/devices/*/device | wc -l)"
dmesg -c >/dev/null
insmod /lib/modules/oscyloskop.ko ids=1234:05c1
echo "first.bound=$(bound)"
echo "first.nodes=$(ls /sys/class/oscyloskop | wc -l)"
echo "first.claimed=$(claimed)"
echo "first.refused=$(dmesg | grep -c 'no free node: all 32 are in use')"
left=""
for device in /sys/bus/pci/devices/*; do
  [ "$(cat "$device/device")" = 0x05c1 ] && [ ! -e "$device/driver" ] && left=$(basename "$device")
done
echo "first.left=$left"

# One card let go: its node passes to the card that had none.
freed=0000:00:05.0
echo "rebind.freed_node=$(ls "/sys/bus/pci/devices/$freed/oscyloskop")"
echo "$freed" >"$driver/unbind"
echo "$left" >"$driver/bind"
echo "rebind.rc=$?"
echo "rebind.node=$(ls "/sys/bus/pci/devices/$left/oscyloskop" 2>/dev/null)"
echo "rebind.claimed=$(claimed)"

rmmod oscyloskop
echo "unload.claimed=$(claimed)"
insmod /lib/modules/oscyloskop.ko ids=1234:05c1
echo "second.bound=$(bound)"
echo "kernel.problems=$(dmesg | grep -c -E 'Oops|BUG:|WARNING:|Call Trace')"
echo "RESULTS END"
poweroff -f
