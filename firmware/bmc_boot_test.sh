#!/bin/bash
# End to end with a BMC simulator: starts ipmi_sim on free loopback ports with
# a fresh state directory, boots the harness in its bmc scenario with QEMU's
# KCS interface connected to the simulator, then reads the SEL back over the
# LAN channel with ipmitool (sel elist, sel list -v, sel writeraw) and with
# FreeIPMI's ipmi-sel (its decoding and --hex-dump), and has bmc_sel_check.py
# compare every record with what the harness sent: both suites must hold the
# same bytes, and elogdecode must give both the same answers, among them the
# report the harness sent, those ipmitool calls Unknown included. The last
# line, "bmc: N passed, N failed", counts the harness's checks as well.
#
#   bmc_boot_test.sh --harness ErrorLogHarness.efi --work DIR [--timeout SECONDS]
#                    [--ovmf OVMF.fd] [--decoder ELOGDECODE]
#
# Without --decoder, the host preset's build/host/tools/elogdecode; the test
# builds nothing itself and fails when the decoder is not there.
#
# Fails with a message when a tool is missing, or when no ipmi_sim of its own
# can be had alive and bound to both of its ports (three tries on fresh
# ports): then nothing is booted. Every process it starts is ended by its own
# process id, on every path; SIGTERM or SIGINT ends the boot at once.
set -u

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
harness=""
decoder=""
work=""
timeout_s=240
ovmf_args=()

die() {
  echo "bmc_boot_test: FAIL: $*" >&2
  exit 1
}

while [ $# -gt 0 ]; do
  case "$1" in
    --harness) harness="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --timeout) timeout_s="$2"; shift 2 ;;
    --ovmf) ovmf_args=(--ovmf "$2"); shift 2 ;;
    --decoder) decoder="$2"; shift 2 ;;
    *) die "unknown argument $1" ;;
  esac
done
[ -n "$harness" ] && [ -f "$harness" ] || die "harness image not found: '${harness}'"
[ -n "$work" ] || die "no --work directory given"

command -v qemu-system-x86_64 >/dev/null || die "qemu-system-x86_64 not found (Debian package qemu-system-x86)"
command -v ipmi_sim >/dev/null || die "ipmi_sim not found (Debian package openipmi)"
command -v ipmitool >/dev/null || die "ipmitool not found (Debian package ipmitool)"
command -v ipmi-sel >/dev/null || die "ipmi-sel not found (Debian package freeipmi-tools)"
command -v python3 >/dev/null || die "python3 not found (Debian package python3)"
[ -n "$decoder" ] || decoder="$root/build/host/tools/elogdecode"
[ -f "$decoder" ] && [ -x "$decoder" ] ||
  die "elogdecode not found at '$decoder': build elogdecode first: cmake --build --preset host --target elogdecode"

. "$root/helpers/processes.sh"
. "$root/helpers/pass_fail.sh"
export PYTHONPATH=$root${PYTHONPATH:+:$PYTHONPATH}
process_traps

. "$here/bmc_sim.sh"

bmc="$work/bmc"
rm -rf "$bmc"
mkdir -p "$bmc" || die "cannot create $bmc"
bmc_sim_start "$bmc"
bmc_sim_qemu_args
echo "== bmc_boot_test: ipmi_sim pid $sim_pid, LAN 127.0.0.1:$lan_port, VM 127.0.0.1:$vm_port"

# In the background, so that a signal to this script is handled while the
# boot runs, not after it.
bash "$here/boot_test.sh" --harness "$harness" --work "$bmc" --timeout "$timeout_s" "${ovmf_args[@]}" \
  "${bmc_qemu_args[@]}" bmc >"$bmc/boot.log" 2>&1 &
process_track $!
process_wait $!
boot_status=$?
cat "$bmc/boot.log"
if ! kill -0 "$sim_pid" 2>/dev/null; then
  echo "bmc_boot_test: ipmi_sim (pid $sim_pid) ended during the boot. Its output:" >&2
  sed 's/^/    /' "$bmc/ipmi_sim.log" >&2
  die "the BMC simulator did not last the boot"
fi
[ "$boot_status" -eq 0 ] || die "the harness's bmc boot failed"


# What the BMC holds, read over its LAN channel by two IPMI suites: ipmitool
# (decoded lists and the raw records) and FreeIPMI's ipmi-sel (its hex dump
# of the records, and its own decoding). Each call is bounded.
ipmitool_lan=(timeout 60 ipmitool -I lan -H 127.0.0.1 -p "$lan_port" -U ipmiusr -P test)
freeipmi_lan=(timeout 60 ipmi-sel -h "127.0.0.1:$lan_port" -u ipmiusr -p test
              --sdr-cache-directory "$bmc/freeipmi" --quiet-cache)
mkdir -m 700 -p "$bmc/freeipmi"
# read_sel NAME COMMAND...: the command's output in $bmc/NAME; fails the test
# with its error output when it fails.
read_sel() {
  local name=$1
  shift
  "$@" >"$bmc/$name" 2>"$bmc/$name.err" || die "$* failed: $(cat "$bmc/$name.err")"
}
read_sel elist.txt "${ipmitool_lan[@]}" sel elist
read_sel list-v.txt "${ipmitool_lan[@]}" sel list -v
rm -f "$bmc/sel.raw"
read_sel writeraw.out "${ipmitool_lan[@]}" sel writeraw "$bmc/sel.raw"
read_sel freeipmi-hex.txt "${freeipmi_lan[@]}" --hex-dump
read_sel freeipmi.txt "${freeipmi_lan[@]}"

echo "== ipmitool sel elist"
cat "$bmc/elist.txt" "$bmc/elist.txt.err"
echo "== ipmi-sel (FreeIPMI)"
cat "$bmc/freeipmi.txt" "$bmc/freeipmi.txt.err"
echo "== elogdecode --raw --variant default sel.raw (the SEL as ipmitool sel writeraw saved it)"
"$decoder" --raw --variant default "$bmc/sel.raw" || die "elogdecode failed on the SEL saved by ipmitool"

python3 "$here/bmc_sel_check.py" --debugcon "$bmc/bmc/debugcon.log" --elist "$bmc/elist.txt" \
  --list-v "$bmc/list-v.txt" --raw "$bmc/sel.raw" --freeipmi-hex "$bmc/freeipmi-hex.txt" \
  --decoder "$decoder" --work "$bmc" --summary "$bmc/summary.json" >"$bmc/sel-checks.log" 2>&1
sel_status=$?
cat "$bmc/sel-checks.log"
check_count "$bmc/boot.log"
check_count "$bmc/sel-checks.log"
[ "$sel_status" -eq 0 ] || grep -q '^FAIL ' "$bmc/sel-checks.log" || check_fail "bmc/sel-checks-ran"
check_finish bmc
