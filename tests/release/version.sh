#!/usr/bin/env bash
# The build's version: cmake/version.cmake on small checkouts of its own
# (committed, changed, not a checkout, a malformed VERSION), and what
# panelhost --version says in this build.
#   version.sh PANELHOST BUILD_DIR SOURCE_DIR
set -u
host=$1
build=$2
source=$3
source "$(dirname "$0")/../cli/scratch.sh"

version_of() {  # DIR: the BUILD line the script writes for it
  rm -rf "$tmp/out"
  cmake -DSOURCE_DIR="$1" -DOUT_DIR="$tmp/out" -P "$source/cmake/version.cmake" >"$tmp/log" 2>&1 || return 1
  sed -n 's/^BUILD=//p' "$tmp/out/build_version.txt"
}

repo=$tmp/repo
mkdir -p "$repo"
git -C "$repo" init -q
printf '2.3.4\n' >"$repo/VERSION"
printf 'a\n' >"$repo/file"
git -C "$repo" add VERSION file
git -C "$repo" -c user.name=t -c user.email=t@localhost commit -q -m one
commit=$(git -C "$repo" rev-parse HEAD)
short=${commit:0:12}

got=$(version_of "$repo") || fail "a committed tree: $(cat "$tmp/log")"
[ "$got" = "2.3.4+$short" ] || fail "a committed tree gives '$got', not 2.3.4+$short"
grep -qx "COMMIT=$commit" "$tmp/out/build_version.txt" || fail "no full commit in $(cat "$tmp/out/build_version.txt")"
grep -q '^#define PANEL_VERSION_NUMBERS 2,3,4,0$' "$tmp/out/build_version.h" || fail "numbers: $(cat "$tmp/out/build_version.h")"

# Untracked files leave the version alone; a changed tracked file marks it.
printf 'x\n' >"$repo/untracked"
got=$(version_of "$repo")
[ "$got" = "2.3.4+$short" ] || fail "an untracked file gives '$got'"
printf 'b\n' >"$repo/file"
got=$(version_of "$repo")
[ "$got" = "2.3.4+$short-dirty" ] || fail "a changed file gives '$got', not 2.3.4+$short-dirty"
git -C "$repo" add file
got=$(version_of "$repo")
[ "$got" = "2.3.4+$short-dirty" ] || fail "a staged change gives '$got'"

# The files are written again only when their text changes.
touch -d '2001-01-01' "$tmp/out/build_version.h"
cmake -DSOURCE_DIR="$repo" -DOUT_DIR="$tmp/out" -P "$source/cmake/version.cmake" >/dev/null 2>&1
[ "$(stat -c %Y "$tmp/out/build_version.h")" = "$(date -d 2001-01-01 +%s)" ] ||
  fail "an unchanged version rewrote build_version.h (everything that reads it would build again)"

# Not a checkout: VERSION alone.
mkdir "$tmp/plain"
printf '1.2.3\n' >"$tmp/plain/VERSION"
got=$(version_of "$tmp/plain")
[ "$got" = "1.2.3" ] || fail "a tree without git gives '$got'"

# A VERSION that is no MAJOR.MINOR.PATCH, or too large for the resource.
for bad in '1.2' 'v1.2.3' '1.2.3.4' '1.70000.0' ''; do
  printf '%s\n' "$bad" >"$tmp/plain/VERSION"
  version_of "$tmp/plain" >/dev/null && fail "VERSION '$bad' was taken"
  grep -q 'VERSION' "$tmp/log" || fail "VERSION '$bad': the error does not name the file: $(cat "$tmp/log")"
done

# This build's panelhost says the version it was built with.
want=$(sed -n 's/^BUILD=//p' "$build/version/build_version.txt")
release=$(tr -d '\n' <"$source/VERSION")
case "$want" in "$release"|"$release+"*) ;; *) fail "the build's version '$want' is not of VERSION $release" ;; esac
out=$("$host" --version 2>"$tmp/err")
rc=$?
[ $rc -eq 0 ] || fail "--version exits $rc"
[ "$out" = "panelhost $want" ] || fail "--version prints '$out', not 'panelhost $want'"
[ -s "$tmp/err" ] && fail "--version wrote to stderr: $(cat "$tmp/err")"
"$host" --version extra >/dev/null 2>"$tmp/err"
rc=$?
[ $rc -eq 2 ] || fail "--version with an argument exits $rc, not 2"
grep -q 'panelhost: ' "$tmp/err" || fail "--version with an argument: no message"

[ $failed -eq 0 ] && echo "version: all passed"
exit $failed
