#!/usr/bin/env bash
# Runs every fuzz target for longer: 600 seconds each unless FUZZ_SECONDS
# says otherwise. Arguments are passed on to fuzz/run-all.sh.
export FUZZ_SECONDS=${FUZZ_SECONDS:-600}
exec "$(dirname "$0")/run-all.sh" "$@"
