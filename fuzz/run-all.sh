#!/usr/bin/env bash
# Builds the fuzz targets with clang in build-fuzz and runs each of them for
# a bounded time, side by side, on a scratch copy of its seed corpus (so the
# seeds in fuzz/corpus stay as they are).
#
#   fuzz/run-all.sh [what...]     e.g. fuzz/run-all.sh conversion line_input
#
# FUZZ_SECONDS sets the time per target (default 45); FUZZ_RUNS, when set,
# a number of inputs per target instead, with no time limit (see
# fuzz/run-long.sh). Prints, for each target, its seconds, executions and
# executions per second from libFuzzer's last stats line.
# Exits non-zero when a target finds anything (a broken property, a crash,
# a sanitizer report, a leak, a hang) or does not build; the input that did
# it is kept in build-fuzz/findings/. Without clang or libFuzzer it prints
# a "skipped: ..." line and exits 77, the status of a test left out.
set -uo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-45}
limit=(-max_total_time="$seconds")
what_limit="$seconds seconds each"
if [ -n "${FUZZ_RUNS:-}" ]; then
  limit=(-runs="$FUZZ_RUNS")
  what_limit="$FUZZ_RUNS inputs each"
fi
# FUZZ_FORK, when set, runs each target in that many worker processes
# (libFuzzer's fork mode); the input count is then theirs together.
if [ -n "${FUZZ_FORK:-}" ]; then
  limit+=(-fork="$FUZZ_FORK")
  what_limit="$what_limit, $FUZZ_FORK workers each"
fi
jobs=$(nproc 2>/dev/null || echo 2)
# FUZZ_ASAN=OFF builds the targets without AddressSanitizer (fuzz/run-long.sh
# does), in a build directory of their own.
asan=${FUZZ_ASAN:-ON}
build=build-fuzz
if [ "$asan" = OFF ]; then
  build=build-fuzz-long
fi

# The longest input each target is given: a float's four bytes; files that
# hold many lines; a working copy with lines and fields beyond a Text's
# 32,767 bytes; a command line well past the interpreter's 124 bytes.
declare -A max_len=([number_text]=4 [line_input]=4096 [conversion]=40000 [copy_command]=256)

if ! command -v clang++ >/dev/null 2>&1 || ! command -v clang >/dev/null 2>&1; then
  echo "skipped: fuzz targets need clang and clang++, which are not installed"
  exit 77
fi
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
  >"$probe/probe.cc"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cc" -o "$probe/probe" \
  >/dev/null 2>&1; then
  echo "skipped: clang++ cannot link with libFuzzer (-fsanitize=fuzzer)"
  exit 77
fi

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for source in fuzz/fuzz_*.cc; do
    name=$(basename "$source" .cc)
    targets+=("${name#fuzz_}")
  done
fi

echo "== fuzz: building ${targets[*]} in $build"
if ! CC=clang CXX=clang++ cmake -S . -B "$build" -DRULEPORT_FUZZ=ON -DRULEPORT_FUZZ_ASAN="$asan" \
  -DRULEPORT_TESTS=OFF \
  >"$probe/configure.log" 2>&1; then
  cat "$probe/configure.log"
  echo "fuzz: configuring $build failed"
  exit 1
fi
if ! cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}"; then
  echo "fuzz: building the targets failed"
  exit 1
fi

findings="$build/findings"
mkdir -p "$findings"
echo "== fuzz: $what_limit"
for what in "${targets[@]}"; do
  scratch="$probe/$what"
  mkdir -p "$scratch/corpus" "$scratch/artifacts"
  if [ -d "fuzz/corpus/$what" ]; then
    cp -R "fuzz/corpus/$what/." "$scratch/corpus/"
  fi
  (
    start=$SECONDS
    UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
      "$build/fuzz_$what" "${limit[@]}" -max_len="${max_len[$what]:-4096}" \
      -timeout=25 -artifact_prefix="$scratch/artifacts/" "$scratch/corpus" \
      >"$scratch/log" 2>&1
    echo $? >"$scratch/status"
    echo $((SECONDS - start)) >"$scratch/seconds"
  ) &
done
wait

# Executions per second, whole.
rate() { if [ "${2:-0}" -gt 0 ]; then echo $(($1 / $2)); else echo "?"; fi; }

failed=0
for what in "${targets[@]}"; do
  scratch="$probe/$what"
  status=$(cat "$scratch/status")
  # libFuzzer's last stats line: "Done <runs> runs in <seconds> second(s)".
  done_line=$(grep -a '^Done [0-9]* runs in' "$scratch/log" | tail -1)
  runs=$(echo "$done_line" | sed -n 's/^Done \([0-9]*\) runs in \([0-9]*\) .*/\1/p')
  took=$(echo "$done_line" | sed -n 's/^Done \([0-9]*\) runs in \([0-9]*\) .*/\2/p')
  if [ -z "$done_line" ] && grep -aq '^INFO: fuzzed for [0-9]* iterations' "$scratch/log"; then
    # Fork mode: the workers' total, and the time at the exit.
    runs=$(grep -a '^INFO: fuzzed for' "$scratch/log" | tail -1 | sed -n 's/^INFO: fuzzed for \([0-9]*\) .*/\1/p')
    took=$(cat "$scratch/seconds")
    done_line="fork"
  fi
  if [ -z "$done_line" ]; then
    # Stopped early: the last "#<runs> ..." progress line says how far it got.
    last=$(grep -a '^#[0-9]' "$scratch/log" | tail -1)
    runs=$(echo "$last" | sed -n 's/^#\([0-9]*\).*/\1/p')
    took=$(cat "$scratch/seconds")
  fi
  if [ "$status" -eq 0 ]; then
    printf 'fuzz_%-14s %6s s  %10s executions  %8s/s  ok\n' "$what" "$took" "${runs:-?}" \
      "$(rate "${runs:-0}" "$took")"
    continue
  fi
  failed=1
  printf 'fuzz_%-14s %6s s  %10s executions  FOUND A FAULT (status %s)\n' \
    "$what" "$took" "${runs:-?}" "$status"
  if grep -aq 'property broken' "$scratch/log"; then
    sed -n '/property broken/,/^==[0-9]*==/p' "$scratch/log" | grep -av '^==' | head -30
  else
    grep -a -m1 -A10 -E 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error|ERROR: libFuzzer' \
      "$scratch/log"
  fi
  grep -a 'SUMMARY:' "$scratch/log" | head -3
  for artifact in "$scratch/artifacts"/*; do
    [ -e "$artifact" ] || continue
    kept="$findings/${what}-$(basename "$artifact")"
    cp "$artifact" "$kept"
    echo "  input kept: $kept (rerun: $build/fuzz_$what $kept)"
  done
done
exit "$failed"
