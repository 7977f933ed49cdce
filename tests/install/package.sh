#!/bin/sh
# The Debian package as a Debian user gets it: lintian's verdict (no error,
# no warning) where lintian is installed, the files it holds, programs built
# hardened and stripped as Debian does it, and a whole call, on pipes, with
# the door unpacked from the package. With QUILL_INSTALL_CHECK=1, as root,
# the package is also installed with dpkg, called, and removed again, which
# must leave none of its files behind.
# Usage: package.sh DEB
set -u
deb=$1
status=0
fail() { echo "package-check: $*"; status=1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if command -v lintian >/dev/null 2>&1; then
  # Informational tags are shown but do not fail; a lintian run as root says
  # it would rather not be, which is no verdict on the package.
  if ! lintian --fail-on error,warning --info "$deb" 2>"$work/lintian.err"; then
    grep -v 'running with root privileges' "$work/lintian.err"
    fail "lintian reports errors or warnings"
  else
    echo "package-check: lintian accepts $(basename "$deb")"
  fi
else
  echo "package-check: lintian not found, the package's lint is skipped (apt-get install lintian)"
fi

dpkg-deb -c "$deb" | awk '{ print $6 }' >"$work/contents"
for file in usr/bin/quilbord usr/bin/quconf usr/share/quilbord/qugrn.ans \
            usr/share/man/man1/quilbord.1.gz usr/share/man/man1/quconf.1.gz \
            usr/share/doc/quillboard/README.md usr/share/doc/quillboard/copyright \
            usr/share/doc/quillboard/changelog.Debian.gz usr/share/doc/quillboard/examples/DOOR.SYS \
            usr/share/doc/quillboard/examples/enigma-start.sh usr/share/doc/quillboard/examples/mystic-start.sh \
            usr/share/doc/quillboard/examples/magicka-start.sh \
            usr/share/doc/quillboard/examples/talisman-start.sh usr/share/lintian/overrides/quillboard; do
  grep -qx "./$file" "$work/contents" || fail "not in the package: $file"
done

unpacked=$work/root
dpkg-deb -x "$deb" "$unpacked"
for script in "$unpacked"/usr/share/doc/quillboard/examples/*.sh; do
  sh -n "$script" || fail "example $(basename "$script") is no shell script"
done
for program in quilbord quconf; do
  binary=$unpacked/usr/bin/$program
  readelf -S -W "$binary" | grep -q ' \.comment ' && fail "$program keeps its .comment section"
  readelf -d -W "$binary" | grep -q 'FLAGS_1.*NOW.*PIE' || fail "$program is not PIE with bind-now"
  readelf -l -W "$binary" | grep -q GNU_RELRO || fail "$program has no relro segment"
  readelf --dyn-syms -W "$binary" | grep -q __stack_chk_fail || fail "$program has no stack protector"
done
readelf --dyn-syms -W "$unpacked/usr/bin/quilbord" | grep -q '__[a-z]*_chk@' ||
  fail "quilbord calls no fortified function"

# A call as a BBS makes it, the caller on a pipe in each direction: the
# caller declines at the add question and leaves at the pause. Each wait is
# bounded; it only keeps a broken door from hanging the check.
call() {
  door=$1
  dir=$work/door
  rm -rf "$dir" && mkdir "$dir" || return 1
  cp "$2/qugrn.ans" "$3/DOOR.SYS" "$dir/" || return 1
  mkfifo "$dir/keys"
  (cd "$dir" && { "$door" DOOR.SYS <keys 2>errors; echo $? >code; }) | cat >"$dir/seen" &
  exec 3>"$dir/keys"
  waitFor() {
    n=0
    until grep -q "$1" "$dir/seen" 2>/dev/null; do
      n=$((n + 1))
      [ $n -le 150 ] || { echo "no \"$1\" from $door: $(cat "$dir/errors" 2>/dev/null)"; return 1; }
      sleep 0.1
    done
  }
  ok=0
  if waitFor 'Ya wanna add a line?'; then
    printf 'n\r' >&3
    waitFor 'Slap A Key' && printf ' ' >&3 && ok=1
  fi
  exec 3>&-
  wait
  [ $ok = 1 ] && [ "$(cat "$dir/code")" = 0 ] && grep -q 'Program ended. Returned to BBS' "$dir/quilbord.log"
}
call "$unpacked/usr/bin/quilbord" "$unpacked/usr/share/quilbord" "$unpacked/usr/share/doc/quillboard/examples" ||
  fail "a piped call with the unpacked door did not end as it should"

if [ "${QUILL_INSTALL_CHECK:-}" != 1 ] || [ "$(id -u)" != 0 ]; then
  echo "package-check: the package is not installed and removed (set QUILL_INSTALL_CHECK=1, as root, to try that)"
elif dpkg-query -W -f='${Status}' quillboard 2>/dev/null | grep -q 'ok installed'; then
  echo "package-check: quillboard is installed already, the install and removal are skipped"
else
  if ! dpkg -i "$deb" >"$work/dpkg.log" 2>&1; then
    cat "$work/dpkg.log"
    fail "dpkg -i failed"
  else
    dpkg -L quillboard >"$work/files"
    [ "$(/usr/bin/quilbord --version | head -n 1)" = "quilbord (Quillboard) 1.0" ] || fail "installed quilbord --version"
    if command -v man >/dev/null 2>&1; then
      man -w quilbord >/dev/null 2>&1 || fail "man quilbord finds no page"
    fi
    call /usr/bin/quilbord /usr/share/quilbord /usr/share/doc/quillboard/examples ||
      fail "a piped call with the installed door did not end as it should"
    dpkg --purge quillboard >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg --purge failed"; }
    while read -r path; do
      # Directories the system shares (/usr/bin, ...) stay; the package's own go.
      if [ -d "$path" ]; then
        case $path in */quillboard|*/quilbord|*/examples) fail "left behind: $path" ;; esac
      elif [ -e "$path" ] || [ -L "$path" ]; then
        fail "left behind: $path"
      fi
    done <"$work/files"
    [ $status = 0 ] && echo "package-check: installed, called and removed without a trace"
  fi
fi
exit $status
