# Sourced by the shell tests: a scratch folder removed on exit, and a count of
# the checks that failed, each named on stdout.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
