# scratch.sh - sourced by the shell tests: a scratch folder $tmp removed at
# exit (a test with more to clean up sets its own trap and removes $tmp
# there), and fail() that marks the test failed and goes on.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
