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

# A port is taken when any local TCP or UDP socket (v4 or v6) is bound to it.
port_in_use() {
  local hex
  hex=$(printf '%04X' "$1")
  cat /proc/net/tcp /proc/net/tcp6 /proc/net/udp /proc/net/udp6 2>/dev/null |
    awk -v p=":$hex" 'NR > 1 && substr($2, length($2) - 4) == p { found = 1 } END { exit !found }'
}

# The inodes of the sockets bound to port $2 over $1: listening ones for tcp,
# every one for udp.
port_socket_inodes() {
  local hex listening=0
  hex=$(printf '%04X' "$2")
  [ "$1" = tcp ] && listening=1
  cat /proc/net/"$1" /proc/net/"$1"6 2>/dev/null |
    awk -v p=":$hex" -v l="$listening" 'NR > 1 && substr($2, length($2) - 4) == p && (!l || $4 == "0A") { print $10 }'
}

# The inodes of the sockets that process $1 holds open.
process_socket_inodes() {
  local fd target
  for fd in /proc/"$1"/fd/*; do
    target=$(readlink "$fd" 2>/dev/null) || continue
    case "$target" in
      "socket:["*"]") target=${target#socket:[}; echo "${target%]}" ;;
    esac
  done
}

# Process $1 itself holds the socket bound to port $3 over $2, not merely
# some process.
holds_port() {
  local mine inode
  mine=$(process_socket_inodes "$1")
  for inode in $(port_socket_inodes "$2" "$3"); do
    grep -qx "$inode" <<<"$mine" && return 0
  done
  return 1
}

free_port() {
  local port
  for _ in $(seq 1 200); do
    port=$((20000 + RANDOM % 40000))
    if ! port_in_use "$port" && [ "$port" != "${1:-}" ]; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

# The SDR repository holds one record, the BMC's own management controller
# device locator (type 0x12, slave address 0x20, device ID string
# "simbmc"): ipmitool's sel elist reads the repository to name sensors and,
# finding it empty, prints error lines; FreeIPMI refuses to cache it.
sdr="0x01 0x00 0x51 0x12 0x11 0x20 0x00 0x00 0x9f 0x00 0x00 0x00 0x07 0x01 0x00 0xc6 0x73 0x69 0x6d 0x62 0x6d 0x63"

bmc="$work/bmc"
rm -rf "$bmc"
mkdir -p "$bmc" || die "cannot create $bmc"

# Starts the simulator; retried with other ports when it does not come up
# alive and bound to both of them itself.
started=0
for attempt in 1 2 3; do
  lan_port=$(free_port) || die "no free loopback port for the BMC's LAN channel"
  vm_port=$(free_port "$lan_port") || die "no free loopback port for the BMC's VM channel"
  rm -rf "$bmc/state"
  mkdir -p "$bmc/state"
  cat >"$bmc/lan.conf" <<EOF
name "simbmc"
set_working_mc 0x20
  startlan 1
    addr 127.0.0.1 $lan_port
    priv_limit admin
    allowed_auths_callback none md2 md5 straight
    allowed_auths_user none md2 md5 straight
    allowed_auths_operator none md2 md5 straight
    allowed_auths_admin none md2 md5 straight
    guid a123456789abcdefa123456789abcdef
  endlan
  user 2 true "ipmiusr" "test" admin 10 none md2 md5 straight
serial 15 127.0.0.1 $vm_port codec VM
EOF
  cat >"$bmc/sim.emu" <<EOF
mc_setbmc 0x20
mc_add 0x20 0 no-device-sdrs 0x23 9 8 0x9f 0x1291 0xf02 persist_sdr
main_sdr_add 0x20 $sdr
sel_enable 0x20 1000 0x0a
mc_enable 0x20
EOF
  ipmi_sim -c "$bmc/lan.conf" -f "$bmc/sim.emu" -s "$bmc/state" -n </dev/null >"$bmc/ipmi_sim.log" 2>&1 &
  sim_pid=$!
  process_track "$sim_pid"
  why=""
  for _ in $(seq 1 100); do
    if ! kill -0 "$sim_pid" 2>/dev/null; then
      process_wait "$sim_pid"
      why="it exited with status $?"
      sim_pid=""
      break
    fi
    if holds_port "$sim_pid" tcp "$vm_port" && holds_port "$sim_pid" udp "$lan_port"; then
      started=1
      break
    fi
    sleep 0.1
  done
  [ "$started" -eq 1 ] && break
  [ -n "$why" ] || why="it is running but has not bound both ports within 10 s"
  for proto_port in "tcp:$vm_port" "udp:$lan_port"; do
    proto=${proto_port%%:*}
    port=${proto_port#*:}
    if [ -n "$(port_socket_inodes "$proto" "$port")" ] &&
      { [ -z "$sim_pid" ] || ! holds_port "$sim_pid" "$proto" "$port"; }; then
      why="$why; $proto port $port is held by another process"
    fi
  done
  echo "bmc_boot_test: ipmi_sim did not come up on LAN 127.0.0.1:$lan_port, VM 127.0.0.1:$vm_port" \
    "(attempt $attempt of 3): $why. Its output:" >&2
  sed 's/^/    /' "$bmc/ipmi_sim.log" >&2
  [ -z "$sim_pid" ] || process_end "$sim_pid" 2
  sim_pid=""
done
[ "$started" -eq 1 ] || die "no ipmi_sim of this test could be started and bound on free loopback ports in 3 attempts; nothing booted"
echo "== bmc_boot_test: ipmi_sim pid $sim_pid, LAN 127.0.0.1:$lan_port, VM 127.0.0.1:$vm_port"

# In the background, so that a signal to this script is handled while the
# boot runs, not after it.
bash "$here/boot_test.sh" --harness "$harness" --work "$bmc" --timeout "$timeout_s" "${ovmf_args[@]}" \
  --qemu-arg -chardev --qemu-arg "socket,id=ipmi0,host=127.0.0.1,port=$vm_port,reconnect=10" \
  --qemu-arg -device --qemu-arg "ipmi-bmc-extern,chardev=ipmi0,id=bmc0" \
  --qemu-arg -device --qemu-arg "isa-ipmi-kcs,bmc=bmc0,irq=5" \
  bmc >"$bmc/boot.log" 2>&1 &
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
