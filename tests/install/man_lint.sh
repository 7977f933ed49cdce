#!/bin/sh
# The manual pages: formatted with every groff warning on, any message fails
# the page; and the version in the title line is the project's.
# Usage: man_lint.sh GROFF VERSION PAGE...
set -u
groff=$1
version=$2
shift 2
status=0
for page in "$@"; do
  if ! out=$("$groff" -man -ww -z "$page" 2>&1) || [ -n "$out" ]; then
    printf '%s:\n%s\n' "$page" "$out"
    status=1
  fi
  if ! head -n 1 "$page" | grep -q "\"Quillboard $version\""; then
    echo "$page: the title line does not name Quillboard $version"
    status=1
  fi
done
exit $status
