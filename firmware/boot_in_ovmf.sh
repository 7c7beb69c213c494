#!/bin/bash
# Builds the firmware image and the harness, and boots them in OVMF under
# QEMU, printing what the harness wrote to the debug console.
#   firmware/boot_in_ovmf.sh [SCENARIO...]   standard (the default), join-registry
#   firmware/boot_in_ovmf.sh --bmc           the bmc boot behind ipmi_sim, then
#                                            ipmitool's sel elist of what the
#                                            driver logged
# Run from anywhere.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake --preset firmware >/dev/null
cmake --build build/firmware -j4 >/dev/null
harness=build/firmware/firmware/ErrorLogHarness.efi
if [ "${1:-}" = "--bmc" ]; then
  exec bash firmware/bmc_boot_test.sh --harness "$harness" --work build/firmware/boot-main
fi
exec bash firmware/boot_test.sh --harness "$harness" --work build/firmware/boot-main "$@"
