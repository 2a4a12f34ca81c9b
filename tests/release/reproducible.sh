#!/usr/bin/env bash
# Two builds of the same sources, in two folders of different names and
# depths, one after the other: the .gau files are the same byte for byte,
# and so are the zips packed from them (file dates, modes and order of the
# inputs differ on purpose). Only the three modules are built, without the
# compiler cache, so that each build really compiles.
#   reproducible.sh SOURCE_DIR
set -u
source=$1
source "$(dirname "$0")/../cli/scratch.sh"
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
export CCACHE_DISABLE=1

# The tree as it stands: tracked files and new ones not ignored.
copy_tree() {
  mkdir -p "$1"
  (cd "$source" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 -I{} sh -c 'test -e "{}" && printf "%s\0" "{}"' | tar --null -T - -cf -) | tar -xf - -C "$1"
}

a=$tmp/a
b=$tmp/second/folder-b
for dir in "$a" "$b"; do
  copy_tree "$dir" || { fail "cannot copy the tree to $dir"; continue; }
  cmake -S "$dir" -B "$dir/build" -DCMAKE_TOOLCHAIN_FILE="$dir/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release \
    >"$tmp/log" 2>&1 && cmake --build "$dir/build" -j2 --target Kestrum Navrel Chronel >>"$tmp/log" 2>&1 ||
    { fail "the build in $dir failed: $(tail -20 "$tmp/log")"; continue; }
  sleep 1  # the second build a little later than the first
done
for m in Kestrum Navrel Chronel; do
  cmp "$a/build/gauges/$m.gau" "$b/build/gauges/$m.gau" || fail "$m.gau differs between the two builds"
done

# The zip: same files, other dates, modes and creation order.
for dir in "$a" "$b"; do
  mkdir -p "$dir/pages/img"
  printf 'index\n' >"$dir/pages/index.html"
  printf 'png\n' >"$dir/pages/img/Vsi.png"
done
touch -d '2001-02-03 04:05:06' "$a/pages/index.html"
chmod 600 "$b/pages/img/Vsi.png"
for dir in "$a" "$b"; do
  /usr/bin/python3 "$dir/tools/dist.py" --version-file "$dir/build/version/build_version.txt" \
    --modules "$dir/build/gauges" --pages "$dir/pages" --install "$dir/docs/INSTALL.md" --out "$dir/dist" \
    >"$tmp/log" 2>&1 || fail "dist.py in $dir: $(cat "$tmp/log")"
done
za=$(ls "$a"/dist/*.zip 2>/dev/null)
zb=$(ls "$b"/dist/*.zip 2>/dev/null)
[ -n "$za" ] && [ "$(basename "$za")" = "$(basename "$zb")" ] || fail "the zips are named '$za' and '$zb'"
cmp "$za" "$zb" || fail "the two zips differ"

[ $failed -eq 0 ] && echo "reproducible: all passed"
exit $failed
