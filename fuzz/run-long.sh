#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) for a number of inputs each,
# side by side, with no time limit: the long run that the short runs of
# fuzz/run-all.sh (CI's) cannot stand in for.
#
#   fuzz/run-long.sh [COUNT] [what...]     COUNT defaults to 10000000
#
# FUZZ_FORK=N runs each target in N worker processes, which share the
# count (for a target whose inputs are large, such as conversion).
# Prints, for each target, its seconds, executions and executions per
# second; exits non-zero when a target finds anything (see fuzz/run-all.sh).
set -uo pipefail
count=10000000
if [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then
  count=$1
  shift
fi
export FUZZ_RUNS=$count
# Without AddressSanitizer, for speed (fuzz/README.md, "Speed"); FUZZ_ASAN=ON
# keeps it.
export FUZZ_ASAN=${FUZZ_ASAN:-OFF}
exec "$(dirname "$0")/run-all.sh" "$@"
