#!/bin/bash
# Boots the harness (which carries the driver image) in OVMF under QEMU, once
# per scenario, and checks what it printed on the debug console.
#
#   boot_test.sh --harness ErrorLogHarness.efi --work DIR [--timeout SECONDS]
#                [--first-output-timeout SECONDS] [--cpu MODEL] [--ovmf OVMF.fd]
#                [--qemu-arg ARG]... [SCENARIO...]
#
# Scenarios: standard (default), join-registry, notify-failure, bmc (needs a BMC behind
# isa-ipmi-kcs, given with --qemu-arg; see bmc_boot_test.sh), and from a flash image
# with the driver and the test peers in its DXE volume (--ovmf OVMF-ErrorLogDxe*.fd;
# see flash_test.sh): flash, flash-notify-failure. Each boot gets a fresh ESP
# directory under DIR. The test fails on any failed check, on a missing or
# malformed summary line, on a timeout, on a QEMU that exits without the
# harness finishing, and when QEMU or OVMF is missing. A boot whose harness
# has not printed its banner line ("ErrorLogDxe boot test: scenario ...")
# within the first-output limit (default 60 s; it does within seconds of a
# working firmware's start) fails then, not at the timeout: the firmware did
# not boot it. Other lines on the debug console (the test peers print there
# in the DXE phase of a flash boot) do not count. QEMU is always ended by its
# own process id, also at once on SIGTERM or SIGINT.
set -u

harness=""
work=""
timeout_s=180
first_output_s=60
# The processor identity of an EPYC-Rome (family 17h, model 31h, stepping 0:
# CPUID 0x80000001 EAX 0x00830F10, package type 0 in EBX, so the driver and
# the harness pick the default record variant) on qemu64, whose features TCG
# all provides: the EPYC-Rome model asks for 17 that TCG lacks, a QEMU
# warning each.
cpu="qemu64,family=23,model=49,stepping=0"
scenarios=()
qemu_extra=()
ovmf_given=""

die() {
  echo "boot_test: FAIL: $*" >&2
  exit 1
}

while [ $# -gt 0 ]; do
  case "$1" in
    --harness) harness="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --timeout) timeout_s="$2"; shift 2 ;;
    --first-output-timeout) first_output_s="$2"; shift 2 ;;
    --cpu) cpu="$2"; shift 2 ;;
    --ovmf) ovmf_given="$2"; shift 2 ;;
    --qemu-arg) qemu_extra+=("$2"); shift 2 ;;
    -*) die "unknown option $1" ;;
    *) scenarios+=("$1"); shift ;;
  esac
done
[ ${#scenarios[@]} -gt 0 ] || scenarios=(standard)
[ -n "$harness" ] && [ -f "$harness" ] || die "harness image not found: '${harness}' (build the firmware preset first)"
[ -n "$work" ] || die "no --work directory given"

qemu=$(command -v qemu-system-x86_64) || die "qemu-system-x86_64 not found (Debian package qemu-system-x86)"
ovmf=""
if [ -n "$ovmf_given" ]; then
  [ -f "$ovmf_given" ] || die "OVMF image not found: $ovmf_given (Debian package ovmf)"
  ovmf="$ovmf_given"
else
  for candidate in /usr/share/ovmf/OVMF.fd /usr/share/qemu/OVMF.fd; do
    if [ -f "$candidate" ]; then ovmf="$candidate"; break; fi
  done
  [ -n "$ovmf" ] || die "OVMF.fd not found in /usr/share/ovmf or /usr/share/qemu (Debian package ovmf)"
fi

# The harness's first line of every boot, before any check.
banner="ErrorLogDxe boot test: scenario "

here=$(cd "$(dirname "$0")" && pwd)
. "$here/../helpers/processes.sh"
process_traps

# Boots one scenario; prints the console and returns 0 only for a clean run.
boot_scenario() {
  local scenario="$1"
  local dir="$work/$scenario"
  rm -rf "$dir"
  mkdir -p "$dir/esp/EFI/BOOT" || return 1
  cp "$harness" "$dir/esp/EFI/BOOT/BOOTX64.EFI" || return 1
  local log="$dir/debugcon.log"
  : > "$log"

  echo "== boot_test: scenario $scenario (cpu $cpu, firmware $ovmf)"
  "$qemu" -machine q35 -cpu "$cpu" -m 256 -bios "$ovmf" \
    -drive "file=fat:rw:$dir/esp,format=raw" \
    -debugcon "file:$log" -fw_cfg "name=opt/errorlog/scenario,string=$scenario" \
    -display none -monitor none -serial "file:$dir/serial.log" -net none -no-reboot \
    "${qemu_extra[@]}" >"$dir/qemu.out" 2>&1 &
  local qemu_pid=$!
  process_track "$qemu_pid"

  # Polled in steps of 0.1 s: a signal's trap runs between two of them.
  local waited=0 timed_out=0 silent=0 started=0
  while kill -0 "$qemu_pid" 2>/dev/null; do
    if [ "$waited" -ge $((timeout_s * 10)) ]; then
      timed_out=1
      break
    fi
    if [ "$started" -eq 0 ] && grep -q "^$banner" "$log"; then
      started=1
    fi
    if [ "$started" -eq 0 ] && [ "$waited" -ge $((first_output_s * 10)) ]; then
      silent=1
      break
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  local qemu_status=0
  if [ "$timed_out" -eq 1 ] || [ "$silent" -eq 1 ]; then
    process_end "$qemu_pid" 2
  else
    process_wait "$qemu_pid"
    qemu_status=$?
  fi

  cat "$log"
  if [ -s "$dir/qemu.out" ]; then
    echo "-- qemu said:"
    cat "$dir/qemu.out"
  fi
  # The firmware's own console (exception reports land here) when the run
  # did not come to its summary.
  if ! grep -qE '^[0-9]+ passed, [0-9]+ failed$' "$log" && [ -s "$dir/serial.log" ]; then
    echo "-- firmware serial console (last 40 lines):"
    tail -n 40 "$dir/serial.log"
  fi

  if [ "$silent" -eq 1 ]; then
    echo "boot_test: FAIL: scenario $scenario: the harness printed no '${banner}' line within" \
      "${first_output_s} s; $ovmf did not boot it" >&2
    return 1
  fi
  if [ "$timed_out" -eq 1 ]; then
    echo "boot_test: FAIL: scenario $scenario: no shutdown within ${timeout_s} s" >&2
    return 1
  fi
  if [ "$qemu_status" -ne 0 ]; then
    echo "boot_test: FAIL: scenario $scenario: QEMU exited with status $qemu_status" >&2
    return 1
  fi
  local summary
  summary=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$log" | tail -n 1)
  if [ -z "$summary" ]; then
    echo "boot_test: FAIL: scenario $scenario: the harness printed no summary line" >&2
    return 1
  fi
  local passed failed
  passed=${summary%% passed*}
  failed=${summary#*, }
  failed=${failed%% failed}
  if [ "$failed" -ne 0 ] || [ "$passed" -eq 0 ]; then
    echo "boot_test: FAIL: scenario $scenario: $summary" >&2
    return 1
  fi
  local fails
  fails=$(grep -c '^FAIL ' "$log")
  if [ "$fails" -ne 0 ]; then
    echo "boot_test: FAIL: scenario $scenario: $fails FAIL lines despite the summary" >&2
    return 1
  fi
  echo "== boot_test: scenario $scenario passed: $summary"
  return 0
}

mkdir -p "$work" || die "cannot create $work"
status=0
for scenario in "${scenarios[@]}"; do
  boot_scenario "$scenario" || status=1
done
exit $status
