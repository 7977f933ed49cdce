#!/bin/sh
# `cmake --install` into a fresh prefix puts both programs, the picture, the
# manual pages and the README where a sysop (and the package) expects them.
# Usage: layout.sh CMAKE BUILD_DIR
set -u
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$1" --install "$2" --prefix "$prefix" >/dev/null || exit 1
status=0
for file in bin/quilbord bin/quconf share/quilbord/qugrn.ans share/man/man1/quilbord.1 \
            share/man/man1/quconf.1 share/doc/quillboard/README.md; do
  [ -s "$prefix/$file" ] || { echo "missing: $file"; status=1; }
done
for program in bin/quilbord bin/quconf; do
  [ -x "$prefix/$program" ] || { echo "not executable: $program"; status=1; }
done
exit $status
