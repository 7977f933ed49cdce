#!/bin/sh
# `cmake --install` into a fresh prefix puts both programs, the picture, the
# manual pages (compressed, as Debian ships them), the README, the copyright
# statement, the changelog and the examples where a sysop (and the package)
# expects them.
# Usage: layout.sh CMAKE BUILD_DIR SOURCE_DIR
set -u
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$1" --install "$2" --prefix "$prefix" >/dev/null || exit 1
status=0
doc=share/doc/quillboard
for file in bin/quilbord bin/quconf share/quilbord/qugrn.ans share/man/man1/quilbord.1.gz \
            share/man/man1/quconf.1.gz $doc/README.md $doc/copyright $doc/changelog.Debian.gz \
            $doc/examples/DOOR.SYS $doc/examples/enigma-start.sh $doc/examples/mystic-start.sh \
            $doc/examples/magicka-start.sh $doc/examples/talisman-start.sh; do
  [ -s "$prefix/$file" ] || { echo "missing: $file"; status=1; }
done
for program in bin/quilbord bin/quconf; do
  [ -x "$prefix/$program" ] || { echo "not executable: $program"; status=1; }
done
for page in quilbord quconf; do
  gzip -dc "$prefix/share/man/man1/$page.1.gz" | cmp -s - "$3/share/man/$page.1" ||
    { echo "share/man/man1/$page.1.gz is not the page of the source tree"; status=1; }
done
exit $status
