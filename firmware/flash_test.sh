#!/bin/bash
# The driver as a flash component, end to end, on the firmware preset's build:
#  1. UEFIExtract (uefitool-cli) reads OVMF-ErrorLogDxe.fd: both added files
#     as DXE drivers with their sections and bytes, every original file kept;
#  2. the flash boot: the DXE core dispatches ErrorLogDxe and the test peers
#     from OVMF-ErrorLogDxe.fd (scenario flash);
#  3. the driver's debug lines on QEMU's own serial devices, byte for byte:
#     ErrorLogDxeSerial (direct serial output) on -device isa-serial at 0x2F8,
#     ErrorLogDxeUartPci (UART writer, PCI path) on a pci-serial behind a
#     pci-bridge, each loaded by the harness (notify-failure) and dispatched
#     from flash (flash-notify-failure); the product image on neither port.
# Every check prints PASS or FAIL; the last line is "flash: N passed, N
# failed", counting the harness's checks of every boot as well.
#
#   flash_test.sh --build BUILD/firmware/firmware --work DIR [--timeout SECONDS]
set -u

build=""
work=""
timeout_s=180
here=$(cd "$(dirname "$0")" && pwd)

while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --timeout) timeout_s="$2"; shift 2 ;;
    *) echo "flash_test: unknown argument $1" >&2; exit 2 ;;
  esac
done

. "$here/../helpers/pass_fail.sh"
. "$here/../helpers/processes.sh"
export PYTHONPATH=$(cd "$here/.." && pwd)${PYTHONPATH:+:$PYTHONPATH}
process_traps
finish() {
  check_finish flash
  exit $?
}

[ -n "$build" ] && [ -d "$build" ] || { check_fail "flash/build-directory-given"; finish; }
[ -n "$work" ] || { check_fail "flash/work-directory-given"; finish; }
rm -rf "$work"
mkdir -p "$work" || { check_fail "flash/work-directory-created"; finish; }

# Each step runs through process_run: a signal to this script ends it by its
# own process id (boot_test.sh then ends its QEMU).

ovmf=/usr/share/ovmf/OVMF.fd
[ -f "$ovmf" ] || ovmf=/usr/share/qemu/OVMF.fd
# The name GUID of a built FFS file (its first 16 bytes), as make_ffs.py
# wrote it from the header's constant.
ffs_guid() {
  python3 -c "import sys, uuid; print(str(uuid.UUID(bytes_le=open(sys.argv[1], 'rb').read(16))).upper())" "$1" \
    2>/dev/null
}
driver_guid=$(ffs_guid "$build/ErrorLogDxe.ffs")
peers_guid=$(ffs_guid "$build/ErrorLogTestPeersDxe.ffs")
le_hex() { python3 -c "import sys, uuid; print(uuid.UUID(sys.argv[1]).bytes_le.hex())" "$1"; }

echo "== flash: UEFIExtract reads OVMF-ErrorLogDxe.fd"
if [ -z "$driver_guid" ] || [ -z "$peers_guid" ]; then
  check_fail "flash/file-guids-read-from-the-ffs-files"
else
  process_run "$work/uefiextract.log" python3 "$here/uefiextract_check.py" --original "$ovmf" \
    --image "$build/OVMF-ErrorLogDxe.fd" --work "$work/uefiextract" \
    --file ErrorLogDxe "$driver_guid" "$build/ErrorLogDxe.ffs" "$build/ErrorLogDxe.efi" 0608 \
    --file ErrorLogTestPeersDxe "$peers_guid" "$build/ErrorLogTestPeersDxe.ffs" "$build/ErrorLogTestPeersDxe.efi" \
    "00$(le_hex "$driver_guid")08"
  status=$?
  check_count "$work/uefiextract.log"
  [ "$status" -eq 0 ] || grep -q '^FAIL ' "$work/uefiextract.log" || check_fail "uefiextract/check-ran"
  # The check itself must fail on the image without the driver.
  process_run "$work/uefiextract-control.log" python3 "$here/uefiextract_check.py" --original "$ovmf" --image "$ovmf" \
    --work "$work/uefiextract-control" \
    --file ErrorLogDxe "$driver_guid" "$build/ErrorLogDxe.ffs" "$build/ErrorLogDxe.efi" 0608 >/dev/null
  if [ $? -ne 0 ] && grep -q '^FAIL uefiextract/ErrorLogDxe/one-file-with-its-guid' "$work/uefiextract-control.log"; then
    check_pass "uefiextract/check-fails-on-the-image-without-the-driver"
  else
    check_fail "uefiextract/check-fails-on-the-image-without-the-driver"
  fi
fi

# boot NAME HARNESS FIRMWARE SCENARIO [QEMU ARGUMENTS...]: one boot_test.sh
# run in $work/NAME; its harness checks count, a failed boot counts once more.
boot() {
  local name=$1 harness=$2 firmware=$3 scenario=$4
  shift 4
  local args=()
  for a in "$@"; do args+=(--qemu-arg "$a"); done
  echo "== flash: $name"
  mkdir -p "$work/$name"
  process_run "$work/$name.log" bash "$here/boot_test.sh" --harness "$harness" --work "$work/$name" --ovmf "$firmware" \
    --timeout "$timeout_s" "${args[@]}" "$scenario"
  local status=$?
  check_count "$work/$name.log"
  [ "$status" -eq 0 ] || check_fail "flash/$name/boot"
}

# check_bytes LABEL [serial_bytes_check.py ARGUMENTS...]
check_bytes() {
  process_run "$work/$1-bytes.log" python3 "$here/serial_bytes_check.py" --label "$1" "${@:2}"
  check_count "$work/$1-bytes.log"
}

boot flash "$build/ErrorLogHarness.efi" "$build/OVMF-ErrorLogDxe.fd" flash

# QEMU's own serial devices: the second legacy 16550, and a pci-serial behind a pci-bridge.
isa_serial_args() { serial_args=(-chardev "file,id=com2,path=$1" -device isa-serial,iobase=0x2f8,chardev=com2); }
pci_serial_args() {
  serial_args=(-device pci-bridge,id=br1,chassis_nr=1,bus=pcie.0,addr=0x5
               -chardev "file,id=pcicom,path=$1" -device pci-serial,bus=br1,addr=0x1,chardev=pcicom)
}

# serial_boot KIND MODE: the image of KIND (serial-2f8: ErrorLogDxeSerial on
# the isa-serial; uart-pci: ErrorLogDxeUartPci on the pci-serial) loaded by
# its harness (MODE loaded) or dispatched from its flash image (MODE flash),
# then its lines looked for on the device and on COM1.
serial_boot() {
  local kind=$1 mode=$2 image device crlf=()
  case "$kind" in
    serial-2f8) image=Serial device=com2.log crlf=(--crlf) ;;
    uart-pci) image=UartPci device=pci-serial.log ;;
  esac
  local name=$kind-$mode scenario=notify-failure harness=$build/ErrorLogHarness$image.efi firmware=$ovmf
  if [ "$mode" = flash ]; then
    scenario=flash-notify-failure harness=$build/ErrorLogHarness.efi firmware=$build/OVMF-ErrorLogDxe$image.fd
  fi
  local dir="$work/$name/$scenario"
  if [ "$kind" = serial-2f8 ]; then isa_serial_args "$dir/$device"; else pci_serial_args "$dir/$device"; fi
  boot "$name" "$harness" "$firmware" "$scenario" "${serial_args[@]}"
  check_bytes "$name" --debugcon "$dir/debugcon.log" --device "$dir/$device" "${crlf[@]}" --absent "$dir/serial.log"
}

for mode in loaded flash; do
  serial_boot serial-2f8 "$mode"
  serial_boot uart-pci "$mode"
done

# The product image keeps its defaults: its assertion line reaches the
# debug-print peer only, no serial port.
name=product-no-serial-output
dir="$work/$name/notify-failure"
isa_serial_args "$dir/com2.log"
boot "$name" "$build/ErrorLogHarness.efi" "$ovmf" notify-failure "${serial_args[@]}"
check_bytes "$name" --debugcon "$dir/debugcon.log" --none --absent "$dir/com2.log" --absent "$dir/serial.log"

finish
