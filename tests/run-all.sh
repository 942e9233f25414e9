#!/usr/bin/env bash
# Builds and runs every test, one layer after another, and ends with a
# summary: what ran, what failed, and what was left out and why. Nothing is
# left out without a line saying so; under CI (CI set to anything) a layer
# or a test case left out fails the run, as a failure does.
#
# Each layer is a function stage_<name> that runs it and returns its status,
# or calls `left_out REASON` and returns when it cannot run here. To add a
# layer, write its function and add its name and title to STAGES.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=${RULEPORT_JOBS:-$(nproc 2>/dev/null || echo 2)}
report=$(mktemp -d)
trap 'rm -rf "$report"' EXIT

STAGES=(
  "unit:unit tests"
  "clang:clang unit tests"
  "fallbacks:fallbacks build"
  "program:program tests"
  "terminal:terminal tests"
  "sanitize:sanitizer build"
  "fuzz:fuzz targets"
  "windows:Windows, under wine"
)

# -- what a stage says about itself --------------------------------------

# left_out REASON: this stage cannot run here; the summary says why.
left_out() { printf '%s\n' "$*" >"$report/$stage.left_out"; }
# ran WHAT: one line for the summary about what the stage ran.
ran() { printf '%s\n' "$*" >"$report/$stage.ran"; }
# skipped_case NAME REASON: a case inside a stage that skipped itself.
skipped_case() { printf '%s: %s\n' "$1" "$2" >>"$report/$stage.cases"; }

need_command() {
  command -v "$1" >/dev/null 2>&1 && return 0
  left_out "no $1 on PATH (apt-get install $2)"
  return 1
}

# -- the builds ----------------------------------------------------------

# configure DIR ARGS...: configures and builds DIR once per run of this
# script; false (with the log shown) when that fails.
configure() {
  local dir=$1
  shift
  if [ -e "$report/built.$dir" ]; then return "$(cat "$report/built.$dir")"; fi
  local python=()
  if command -v python3 >/dev/null 2>&1; then
    python=(-DPython3_EXECUTABLE="$(command -v python3)")
  fi
  echo "== building $dir"
  local status=0
  cmake -S . -B "$dir" "${python[@]}" "$@" >"$report/configure.$dir" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    cat "$report/configure.$dir"
  else
    cmake --build "$dir" -j "$jobs" || status=$?
  fi
  echo "$status" >"$report/built.$dir"
  return "$status"
}

build_normal() { configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRULEPORT_STATIC_RUNTIME=OFF; }

# run_ctest DIR LABEL...: runs the tests of those labels in DIR. Notes how
# many ran and every skipped test or case with its reason.
run_ctest() {
  local dir=$1 regex
  shift
  regex="^($(IFS='|'; echo "$*"))\$"
  local junit="$report/$stage.$dir.xml" status=0
  echo "== $stage: ctest -L '$regex' in $dir"
  ctest --test-dir "$dir" -L "$regex" -j "$jobs" --output-on-failure \
    --test-output-size-passed 1000000 --output-junit "$junit" --no-tests=error \
    || status=$?
  [ -f "$junit" ] || return "$status"
  local count
  count=$(sed -n 's/^[[:space:]]*tests="\([0-9]*\)".*/\1/p' "$junit" | head -1)
  ran "${count:-?} tests${dir:+ in $dir}"
  skips_in_junit "$junit" | while IFS=$'\t' read -r name reason; do
    skipped_case "$name" "$reason"
  done
  # Cases that a build does not load because they run in another build (a
  # sanitizer's runtime stands in their way): named in the summary, not
  # counted as left out.
  sed -n 's/.*not run in a sanitizer build: \(.*\)/in the other builds only: \1/p' "$junit" |
    sed "s/&apos;/'/g; s/&quot;/\"/g; s/&lt;/</g; s/&gt;/>/g; s/&amp;/\\&/g" |
    sort -u >>"$report/$stage.elsewhere"
  return "$status"
}

# Prints "test<TAB>reason" for each skip that a ctest JUnit file records: a
# whole test that skipped (exit status 77, or a GoogleTest skip) and each
# Python case that skipped inside a test that ran.
skips_in_junit() {
  awk '
    function text(s) {
      gsub(/&apos;/, "\047", s); gsub(/&quot;/, "\"", s); gsub(/&lt;/, "<", s)
      gsub(/&gt;/, ">", s); gsub(/&amp;/, "\\&", s); return s
    }
    /<testcase / {
      name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name)
      name = text(name); sub(/\.?  # TypeParam.*/, ">", name)
      status = $0; sub(/.* status="/, "", status); sub(/".*/, "", status)
      reason = ""; after_skipped = 0
    }
    { sub(/^[[:space:]]*<system-out>/, "") }
    status == "notrun" && reason == "" {
      line = text($0)
      if (after_skipped && line !~ /^\[/ && line != "") reason = line
      if (line ~ /: Skipped$/) after_skipped = 1
      if (line ~ /^skipped: /) { reason = line; sub(/^skipped: /, "", reason) }
    }
    # The skips inside a GoogleTest binary run whole, as under wine.
    status == "run" {
      line = text($0)
      if (gtest_skip == 1 && line != "") { gtest_reason = line; gtest_skip = 2 }
      if (line ~ /: Skipped$/) { gtest_skip = 1; gtest_reason = "" }
      if (line ~ /^\[  SKIPPED \] [^ ]+ \(/) {
        test = line; sub(/^\[  SKIPPED \] /, "", test); sub(/ \(.*/, "", test)
        print name ": " test "\t" (gtest_reason == "" ? "skipped, no reason given" : gtest_reason)
        gtest_skip = 0
      }
    }
    status == "run" && /\.\.\. skipped / {
      line = text($0); test = line; sub(/ \.\.\. skipped .*/, "", test)
      sub(/.*\(__main__\./, "", test); sub(/\)$/, "", test)
      sub(/.*\.\.\. skipped /, "", line); gsub(/^\047|\047$/, "", line)
      print name ": " test "\t" line
    }
    /<\/testcase>/ {
      if (status == "notrun") print name "\t" (reason == "" ? "skipped, no reason given" : reason)
      status = ""
    }
  ' "$1"
}

# -- the stages ----------------------------------------------------------

# tests_in DIR KIND LABEL: DIR's tests of LABEL, or left out with the
# reason CMake gave for not configuring KIND ("Unit tests not configured:
# REASON"). DIR is built.
tests_in() {
  local reason
  reason=$(sed -n "s/^-- $2 not configured: //p" "$report/configure.$1" | head -1)
  if [ -n "$reason" ]; then left_out "$reason"; return 0; fi
  run_ctest "$1" "$3"
}

# tests_of KIND LABEL: the normal build's tests of LABEL.
tests_of() {
  build_normal || return 1
  tests_in build "$@"
}

stage_unit() { tests_of "Unit tests" unit; }

stage_program() {
  need_command python3 python3 || return 0
  tests_of "Program tests" program
}

stage_terminal() {
  need_command python3 python3 || return 0
  need_command tmux tmux || return 0
  tests_of "Program tests" terminal
}

# The unit tests again, with the program, its tests and the bench built by
# clang: the tree builds warning-free with either compiler.
stage_clang() {
  need_command clang++ clang || return 0
  configure build-clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo || return 1
  tests_in build-clang "Unit tests" unit
}

# The unit and program tests again, with the portable fallback of every
# host feature (cmake/host_features.cmake) and the portable twins of the
# SSE2 scanning paths built in their place: what a host without them runs.
stage_fallbacks() {
  configure build-fallbacks -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRULEPORT_HOST_FALLBACKS=ON \
    -DRULEPORT_PORTABLE_SCAN=ON || return 1
  local labels=() kind label reason
  for kind in "Unit tests:unit" "Program tests:program"; do
    label=${kind#*:}
    kind=${kind%:*}
    reason=$(sed -n "s/^-- $kind not configured: //p" "$report/configure.build-fallbacks" | head -1)
    if [ -n "$reason" ]; then skipped_case "$label tests" "$reason"; else labels+=("$label"); fi
  done
  if [ ${#labels[@]} -eq 0 ]; then left_out "no tests configured (see above)"; return 0; fi
  run_ctest build-fallbacks "${labels[@]}"
}

# The same tests again, built with AddressSanitizer and
# UndefinedBehaviorSanitizer.
stage_sanitize() {
  local probe="$report/probe"
  mkdir -p "$probe"
  echo 'int main() { return 0; }' >"$probe/probe.cc"
  if ! "${CXX:-c++}" -fsanitize=address,undefined "$probe/probe.cc" -o "$probe/probe" \
       >"$probe/log" 2>&1; then
    left_out "the C++ compiler cannot link with -fsanitize=address,undefined"
    return 0
  fi
  configure build-asan -DCMAKE_BUILD_TYPE=Debug -DRULEPORT_SANITIZE=ON || return 1
  local labels=(unit)
  if ! command -v python3 >/dev/null 2>&1; then
    skipped_case "program and terminal tests" "no python3 on PATH (apt-get install python3)"
  elif ! command -v tmux >/dev/null 2>&1; then
    labels+=(program)
    skipped_case "terminal tests" "no tmux on PATH (apt-get install tmux)"
  else
    labels+=(program terminal)
  fi
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
    run_ctest build-asan "${labels[@]}"
}

stage_fuzz() {
  local status=0
  fuzz/run-all.sh | tee "$report/fuzz.log" || status=$?
  if [ "$status" -eq 77 ]; then
    left_out "$(sed -n 's/^skipped: //p' "$report/fuzz.log" | head -1)" \
      "(apt-get install clang libclang-rt-14-dev)"
    return 0
  fi
  ran "$(grep -c '^fuzz_' "$report/fuzz.log") targets, ${FUZZ_SECONDS:-45} s each"
  return "$status"
}

# The Windows build, cross-compiled with mingw-w64: its unit tests, its
# program tests and its zip, all under wine. The program tests compare its
# tables with those of the normal build.
stage_windows() {
  local wine=${RULEPORT_WINE:-/usr/lib/wine/wine64}
  if [ ! -x "$wine" ]; then left_out "wine is not installed (apt-get install wine64)"; return 0; fi
  need_command x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix || return 0
  need_command x86_64-w64-mingw32-gcc-posix gcc-mingw-w64-x86-64-posix || return 0
  need_command python3 python3 || return 0
  if [ ! -f /usr/src/googletest/CMakeLists.txt ]; then
    left_out "GoogleTest's sources are not installed (apt-get install googletest)"
    return 0
  fi
  build_normal || return 1
  configure build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRULEPORT_LINUX_BUILD="$PWD/build" || return 1
  run_ctest build-windows windows
}

# -- the run and its summary ---------------------------------------------

failed=()
for entry in "${STAGES[@]}"; do
  stage=${entry%%:*}
  status=0
  "stage_$stage" || status=$?
  echo "$status" >"$report/$stage.status"
done

echo
echo "== summary"
left=0
for entry in "${STAGES[@]}"; do
  stage=${entry%%:*}
  title=${entry#*:}
  status=$(cat "$report/$stage.status")
  cases=0
  [ -f "$report/$stage.cases" ] && cases=$(wc -l <"$report/$stage.cases")
  if [ -f "$report/$stage.left_out" ]; then
    printf '%-20s left out: %s\n' "$title" "$(cat "$report/$stage.left_out")"
    left=$((left + 1))
    continue
  fi
  what=$(cat "$report/$stage.ran" 2>/dev/null || echo "did not finish")
  [ "$cases" -gt 0 ] && what="$what, $cases left out"
  if [ "$status" -ne 0 ]; then
    printf '%-20s FAILED: %s\n' "$title" "$what"
    failed+=("$title")
  else
    printf '%-20s passed: %s\n' "$title" "$what"
  fi
  if [ "$cases" -gt 0 ]; then
    sed 's/^/    left out: /' "$report/$stage.cases"
    left=$((left + cases))
  fi
  if [ -s "$report/$stage.elsewhere" ]; then
    sed 's/^/    /' "$report/$stage.elsewhere"
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "result: FAILED (${failed[*]})"
  exit 1
fi
if [ "$left" -eq 0 ]; then
  echo "result: passed, nothing left out"
  exit 0
fi
if [ -n "${CI:-}" ]; then
  echo "result: FAILED under CI: $left left out (CI runs everything)"
  exit 1
fi
echo "result: passed, $left left out (see above)"
exit 0
