#!/usr/bin/env bash
# Builds the firmware preset twice, into two fresh build folders, the second
# time from a copy of the sources at another path, and compares what a
# platform takes from it byte for byte: every image (the driver, the images of
# other settings, the harnesses, the test peers), every FFS file, the
# dependency expression and the flash images. One commit must build the same
# files every time, wherever its sources and its build folder lie.
#
#   firmware/reproducible_test.sh [--work DIR] [--jobs N]
#
# DIR (default build/reproducible) is emptied first and holds the two builds
# and the copy of the sources.
# Prints PASS or FAIL per file and "reproducible: N passed, N failed" last.
set -uo pipefail
cd "$(dirname "$0")/.."

work=build/reproducible
jobs=$(nproc)
while [ $# -gt 0 ]; do
  case $1 in
    --work) work=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    *) echo "usage: $0 [--work DIR] [--jobs N]" >&2; echo "reproducible: 0 passed, 1 failed"; exit 2 ;;
  esac
done

work=$(realpath -m "$work")
# The copy of the sources leaves out the build folders, git's data and the work folder.
excludes=(--exclude=./build --exclude=./.git --exclude=__pycache__)
case $work/ in "$PWD"/*) excludes+=("--exclude=./${work#"$PWD"/}") ;; esac

# What the platform build and the flash boots take; each must be there.
required=(ErrorLogDxe.efi ErrorLogDxe.ffs ErrorLogDxe.depex ErrorLogDxeSerial.efi ErrorLogDxeSerial.ffs
          ErrorLogDxeUartPci.efi ErrorLogDxeUartPci.ffs ErrorLogTestPeersDxe.efi ErrorLogTestPeersDxe.ffs
          ErrorLogHarness.efi OVMF-ErrorLogDxe.fd)

. helpers/pass_fail.sh
finish() { check_finish reproducible; exit $?; }

# The work folder is emptied: never one that holds the sources.
case $PWD/ in
  "$work"/*) check_fail "work folder $work holds the sources; name another"; finish ;;
esac
rm -rf "$work"
mkdir -p "$work/source"
if ! tar -cf - "${excludes[@]}" . | tar -C "$work/source" -xf -; then
  check_fail "copy of the sources in $work/source"
  finish
fi
for build in a b; do
  dir=$work/$build
  source=$PWD
  [ "$build" = b ] && source=$work/source
  if ! (cd "$source" && cmake --preset firmware -B "$dir") >"$work/$build.log" 2>&1 ||
     ! cmake --build "$dir" -j "$jobs" >>"$work/$build.log" 2>&1; then
    tail -20 "$work/$build.log"
    check_fail "firmware build $build (log: $work/$build.log)"
    finish
  fi
  check_pass "firmware build $build (sources in $source)"
done

outputs=$(cd "$work/a/firmware" && ls -- *.efi *.ffs *.depex *.fd 2>/dev/null | sort)
for file in "${required[@]}"; do
  grep -qxF "$file" <<<"$outputs" || check_fail "$file built"
done
for file in $(cd "$work/b/firmware" && ls -- *.efi *.ffs *.depex *.fd 2>/dev/null | sort); do
  grep -qxF "$file" <<<"$outputs" || check_fail "$file built by build b only"
done
for file in $outputs; do
  first=$work/a/firmware/$file
  second=$work/b/firmware/$file
  if [ ! -s "$first" ]; then
    check_fail "$file: empty"
  elif [ ! -f "$second" ]; then
    check_fail "$file: built by build a only"
  elif cmp -s "$first" "$second"; then
    check_pass "$file: the same $(stat -c %s "$first") bytes"
  else
    check_fail "$file: the builds differ ($(cmp -l "$first" "$second" | wc -l) bytes, first at $(cmp "$first" "$second" | sed -E 's/.*byte ([0-9]+).*/\1/'))"
  fi
done
finish
