#!/bin/sh
# door/startorder.ld names the functions a call's start runs, for the release
# link to put side by side. A function renamed since the list was written
# drops out of it without a word and the start touches more pages again, so
# every name of the door's own code in the list must still be a function of
# the door (clone suffixes the optimiser adds aside).
# Usage: startorder.sh NM DOOR LIST
set -u
nm=$1
door=$2
list=$3
defined=$(mktemp)
trap 'rm -f "$defined"' EXIT
"$nm" --defined-only "$door" | awk '{print $3}' | sort -u > "$defined"
stale=$(grep -o '\.text\._ZN[0-9]*\(base\|door\|termlib\|services\|config\)[^)]*' "$list" |
  sed -e 's/^\.text\.//' -e 's/\.\(isra\|part\|constprop\|cold\)\(\.[0-9]*\)\{0,1\}//g' |
  sort -u | grep -vxFf "$defined")
if [ -n "$stale" ]; then
  echo "door/startorder.ld names functions the door no longer has:"
  echo "$stale"
  echo "rewrite it after a release build: make bench && sh bench/startorder.sh"
  exit 1
fi
