#!/bin/sh
# oscyloskop-setup against PCI functions of its own (a fake sysfs tree) with --root: the files
# and their contents, running twice changing nothing, --remove, the driver's settings, and each
# refusal. The resource files of the fake functions stand in for the ports (0x90 reads as the
# card). Usage: setup_test.sh BIN_DIR SOURCE_DIR
set -eu
bin_dir=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
setup=$bin_dir/oscyloskop-setup  # beside the kartolok of this build, as when installed

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
failures=0
pass() { echo "PASS: $1"; }
fail() { echo "FAIL: $1"; failures=$((failures + 1)); }

# function SYS ADDRESS VENDOR DEVICE BAR_START BAR_END FIRST_BYTE [DRIVER]
function_in() {
  dir=$1/bus/pci/devices/$2
  mkdir -p "$dir"
  echo "0x$3" >"$dir/vendor"
  echo "0x$4" >"$dir/device"
  echo "0x020000" >"$dir/class"
  {
    printf '0x%016x 0x%016x 0x%016x\n' "$5" "$6" 0x40101
    for _ in 1 2 3 4 5 6 7 8 9 10 11 12; do printf '0x%016x 0x%016x 0x%016x\n' 0 0 0; done
  } >"$dir/resource"
  { printf '%b' "\\0$(printf '%03o' "$7")"; head -c $(($6 - $5)) /dev/zero; } >"$dir/resource0"
  if [ -n "${8:-}" ]; then
    mkdir -p "$1/bus/pci/drivers/$8"
    ln -s "../../../bus/pci/drivers/$8" "$dir/driver"
  fi
}

# The guest's two network cards (0x90 answers like the card) and an SMBus controller.
sys=$work/sys
mkdir -p "$work/no-functions/bus/pci/devices"
function_in "$sys" 0000:00:04.0 10ec 8139 0xc000 0xc0ff 0x90
function_in "$sys" 0000:00:05.0 10ec 8139 0xc100 0xc1ff 0x52
function_in "$sys" 0000:00:1f.3 8086 2930 0xf000 0xf01f 0x90 i801_smbus

# The rule names the card's slot only: the 0x52 function with the same ID gets no rule.
expected_rule=$(cat <<'RULE'
# Written by oscyloskop-setup: the group oscyloskop may use the oscilloscope card (10ec:8139)
# in the slots below, through the I/O BAR's resource file while no other driver holds the
# function, and through the node of the card's own driver. When the card moves to another
# slot, run 'sudo oscyloskop-setup' again.
SUBSYSTEM=="pci", ACTION!="remove", KERNEL=="0000:00:04.0", ATTR{vendor}=="0x10ec", ATTR{device}=="0x8139", \
  RUN+="/bin/sh -c 'f=/sys%p/resource0; case x$$(readlink /sys%p/driver) in x | x*/oscyloskop) chgrp oscyloskop $$f && chmod g+rw $$f ;; *) chgrp root $$f && chmod 0600 $$f ;; esac'"
SUBSYSTEM=="oscyloskop", KERNEL=="oscyloskop[0-9]*", GROUP="oscyloskop", MODE="0660"
RULE
)
tree() { (cd "$1" && find . -type f | sort | xargs -r md5sum); }

# 1. The card found by probing: the ID and the rule, nothing else.
root=$work/root
if "$setup" --root "$root" --sysfs "$sys" --user operator >"$work/out" 2>&1 &&
  [ "$(cat "$root/etc/oscyloskop/kartolok.ids")" = "$(printf '# The oscilloscope card, recorded by oscyloskop-setup.\n10ec:8139')" ] &&
  [ "$(cat "$root/etc/udev/rules.d/60-oscyloskop.rules")" = "$expected_rule" ] &&
  [ "$(cd "$root" && find . -type f | sort)" = "$(printf './etc/oscyloskop/kartolok.ids\n./etc/udev/rules.d/60-oscyloskop.rules')" ] &&
  grep -q '0000:00:04.0 10ec:8139 .*: the card' "$work/out" &&
  grep -q "slot 0000:00:04.0. If the card moves to another slot, run 'sudo oscyloskop-setup' again" "$work/out" &&
  grep -q 'Would add operator to the group oscyloskop' "$work/out"; then
  pass "finds the card by probing, writes its ID and the rule"
else
  fail "finds the card by probing"; cat "$work/out"
fi

# 2. Twice is once; an ID given by hand (any case, with 0x) gives the same files.
before=$(tree "$root")
"$setup" --root "$root" --sysfs "$sys" >/dev/null 2>&1
"$setup" 0x10EC:0x8139 --root "$root" --sysfs "$sys" >/dev/null 2>&1
if [ "$(tree "$root")" = "$before" ]; then pass "running again changes nothing"; else fail "running again"; fi

# 3. The rule follows the template shipped for setting up by hand.
template=$(sed -e '/^#/d' -e 's/SSSS:BB:DD.F/0000:00:04.0/; s/VVVV/10ec/; s/DDDD/8139/; s/resourceN/resource0/g' "$source_dir/packaging/60-oscyloskop.rules")
if [ "$(sed '/^#/d' "$root/etc/udev/rules.d/60-oscyloskop.rules")" = "$template" ]; then
  pass "the rule is the template's"
else
  fail "the rule differs from packaging/60-oscyloskop.rules"
fi

# 4. With the driver package: its options and loading at boot.
mkdir -p "$root/usr/src/oscyloskop-1.0" && touch "$root/usr/src/oscyloskop-1.0/dkms.conf"
"$setup" --root "$root" --sysfs "$sys" >/dev/null 2>&1
if [ "$(sed '/^#/d' "$root/etc/modprobe.d/oscyloskop.conf")" = "options oscyloskop ids=10ec:8139" ] &&
  [ "$(sed '/^#/d' "$root/etc/modules-load.d/oscyloskop.conf")" = "oscyloskop" ]; then
  pass "with the driver installed: its options and modules-load entry"
else
  fail "the driver's files"
fi

# 5. --remove takes every file back (the driver's sources are not its own).
"$setup" --remove --root "$root" >"$work/out" 2>&1
if [ "$(cd "$root" && find . -type f)" = "./usr/src/oscyloskop-1.0/dkms.conf" ] &&
  [ ! -e "$root/etc/oscyloskop" ] && grep -q 'group oscyloskop is kept' "$work/out"; then
  pass "--remove takes back the rule, the ID and the driver's settings"
else
  fail "--remove"; (cd "$root" && find .)
fi

# 6. Refusals: a clear message, exit status 1, nothing written.
refuses() {  # name, expected message, then the arguments
  name=$1
  message=$2
  shift 2
  rm -rf "$work/empty"
  status=0
  "$@" >"$work/out" 2>&1 || status=$?
  if [ "$status" -ne 0 ] && grep -q "$message" "$work/out" && [ ! -e "$work/empty/etc" ]; then
    pass "refuses: $name"
  else
    fail "refuses: $name (status $status)"; cat "$work/out"
  fi
}
refuses "a malformed ID" "not a card ID: '10ec-8139'" "$setup" 10ec-8139 --root "$work/empty" --sysfs "$sys"
refuses "an ID of five digits" "not a card ID" "$setup" 10ec:81390 --root "$work/empty" --sysfs "$sys"
refuses "an ID with no such card" "no card with the ID 1234:5678" \
  "$setup" 1234:5678 --root "$work/empty" --sysfs "$sys"
refuses "the ID of a function with a driver bound" "no card with the ID 8086:2930" \
  "$setup" 8086:2930 --root "$work/empty" --sysfs "$sys"
# Arguments are taken whole: a second line, a space or a long text is never half-accepted.
injected=$(printf '10ec:8139\nRUN+="/bin/sh -c id"')
refuses "an ID with a second line" "not a card ID: '10ec:8139?RUN" "$setup" "$injected" --root "$work/empty" --sysfs "$sys"
refuses "an ID with a space" "not a card ID" "$setup" "10ec:8139 " --root "$work/empty" --sysfs "$sys"
refuses "a very long ID" "not a card ID" "$setup" "$(printf '%04096d' 0)" --root "$work/empty" --sysfs "$sys"
refuses "a user name with a second line" "not a user name: 'operator?root'" \
  "$setup" --user "$(printf 'operator\nroot')" --root "$work/empty" --sysfs "$sys"
refuses "a user name with a space" "not a user name" "$setup" --user "a b" --root "$work/empty" --sysfs "$sys"
refuses "a very long user name" "not a user name" "$setup" --user "$(printf '%0200d' 0)" --root "$work/empty" --sysfs "$sys"
refuses "a PC with no PCI function with I/O ports" "no PCI function with I/O ports" \
  "$setup" --root "$work/empty" --sysfs "$work/no-functions"

# Two functions with the card's ID that both answer as the card: a rule line for each slot.
pair=$work/pair
function_in "$pair" 0000:00:04.0 10ec 8139 0xc000 0xc0ff 0x90
function_in "$pair" 0000:00:07.0 10ec 8139 0xc200 0xc2ff 0x90
"$setup" --root "$work/pair-root" --sysfs "$pair" >"$work/out" 2>&1 || true
pair_rule=$work/pair-root/etc/udev/rules.d/60-oscyloskop.rules
if [ "$(grep -o 'KERNEL=="0000[^"]*"' "$pair_rule" 2>/dev/null | tr '\n' ' ')" = 'KERNEL=="0000:00:04.0" KERNEL=="0000:00:07.0" ' ]; then
  pass "two cards of one ID: one rule line per slot"
else
  fail "two cards of one ID"; cat "$work/out" "$pair_rule"
fi

nocard=$work/nocard
function_in "$nocard" 0000:00:05.0 10ec 8139 0xc100 0xc1ff 0x52
refuses "no card found" "no card found" "$setup" --root "$work/empty" --sysfs "$nocard"
two=$work/two
function_in "$two" 0000:00:04.0 10ec 8139 0xc000 0xc0ff 0x90
function_in "$two" 0000:00:06.0 1234 5678 0xd000 0xd01f 0x91
refuses "several cards" "several cards found" "$setup" --root "$work/empty" --sysfs "$two"
if [ "$(id -u)" -eq 0 ]; then
  refuses "not root" "must be run as root" setpriv --reuid=65534 --regid=65534 --clear-groups "$setup" --sysfs "$sys"
else
  refuses "not root" "must be run as root" "$setup" --sysfs "$sys"
fi

[ "$failures" -eq 0 ] || exit 1
echo "PASS: all set-up checks"
