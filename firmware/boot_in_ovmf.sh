#!/bin/bash
# Builds the firmware image and the harness, and boots them in OVMF under
# QEMU, printing what the harness wrote to the debug console.
#   firmware/boot_in_ovmf.sh [SCENARIO...]   standard (the default), join-registry
#   firmware/boot_in_ovmf.sh --bmc           the bmc boot behind ipmi_sim, then
#                                            ipmitool's sel elist and FreeIPMI's
#                                            ipmi-sel of what the driver logged,
#                                            decoded by elogdecode (built with
#                                            the host preset first)
#   firmware/boot_in_ovmf.sh --flash         ErrorLogDxe.ffs in a copy of OVMF.fd:
#                                            UEFIExtract's lines for the driver,
#                                            then the boot in which the DXE core
#                                            dispatches it
# Run from anywhere.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake --preset firmware >/dev/null
cmake --build build/firmware -j4 >/dev/null
harness=build/firmware/firmware/ErrorLogHarness.efi
if [ "${1:-}" = "--flash" ]; then
  flash=build/firmware/firmware/OVMF-ErrorLogDxe.fd
  # The driver's file GUID: the first 16 bytes of the FFS file the build made.
  guid=$(python3 -c "import sys, uuid; print(str(uuid.UUID(bytes_le=open(sys.argv[1], 'rb').read(16))).upper())" \
    build/firmware/firmware/ErrorLogDxe.ffs)
  mkdir -p build/firmware/flash-main
  cp "$flash" build/firmware/flash-main/OVMF-ErrorLogDxe.fd
  (cd build/firmware/flash-main && UEFIExtract OVMF-ErrorLogDxe.fd report >/dev/null)
  echo "UEFIExtract OVMF-ErrorLogDxe.fd report:"
  grep -A3 "$guid" build/firmware/flash-main/OVMF-ErrorLogDxe.fd.report.txt
  exec bash firmware/boot_test.sh --harness "$harness" --work build/firmware/boot-main --ovmf "$flash" flash
fi
if [ "${1:-}" = "--bmc" ]; then
  cmake --preset host >/dev/null
  cmake --build --preset host --target elogdecode >/dev/null
  exec bash firmware/bmc_boot_test.sh --harness "$harness" --work build/firmware/boot-main \
    --decoder build/host/tools/elogdecode
fi
exec bash firmware/boot_test.sh --harness "$harness" --work build/firmware/boot-main "$@"
