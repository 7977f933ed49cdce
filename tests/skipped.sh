#!/bin/sh
# After ctest: why each skipped test was skipped, as the test said it (the
# setting that would run it), since ctest itself only lists their names.
# Usage: skipped.sh BUILD_DIR
log=$1/Testing/Temporary/LastTest.log
[ -f "$log" ] || exit 0
awk '
  / Skipped$/ { reason = ""; taking = 1; next }
  taking && /^\[  SKIPPED \] / {
    name = $4
    if (!(name in seen)) { seen[name] = 1; lines[++n] = "  " name ": " reason }
    taking = 0; next
  }
  taking { reason = reason (reason == "" ? "" : " ") $0 }
  END {
    if (n == 0) exit
    print "Why the skipped tests were skipped:"
    for (i = 1; i <= n; ++i) print lines[i]
  }' "$log"
