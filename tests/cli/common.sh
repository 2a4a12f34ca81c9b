# common.sh - what every command-line test starts with, sourced by each:
# panelhost, the gauges and the resources as the test's first three
# arguments name them, a scratch folder removed at exit, fail() that marks
# the test failed and goes on, and the options that point panelhost at the
# gauges.
set -u
host=$1
gauges=$2
resources=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
common=(--modules "$gauges" --resources "$resources")
