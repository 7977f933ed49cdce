#!/bin/sh
# Writes door/startorder.ld, the list of the functions a call runs from the
# door's start until it waits at the add question, which the release link
# puts side by side at the front of the code (see CMakeLists.txt). The pages
# of code a start touches are then a few, not a few from every part of the
# program; names no longer in the program are passed over by the linker, so
# a stale list costs memory, never correctness.
#
# Run after a release build (make bench), with valgrind installed:
#   sh bench/startorder.sh [build/release]
# It runs the door once as a BBS would for a caller on a pipe (DOOR.SYS for
# COM1, the line set to code page 437), under callgrind until the question.
set -eu
LC_ALL=C
export LC_ALL
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$source_dir/build/release}" && pwd)
door=$build/quilbord
out=$source_dir/door/startorder.ld
command -v valgrind >/dev/null 2>&1 || { echo "startorder: valgrind is needed" >&2; exit 1; }
[ -x "$door" ] || { echo "startorder: no $door (make bench first)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$source_dir/share/qugrn.ans" "$source_dir/share/examples/DOOR.SYS" .
printf 'CHARSET=CP437\n' > quilbord.ports

# Waits until the door's output holds the question (at most about 60 s).
asked() {
  i=0
  until grep -q 'add a line?' "$1" 2>/dev/null; do
    i=$((i + 1))
    [ $i -le 600 ] || { echo "startorder: the door did not ask its question" >&2; exit 1; }
    sleep 0.1
  done
}

# A first call creates the settings and the wall, as the starts measured find them.
mkfifo line
sleep 600 > line &
holder=$!
setsid "$door" DOOR.SYS < line > first.out 2>/dev/null &
first=$!
asked first.out
kill -TERM "$first"; wait "$first" || true
kill "$holder"; wait "$holder" 2>/dev/null || true

sleep 600 > line &
holder=$!
setsid valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/profile" \
  "$door" DOOR.SYS < line > second.out 2>valgrind.log &
profiled=$!
asked second.out
callgrind_control --dump "$profiled" >/dev/null 2>&1 || callgrind_control -d >/dev/null
sleep 1
kill -TERM "$profiled" 2>/dev/null || true; wait "$profiled" || true
kill "$holder"; wait "$holder" 2>/dev/null || true

# Every function of the door's code that the profile names, with the other
# names of its code (a constructor's two names share one section).
sed -n 's/^c\{0,1\}fn=([0-9]*) //p' profile.* | sort -u > ran
nm "$door" | awk '$2 ~ /^[tTwW]$/ { print $1, $3 }' > symbols
awk 'NR == FNR { ran[$1] = 1; next } ($2 in ran) { print $1 }' ran symbols | sort -u > addresses
awk 'NR == FNR { at[$1] = 1; next } ($1 in at) { print $2 }' addresses symbols | sort -u > defined
{
  echo "/* The functions a call runs from the door's start until it waits at the add"
  echo "   question (written by bench/startorder.sh): put side by side at the front of"
  echo "   the code, so that a start touches a few pages of it. */"
  echo "SECTIONS {"
  echo "  .text.start : {"
  grep -v '^_GLOBAL__sub_I_' defined | sed 's/.*/    *(.text.&)/'
  echo "  }"
  echo "} INSERT BEFORE .text;"
} > "$out"
echo "startorder: $(grep -c '\*(' "$out") functions in $out"
