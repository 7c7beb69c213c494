#!/bin/sh
# Every writable static of the driver must live in the drvstate section, where
# the host build restores it to its load-time value before each test. A
# writable object anywhere else would carry state from one test to the next.
# The sanitizers' own unnamed source-location records are not driver state.
set -eu
library=$1
found=$(objdump -t "$library" | awk '
  $0 ~ / O / {
    for (i = 1; i <= NF; i++) if ($i == "O") { section = $(i + 1); break }
    if ($NF ~ /^__unnamed_[0-9]+$/) next
    if (section ~ /^\.bss/ || (section ~ /^\.data/ && section !~ /^\.data\.rel\.ro/) || section == "COMMON")
      print section, $NF
  }')
if [ -n "$found" ]; then
  echo "driver statics outside drvstate:"
  echo "$found"
  exit 1
fi
count=$(objdump -t "$library" | grep -c ' drvstate' || true)
echo "all writable driver statics are in drvstate (${count} symbols)"
[ "$count" -gt 0 ]
