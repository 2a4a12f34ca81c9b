#!/usr/bin/env bash
# Flies the default panel through the built-in flight: the frames and the
# page that plays them, and the picture of the panel's mouse areas it links.
# usage: demo.sh NATIVE_BUILD_DIR OUT_DIR
set -euo pipefail
build=$1
out=$2
mkdir -p "$out"
"$build/bin/panelhost" run --density 2 --out "$out"
echo "demo: open $out/index.html (it links $out/mouse_areas.png, the panel's mouse areas)"
echo "demo: to work the panel live in a browser, run: make serve   (then open http://127.0.0.1:8080/)"
