#!/bin/bash
# Builds the firmware image and the harness, and boots them in OVMF under
# QEMU, printing what the harness wrote to the debug console.
#   firmware/boot_in_ovmf.sh [SCENARIO...]     (run from anywhere)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake --preset firmware >/dev/null
cmake --build build/firmware -j4 >/dev/null
exec bash firmware/boot_test.sh --harness build/firmware/firmware/ErrorLogHarness.efi \
  --work build/firmware/boot-main "$@"
