# PASS/FAIL counting of the project's test scripts (sourced), in the line
# format of pass_fail.py: "PASS name", or "FAIL name" with what differed
# below it, and a last line "STAGE: N passed, N failed".
#
#   check_pass NAME
#   check_fail NAME [DETAIL]
#   check_result NAME PROBLEM [DETAIL]   passed when PROBLEM is empty
#   check_count LOG                      adds the PASS and FAIL lines of LOG
#   check_finish STAGE                   prints the total; 0 only with no failure

checks_passed=0
checks_failed=0

check_pass() {
  checks_passed=$((checks_passed + 1))
  echo "PASS $1"
}

check_fail() {
  checks_failed=$((checks_failed + 1))
  echo "FAIL $1"
  [ -z "${2:-}" ] || printf '%s\n' "$2" | sed 's/^/     /'
}

check_result() {
  if [ -z "$2" ]; then check_pass "$1"; else check_fail "$1$2" "${3:-}"; fi
}

check_count() {
  checks_passed=$((checks_passed + $(grep -c '^PASS ' "$1")))
  checks_failed=$((checks_failed + $(grep -c '^FAIL ' "$1")))
}

check_finish() {
  echo "$1: ${checks_passed} passed, ${checks_failed} failed"
  [ "$checks_failed" -eq 0 ]
}
