#!/bin/bash
# Shows that boot_test.sh fails when it must: it runs the script against a
# stand-in qemu-system-x86_64 that prints chosen console output, exits badly,
# hangs, or hangs without printing, and against a missing QEMU or OVMF, and
# checks the exit status, the message, and that a hanging QEMU was ended by
# its process id, also when the script gets SIGTERM. Then the same for
# bmc_boot_test.sh with a stand-in ipmi_sim that binds its ports, exits, or
# finds its VM port taken by another program.
#   boot_test_selftest.sh --work DIR
set -u

here=$(cd "$(dirname "$0")" && pwd)
work=""
while [ $# -gt 0 ]; do
  case "$1" in
    --work) work="$2"; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -n "$work" ] || { echo "no --work directory given" >&2; exit 2; }
rm -rf "$work"
mkdir -p "$work/bin" "$work/nobin"

# The stand-in writes FAKE_CONSOLE (with \n escapes) to the -debugcon file,
# records its pid, then behaves as FAKE_MODE says; the boot of scenario
# FAKE_FAIL_SCENARIO prints a failed check instead.
cat >"$work/bin/qemu-system-x86_64" <<'EOF'
#!/bin/bash
log=""
scenario=""
prev=""
for arg in "$@"; do
  if [ "$prev" = "-debugcon" ]; then log=${arg#file:}; fi
  if [ "$prev" = "-fw_cfg" ]; then scenario=${arg##*string=}; fi
  prev=$arg
done
echo $$ >"$FAKE_PID_FILE"
if [ "$scenario" = "${FAKE_FAIL_SCENARIO:-}" ]; then
  printf 'FAIL x\n4 passed, 1 failed\n' >"$log"
else
  printf '%b' "$FAKE_CONSOLE" >"$log"
fi
case "$FAKE_MODE" in
  hang) exec sleep 1000 ;;
  crash) exit 3 ;;
  *) exit 0 ;;
esac
EOF
chmod +x "$work/bin/qemu-system-x86_64"

# The stand-in ipmi_sim, by FAKE_SIM_MODE: serve binds the LAN (UDP) and VM
# (TCP) ports of its lan.conf and waits; exit gives up at once; port-taken
# lets another program listen on the VM port first and then fails to bind
# it. Every pid that holds a port is appended to FAKE_SIM_PIDS.
cat >"$work/fake_ipmi_sim.py" <<'PY'
import os, socket, sys, time
args = sys.argv[1:]
words = open(args[args.index("-c") + 1]).read().split()
lan_port = int(words[words.index("addr") + 2])
vm_port = int(words[words.index("serial") + 3])
mode = os.environ.get("FAKE_SIM_MODE", "serve")

def note(pid):
    with open(os.environ["FAKE_SIM_PIDS"], "a") as f:
        f.write("%d\n" % pid)

def listen(port):
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", port))
    s.listen()
    return s

if mode == "exit":
    print("ipmi_sim stand-in: giving up", file=sys.stderr)
    sys.exit(1)
if mode == "port-taken":
    ready, told = os.pipe()
    other = os.fork()
    if other == 0:
        held = listen(vm_port)
        os.write(told, b"x")
        time.sleep(600)
        os._exit(0)
    note(other)
    os.read(ready, 1)
    try:
        listen(vm_port)
    except OSError as e:
        print("Unable to open socket: %s" % e.strerror, file=sys.stderr)
        sys.exit(1)
note(os.getpid())
vm = listen(vm_port)
lan = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
lan.bind(("127.0.0.1", lan_port))
while True:
    time.sleep(1)
PY
cat >"$work/bin/ipmi_sim" <<SH
#!/bin/bash
exec python3 "$work/fake_ipmi_sim.py" "\$@"
SH
printf '#!/bin/bash\nexit 1\n' >"$work/bin/ipmitool"
printf '#!/bin/bash\nexit 1\n' >"$work/bin/ipmi-sel"
# The cases of bmc_boot_test.sh never come to decoding: a stand-in decoder.
printf '#!/bin/bash\nexit 1\n' >"$work/elogdecode"
chmod +x "$work/bin/ipmi_sim" "$work/bin/ipmitool" "$work/bin/ipmi-sel" "$work/elogdecode"
printf 'stand-in firmware' >"$work/OVMF.fd"
printf 'MZ' >"$work/harness.efi"

. "$here/../helpers/pass_fail.sh"
# Counts case NAME: passed when PROBLEM is empty, else failed, showing it and
# the end of the script's OUTPUT.
#   record_case NAME PROBLEM OUTPUT
record_case() { check_result "$1" "$2" "$(tail -n 15 <<<"$3")"; }

# case NAME EXPECTED_STATUS MESSAGE_PART MODE CONSOLE [extra args]
run_case() {
  local name=$1 want_status=$2 want_message=$3 mode=$4 console=$5
  shift 5
  local out status
  out=$(FAKE_MODE=$mode FAKE_CONSOLE=$console FAKE_PID_FILE="$work/$name.pid" FAKE_FAIL_SCENARIO=${FAIL_SCENARIO:-} \
        PATH="$work/bin:$PATH" bash "$here/boot_test.sh" --harness "$work/harness.efi" \
        --work "$work/$name" --ovmf "$work/OVMF.fd" "$@" 2>&1)
  status=$?
  local problem=""
  if { [ "$want_status" = "fail" ] && [ "$status" -eq 0 ]; } || { [ "$want_status" = "pass" ] && [ "$status" -ne 0 ]; }; then
    problem=" (status $status, wanted $want_status)"
  fi
  case "$out" in *"$want_message"*) ;; *) problem="$problem; no '$want_message'" ;; esac
  if [ "$mode" = "hang" ] && [ -f "$work/$name.pid" ] && kill -0 "$(cat "$work/$name.pid")" 2>/dev/null; then
    problem="$problem; the hanging stand-in is still running"
    kill "$(cat "$work/$name.pid")" 2>/dev/null
  fi
  record_case "$name" "$problem" "$out"
}

run_case clean-run pass "scenario standard passed: 2 passed, 0 failed" exit 'PASS a\nPASS b\n2 passed, 0 failed\n'
run_case failed-check fail "scenario standard: 1 passed, 1 failed" exit 'PASS a\nFAIL b\n1 passed, 1 failed\n'
run_case no-summary fail "printed no summary line" exit 'PASS a\nPASS b\n'
run_case summary-not-alone fail "printed no summary line" exit 'x 2 passed, 0 failed\n'
run_case nothing-passed fail "0 passed, 0 failed" exit '0 passed, 0 failed\n'
run_case fail-line-despite-summary fail "FAIL lines despite the summary" exit 'FAIL a\n3 passed, 0 failed\n'
run_case qemu-crashed fail "QEMU exited with status 3" crash 'PASS a\n1 passed, 0 failed\n'
run_case qemu-hangs fail "no shutdown within 2 s" hang 'PASS a\n' --timeout 2
# The harness's banner before the first-output limit: the boot goes on to its timeout.
run_case qemu-hangs-after-output fail "no shutdown within 3 s" hang \
  'ErrorLogDxe boot test: scenario standard\nPASS a\n' --timeout 3 --first-output-timeout 1
# A firmware that never starts the harness fails at the first-output limit,
# also when something else (the test peers of a flash boot) wrote to the console.
silent_message="the harness printed no 'ErrorLogDxe boot test: scenario ' line within 1 s; $work/OVMF.fd did not boot it"
run_case firmware-silent fail "$silent_message" hang '' --timeout 120 --first-output-timeout 1
run_case firmware-other-output-only fail "$silent_message" hang 'test peers: installed logger early (log type 0): Success\n' \
  --timeout 120 --first-output-timeout 1
FAIL_SCENARIO=join-registry run_case second-scenario-fails fail "scenario join-registry: 4 passed, 1 failed" exit \
  '1 passed, 0 failed\n' standard join-registry

# Missing tools are failures with a clear message, never a skip.
out=$(PATH="$work/nobin" /bin/bash "$here/boot_test.sh" --harness "$work/harness.efi" --work "$work/noqemu" 2>&1)
if [ $? -ne 0 ] && [[ "$out" == *"qemu-system-x86_64 not found"* ]]; then
  check_pass qemu-missing
else
  check_fail qemu-missing "$out"
fi
run_case ovmf-missing fail "OVMF image not found" exit '1 passed, 0 failed\n' --ovmf "$work/absent/OVMF.fd"

# Starts a script in the background against hanging stand-ins, sends it
# SIGTERM once the stand-in QEMU runs, and checks that it ends at once with
# status 143 and leaves none of the processes it started running.
#   term_case NAME SCRIPT [SCRIPT ARGUMENTS...]
term_case() {
  local name=$1 script=$2
  local pid_file="$work/$name.pid" sim_pids="$work/$name.sim-pids"
  FAKE_MODE=hang FAKE_CONSOLE='PASS a\n' FAKE_PID_FILE="$pid_file" FAKE_SIM_MODE=serve FAKE_SIM_PIDS="$sim_pids" \
    PATH="$work/bin:$PATH" bash "$here/$script" --harness "$work/harness.efi" --work "$work/$name" \
    --ovmf "$work/OVMF.fd" --timeout 300 "${@:3}" >"$work/$name.out" 2>&1 &
  local pid=$!
  local problem=""
  for _ in $(seq 1 300); do
    [ -s "$pid_file" ] && break
    sleep 0.1
  done
  [ -s "$pid_file" ] || problem="; the stand-in QEMU never started"
  kill -TERM "$pid"
  local ended=0
  for _ in $(seq 1 150); do
    if ! kill -0 "$pid" 2>/dev/null; then ended=1; break; fi
    sleep 0.1
  done
  if [ "$ended" -eq 1 ]; then
    wait "$pid"
    local status=$?
    [ "$status" -eq 143 ] || problem="$problem; exit status $status, not 143"
  else
    problem="$problem; still running 15 s after SIGTERM"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
  local left
  for left in $(cat "$pid_file" "$sim_pids" 2>/dev/null); do
    if kill -0 "$left" 2>/dev/null; then
      problem="$problem; process $left left running"
      kill "$left" 2>/dev/null
    fi
  done
  record_case "$name" "$problem" "$(cat "$work/$name.out")"
}

term_case sigterm-ends-the-boot boot_test.sh
term_case bmc-sigterm-ends-the-boot-and-the-bmc bmc_boot_test.sh --decoder "$work/elogdecode"

# bmc_boot_test.sh boots nothing without an ipmi_sim of its own that is
# alive and holds both ports, or without a decoder, and says why.
#   bmc_case NAME SIM_MODE DECODER MESSAGE_PART...
bmc_case() {
  local name=$1 mode=$2 decoder=$3
  shift 3
  local pid_file="$work/$name.pid" sim_pids="$work/$name.sim-pids"
  local out status
  out=$(FAKE_MODE=exit FAKE_CONSOLE='1 passed, 0 failed\n' FAKE_PID_FILE="$pid_file" FAKE_SIM_MODE=$mode \
        FAKE_SIM_PIDS="$sim_pids" PATH="$work/bin:$PATH" bash "$here/bmc_boot_test.sh" \
        --harness "$work/harness.efi" --work "$work/$name" --ovmf "$work/OVMF.fd" --decoder "$decoder" 2>&1)
  status=$?
  local problem=""
  [ "$status" -ne 0 ] || problem="; it passed"
  [ ! -e "$pid_file" ] || problem="$problem; it booted"
  local part
  for part in "$@"; do
    case "$out" in *"$part"*) ;; *) problem="$problem; no '$part'" ;; esac
  done
  local left
  for left in $(cat "$sim_pids" 2>/dev/null); do
    kill "$left" 2>/dev/null
  done
  record_case "$name" "$problem" "$out"
}

bmc_case bmc-sim-exits exit "$work/elogdecode" "it exited with status 1" "(attempt 3 of 3)" \
  "ipmi_sim stand-in: giving up" \
  "no ipmi_sim of this test could be started and bound on free loopback ports in 3 attempts; nothing booted"
bmc_case bmc-vm-port-taken port-taken "$work/elogdecode" "it exited with status 1; tcp port" \
  "is held by another process" "Address already in use" "(attempt 3 of 3)" "nothing booted"
# The test builds no decoder itself: a missing one is a failure before anything starts.
bmc_case bmc-decoder-missing serve "$work/absent/elogdecode" \
  "elogdecode not found at '$work/absent/elogdecode': build elogdecode first: cmake --build --preset host --target elogdecode"

check_finish "boot_test self-test"
