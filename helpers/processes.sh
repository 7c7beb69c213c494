# Background processes of the project's test scripts (sourced): each one is
# started in the background and waited for, so that a signal to the script is
# handled while it runs, and each is ended by its own process id, on every
# path. A script sources this file and calls process_traps once.
#
#   some_command >LOG 2>&1 &
#   process_track $!            # ended by process_end_all on exit or signal
#   process_wait "$pid"         # its exit status; no longer tracked
#   process_end "$pid" SECONDS  # SIGTERM, SECONDS to go, then SIGKILL; reaped
#   process_run LOG COMMAND...  # the command tracked and waited for, its output
#                               # kept in LOG and shown; its exit status

tracked_pids=()

process_track() { tracked_pids+=("$1"); }

process_untrack() {
  local kept=() pid
  for pid in "${tracked_pids[@]}"; do
    [ "$pid" = "$1" ] || kept+=("$pid")
  done
  tracked_pids=("${kept[@]}")
}

process_wait() {
  local status
  wait "$1"
  status=$?
  process_untrack "$1"
  return $status
}

process_end() {
  local pid=$1 grace=${2:-2}
  if kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null
    local _
    for _ in $(seq 1 $((grace * 10))); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null
  fi
  wait "$pid" 2>/dev/null
  process_untrack "$pid"
}

process_run() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 &
  process_track $!
  process_wait $!
  local status=$?
  cat "$log"
  return $status
}

# The last started first: a boot before the simulator it talks to. A child
# script that ends its own children on SIGTERM gets PROCESS_GRACE seconds.
process_end_all() {
  local i
  for ((i = ${#tracked_pids[@]} - 1; i >= 0; i--)); do
    process_end "${tracked_pids[i]}" "${PROCESS_GRACE:-10}"
  done
  tracked_pids=()
}

process_traps() {
  trap process_end_all EXIT
  trap 'process_end_all; exit 130' INT
  trap 'process_end_all; exit 143' TERM
  trap 'process_end_all; exit 129' HUP
}
