#!/bin/bash
# End to end with a BMC simulator: starts ipmi_sim on free loopback ports with
# a fresh state directory, boots the harness in its bmc scenario with QEMU's
# KCS interface connected to the simulator, then reads the SEL back with
# ipmitool over the LAN channel and compares every record with what the
# harness sent. Last, it saves the SEL with ipmitool sel writeraw and decodes
# it with elogdecode, which must find in every record the report the harness
# sent for it, those ipmitool calls Unknown included.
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
command -v python3 >/dev/null || die "python3 not found (Debian package python3)"
[ -n "$decoder" ] || decoder="$root/build/host/tools/elogdecode"
[ -f "$decoder" ] && [ -x "$decoder" ] ||
  die "elogdecode not found at '$decoder': build elogdecode first: cmake --build --preset host --target elogdecode"

# Ends process $1: SIGTERM, up to $2 s for it to go, then SIGKILL; reaps it.
end_process() {
  if kill -0 "$1" 2>/dev/null; then
    kill -TERM "$1" 2>/dev/null
    for _ in $(seq 1 $(($2 * 10))); do
      kill -0 "$1" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$1" 2>/dev/null
  fi
  wait "$1" 2>/dev/null
}
sim_pid=""
stop_sim() {
  [ -n "$sim_pid" ] && end_process "$sim_pid" 2
  sim_pid=""
}
# The boot ends its QEMU on SIGTERM.
boot_pid=""
stop_boot() {
  [ -n "$boot_pid" ] && end_process "$boot_pid" 10
  boot_pid=""
}
trap 'stop_boot; stop_sim' EXIT
trap 'stop_boot; stop_sim; exit 130' INT
trap 'stop_boot; stop_sim; exit 143' TERM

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
  cat >"$bmc/sim.emu" <<'EOF'
mc_setbmc 0x20
mc_add 0x20 0 no-device-sdrs 0x23 9 8 0x9f 0x1291 0xf02 persist_sdr
sel_enable 0x20 1000 0x0a
mc_enable 0x20
EOF
  ipmi_sim -c "$bmc/lan.conf" -f "$bmc/sim.emu" -s "$bmc/state" -n </dev/null >"$bmc/ipmi_sim.log" 2>&1 &
  sim_pid=$!
  why=""
  for _ in $(seq 1 100); do
    if ! kill -0 "$sim_pid" 2>/dev/null; then
      wait "$sim_pid"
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
  stop_sim
done
[ "$started" -eq 1 ] || die "no ipmi_sim of this test could be started and bound on free loopback ports in 3 attempts; nothing booted"
echo "== bmc_boot_test: ipmi_sim pid $sim_pid, LAN 127.0.0.1:$lan_port, VM 127.0.0.1:$vm_port"

# In the background, so that a signal to this script is handled while the
# boot runs, not after it.
bash "$here/boot_test.sh" --harness "$harness" --work "$bmc" --timeout "$timeout_s" "${ovmf_args[@]}" \
  --qemu-arg -chardev --qemu-arg "socket,id=ipmi0,host=127.0.0.1,port=$vm_port,reconnect=10" \
  --qemu-arg -device --qemu-arg "ipmi-bmc-extern,chardev=ipmi0,id=bmc0" \
  --qemu-arg -device --qemu-arg "isa-ipmi-kcs,bmc=bmc0,irq=5" \
  bmc &
boot_pid=$!
wait "$boot_pid"
boot_status=$?
boot_pid=""
if ! kill -0 "$sim_pid" 2>/dev/null; then
  echo "bmc_boot_test: ipmi_sim (pid $sim_pid) ended during the boot. Its output:" >&2
  sed 's/^/    /' "$bmc/ipmi_sim.log" >&2
  die "the BMC simulator did not last the boot"
fi
[ "$boot_status" -eq 0 ] || die "the harness's bmc boot failed"

log="$bmc/bmc/debugcon.log"
ipmi=(ipmitool -I lan -H 127.0.0.1 -p "$lan_port" -U ipmiusr -P test)

echo "== ipmitool sel elist"
"${ipmi[@]}" sel elist 2>"$bmc/elist.err" | tee "$bmc/elist.txt" || die "ipmitool sel elist failed: $(cat "$bmc/elist.err")"
"${ipmi[@]}" sel list -v >"$bmc/list-v.txt" 2>"$bmc/list-v.err" || die "ipmitool sel list -v failed: $(cat "$bmc/list-v.err")"

# What the harness sent, one line of 16 hex bytes per record, in order, and
# the record ID the BMC gave each.
grep -E '^SEL-SENT id [0-9a-f]{4}:' "$log" | sed -E 's/^SEL-SENT id [0-9a-f]{4}://' >"$bmc/sent.txt"
grep -E '^SEL-SENT id [0-9a-f]{4}:' "$log" | sed -E 's/^SEL-SENT id ([0-9a-f]{4}):.*/\1/' >"$bmc/sent-ids.txt"
# What the BMC holds: sensor type, event data and description per record.
awk -F' *: ' '
  /^SEL Record ID/ { if (n++) print rec; rec = "" }
  /^ Sensor Type/ { st = $2 }
  /^ Event Data/ { ed = $2 }
  /^ Description/ { rec = st "|" ed "|" $2 }
  END { if (n) print rec }
' "$bmc/list-v.txt" >"$bmc/read.txt"

# The decoding a reader of the SEL must see for each sensor type and event
# offset the driver produces (ipmitool names no OEM sensor type 0xC0).
expected_decoding() {
  case "$1/$2" in
    0c/0) echo "Memory|Correctable ECC" ;;
    0c/1) echo "Memory|Uncorrectable ECC" ;;
    13/4) echo "Critical Interrupt|PCI PERR" ;;
    13/5) echo "Critical Interrupt|PCI SERR" ;;
    c0/1 | c0/2) echo "Unknown|" ;;
    *) echo "?|?" ;;
  esac
}

sent_count=$(wc -l <"$bmc/sent.txt")
read_count=$(wc -l <"$bmc/read.txt")
passed=0
failed=0
check() {
  if [ "$2" = "$3" ]; then
    passed=$((passed + 1))
    echo "PASS $1"
  else
    failed=$((failed + 1))
    echo "FAIL $1: got '$2', expected '$3'"
  fi
}

check "records-sent" "$([ "$sent_count" -gt 0 ] && echo yes || echo no)" "yes"
check "records-read-back" "$read_count" "$sent_count"
declare -A seen=()
i=0
while read -r -a bytes; do
  i=$((i + 1))
  rec=$(sed -n "${i}p" "$bmc/read.txt")
  IFS='|' read -r sensor data description <<<"$rec"
  sensor_type=${bytes[10]}
  offset=$(printf '%x' $((0x${bytes[13]} & 0xf)))
  seen["$sensor_type/$offset"]=1
  want=$(expected_decoding "$sensor_type" "$offset")
  check "record-$i-sensor-type" "$sensor" "${want%%|*}"
  check "record-$i-description" "$description" "${want#*|}"
  check "record-$i-event-data" "$data" "${bytes[13]}${bytes[14]}${bytes[15]}"
done <"$bmc/sent.txt"

# Every sensor type and offset of the default variant reached the BMC.
for key in 0c/0 0c/1 13/4 13/5 c0/1 c0/2; do
  check "covers-$key" "${seen[$key]:-0}" "1"
done

# The SEL as raw records, decoded: each record's answers must hold the report
# the harness sent before it (the REPORT-SENT line printed ahead of its
# SEL-SENT line), also where ipmitool names no sensor type.
awk '/^REPORT-SENT /{ report = substr($0, 13) } /^SEL-SENT id /{ print report }' "$log" >"$bmc/reports-sent.jsonl"
rm -f "$bmc/sel.raw"
"${ipmi[@]}" sel writeraw "$bmc/sel.raw" >"$bmc/writeraw.out" 2>&1 ||
  die "ipmitool sel writeraw failed: $(cat "$bmc/writeraw.out")"
check "sel-writeraw-bytes" "$(stat -c %s "$bmc/sel.raw" 2>/dev/null || echo 0)" "$((16 * sent_count))"
echo "== elogdecode --raw --variant default sel.raw"
"$decoder" --raw --variant default "$bmc/sel.raw" || die "elogdecode failed on the SEL saved by ipmitool"
"$decoder" --raw --variant default --format json "$bmc/sel.raw" >"$bmc/decoded.jsonl" ||
  die "elogdecode --format json failed on the SEL saved by ipmitool"
python3 "$root/tests/tools/decoder_answers.py" --variant default --reports "$bmc/reports-sent.jsonl" \
  --decoded "$bmc/decoded.jsonl" >"$bmc/decoded-checks.txt"
cat "$bmc/decoded-checks.txt"
decoded_passed=$(sed -nE 's/^decoded: ([0-9]+) passed, ([0-9]+) failed$/\1/p' "$bmc/decoded-checks.txt")
decoded_failed=$(sed -nE 's/^decoded: ([0-9]+) passed, ([0-9]+) failed$/\2/p' "$bmc/decoded-checks.txt")
check "decoder-checks-ran" "$([ -n "$decoded_passed" ] && echo yes || echo no)" "yes"
passed=$((passed + ${decoded_passed:-0}))
failed=$((failed + ${decoded_failed:-0}))

# The records of the OEM sensor type 0xC0: ipmitool's own sel elist line
# for each names neither sensor type nor event, and the decoder names the
# unit of the report the harness sent for it (its kind and the bank number
# of its one error), and only that unit.
expected_unit() {
  case "$1" in
    mca/0x16) echo "Data Fabric bank" ;;
    *) echo "?" ;;
  esac
}
python3 - "$bmc/reports-sent.jsonl" "$bmc/decoded.jsonl" >"$bmc/units.txt" <<'PY'
import json, sys
reports = [json.loads(line) for line in open(sys.argv[1]) if line.strip()]
decoded = [json.loads(line) for line in open(sys.argv[2]) if line.strip()]
for report, record in zip(reports, decoded):
    banks = [b for b in report.get("banks", []) if int(b["status"], 16) != 0]
    titles = sorted({a["title"] for v in record.get("variants", [])
                     if v["variant"] == "default" and v.get("written") for a in v["answers"]})
    print("%s/%s|%s" % (report["kind"], banks[-1]["number"] if banks else "-", ";".join(titles)))
PY
i=0
while read -r -a bytes; do
  i=$((i + 1))
  [ "${bytes[10]}" = "c0" ] || continue
  id=$(printf '%x' "0x$(sed -n "${i}p" "$bmc/sent-ids.txt")")
  elist_line=$(awk -F'|' -v id="$id" '{ gsub(/ /, "", $1) } $1 == id { gsub(/^ +| +$/, "", $4); gsub(/^ +| +$/, "", $5); print $4 "|" $5 }' \
    "$bmc/elist.txt")
  IFS='|' read -r unit titles <<<"$(sed -n "${i}p" "$bmc/units.txt")"
  check "record-$i-unknown-to-ipmitool-explained" "$elist_line|$titles" "Unknown||$(expected_unit "$unit")"
done <"$bmc/sent.txt"

echo "bmc: $passed passed, $failed failed"
[ "$failed" -eq 0 ] || exit 1
exit 0
