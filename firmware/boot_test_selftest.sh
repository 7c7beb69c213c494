#!/bin/bash
# Shows that boot_test.sh fails when it must: it runs the script against a
# stand-in qemu-system-x86_64 that prints chosen console output, exits badly
# or hangs, and against a missing QEMU or OVMF, and checks the exit status,
# the message, and that a hanging QEMU was ended by its process id.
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
printf 'stand-in firmware' >"$work/OVMF.fd"
printf 'MZ' >"$work/harness.efi"

passed=0
failed=0
# case NAME EXPECTED_STATUS MESSAGE_PART MODE CONSOLE [extra args]
run_case() {
  local name=$1 want_status=$2 want_message=$3 mode=$4 console=$5
  shift 5
  local out status
  out=$(FAKE_MODE=$mode FAKE_CONSOLE=$console FAKE_PID_FILE="$work/$name.pid" FAKE_FAIL_SCENARIO=${FAIL_SCENARIO:-} \
        PATH="$work/bin:$PATH" bash "$here/boot_test.sh" --harness "$work/harness.efi" \
        --work "$work/$name" --ovmf "$work/OVMF.fd" "$@" 2>&1)
  status=$?
  local ok=1
  if [ "$want_status" = "fail" ] && [ "$status" -eq 0 ]; then ok=0; fi
  if [ "$want_status" = "pass" ] && [ "$status" -ne 0 ]; then ok=0; fi
  case "$out" in *"$want_message"*) ;; *) ok=0 ;; esac
  if [ "$mode" = "hang" ] && [ -f "$work/$name.pid" ] && kill -0 "$(cat "$work/$name.pid")" 2>/dev/null; then
    echo "     the hanging stand-in is still running"
    kill "$(cat "$work/$name.pid")" 2>/dev/null
    ok=0
  fi
  if [ "$ok" -eq 1 ]; then
    passed=$((passed + 1))
    echo "PASS $name"
  else
    failed=$((failed + 1))
    echo "FAIL $name (status $status, wanted $want_status with '$want_message'):"
    echo "$out" | sed 's/^/     /' | tail -n 15
  fi
}

run_case clean-run pass "scenario standard passed: 2 passed, 0 failed" exit 'PASS a\nPASS b\n2 passed, 0 failed\n'
run_case failed-check fail "scenario standard: 1 passed, 1 failed" exit 'PASS a\nFAIL b\n1 passed, 1 failed\n'
run_case no-summary fail "printed no summary line" exit 'PASS a\nPASS b\n'
run_case summary-not-alone fail "printed no summary line" exit 'x 2 passed, 0 failed\n'
run_case nothing-passed fail "0 passed, 0 failed" exit '0 passed, 0 failed\n'
run_case fail-line-despite-summary fail "FAIL lines despite the summary" exit 'FAIL a\n3 passed, 0 failed\n'
run_case qemu-crashed fail "QEMU exited with status 3" crash 'PASS a\n1 passed, 0 failed\n'
run_case qemu-hangs fail "no shutdown within 2 s" hang 'PASS a\n' --timeout 2
FAIL_SCENARIO=join-registry run_case second-scenario-fails fail "scenario join-registry: 4 passed, 1 failed" exit \
  '1 passed, 0 failed\n' standard join-registry

# Missing tools are failures with a clear message, never a skip.
out=$(PATH="$work/nobin" /bin/bash "$here/boot_test.sh" --harness "$work/harness.efi" --work "$work/noqemu" 2>&1)
if [ $? -ne 0 ] && [[ "$out" == *"qemu-system-x86_64 not found"* ]]; then
  passed=$((passed + 1)); echo "PASS qemu-missing"
else
  failed=$((failed + 1)); echo "FAIL qemu-missing: $out"
fi
run_case ovmf-missing fail "OVMF image not found" exit '1 passed, 0 failed\n' --ovmf "$work/absent/OVMF.fd"

echo "boot_test self-test: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
