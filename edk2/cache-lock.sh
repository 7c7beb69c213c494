# The lock of an EDK2 cache (sourced by fetch-source and build-platform): one
# run at a time over its fetch, unpack and builds. cache_lock CACHE STEP takes
# CACHE/lock on descriptor 9 for the rest of the script, or keeps it when
# descriptor 9 already holds it (fetch-source called by build-platform). While
# another run holds it, one line names that run, then it waits. The caller's
# die() reports a failure.

cache_lock() {
  local cache=$1 step=$2 lock=$1/lock reason
  if [ -e "/proc/$$/fd/9" ] && [ "/proc/$$/fd/9" -ef "$lock" ]; then
    return 0
  fi
  reason=$( { exec 9>>"$lock"; } 2>&1) || die "cannot open the cache's lock $lock: ${reason##*: }"
  exec 9>>"$lock"
  if ! flock -n 9; then
    echo "$step: waiting for the cache's lock $lock, held by $(head -c 200 "$lock" 2>/dev/null | head -n 1)"
    flock 9 || die "cannot lock $lock"
  fi
  # Who holds it, for a run that waits.
  printf 'pid %s (%s, since %s UTC)\n' "$$" "$step" "$(date -u +%H:%M:%S)" >"$lock" ||
    die "cannot write the cache's lock $lock"
}
