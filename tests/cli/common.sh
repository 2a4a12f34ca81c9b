# common.sh - what every command-line test starts with, sourced by each:
# panelhost, the gauges and the resources as the test's first three
# arguments name them, a scratch folder removed at exit, fail() that marks
# the test failed and goes on, and the options that point panelhost at the
# gauges. The scratch folder and fail() come from scratch.sh.
set -u
host=$1
gauges=$2
resources=$3
source "$(dirname "${BASH_SOURCE[0]}")/scratch.sh"
common=(--modules "$gauges" --resources "$resources")
