#!/usr/bin/env bash
# docs/gauges/ is what the gauge pages generator writes from this build's
# modules: pages and pictures alike. When it fails, `make gauge-pages`
# writes them again (and the change belongs in the same commit).
#   pages_current.sh GAUGE_PAGES GAUGES_DIR SOURCE_DIR
set -u
pages=$1
gauges=$2
source=$3
source "$(dirname "$0")/../cli/scratch.sh"
"$pages" --module-dir "$gauges" --resources "$source/resources" --out "$tmp/gauges" >/dev/null ||
  { echo "FAIL: the pages generator failed"; exit 1; }
if ! diff -r "$tmp/gauges" "$source/docs/gauges" >"$tmp/diff"; then
  echo "FAIL: docs/gauges is not what the modules give; run 'make gauge-pages' and commit the result:"
  head -40 "$tmp/diff"
  exit 1
fi
echo "gauge pages: current ($(ls "$tmp/gauges" | wc -l) files and $(ls "$tmp/gauges/img" | wc -l) pictures)"
