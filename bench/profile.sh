#!/bin/sh
# Profiles ruleport converting a 100,000-rule filter file and prints the
# functions with the largest own cost (instructions), then the largest
# inclusive cost.
#
# Usage: bench/profile.sh [RULEPORT] [RULES] [TOP]
#   RULEPORT  the binary (default build-bench/ruleport); a Release build shows what
#             users run, RelWithDebInfo adds file and line names
#   RULES     number of rules (default 100000)
#   TOP       number of functions to show (default 25)
#
# Uses valgrind's callgrind when installed, else perf. The interpreter child
# that makes the working copy is not profiled, only ruleport itself. The run
# happens in a temporary directory, with no controlling terminal and standard
# input and output on /dev/null, as in bench/run.py.
set -eu

bench=$(cd "$(dirname "$0")" && pwd)
bin=${1:-build-bench/ruleport}
rules=${2:-100000}
top=${3:-25}

if [ ! -x "$bin" ]; then
    echo "no executable $bin; build it first:" >&2
    echo "  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build" >&2
    exit 2
fi
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")

source=$bench/.cache/filters-$rules-seed1.txt
python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import make_filters as m; m.ensure_filters(int(sys.argv[2]), sys.argv[3])' \
    "$bench" "$rules" "$source"

work=$(mktemp -d "${TMPDIR:-/tmp}/rp-profile-XXXXXX")
trap 'rm -rf "$work"' EXIT
ln -s "$source" "$work/FILTERS.TXT"
cd "$work"

# No controlling terminal: ruleport then leaves the user's terminal alone.
detach=""
if command -v setsid >/dev/null 2>&1; then detach="setsid -w"; fi

# The program total and the first $top functions of callgrind_annotate's list,
# with the string view type written short.
totals_and_top() {
    awk '/PROGRAM TOTALS/ { on = 1 } on && !/^-+$/ && NF' | head -n $((top + 2)) \
        | sed 's/std::basic_string_view<char, std::char_traits<char> >/std::string_view/g'
}

if command -v valgrind >/dev/null 2>&1 && command -v callgrind_annotate >/dev/null 2>&1; then
    env -u COMSPEC $detach valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
        "$bin" FILTERS.TXT </dev/null >/dev/null 2>"$work/valgrind.log" || {
        status=$?
        cat "$work/valgrind.log" >&2
        echo "ruleport under callgrind exited with $status" >&2
        exit 1
    }
    echo "== callgrind: $rules rules, own cost (instructions) =="
    callgrind_annotate --auto=no --threshold=100 "$work/callgrind.out" | totals_and_top
    echo
    echo "== callgrind: inclusive cost =="
    callgrind_annotate --auto=no --inclusive=yes --threshold=100 "$work/callgrind.out" | totals_and_top
elif command -v perf >/dev/null 2>&1; then
    env -u COMSPEC $detach perf record -q -g -o "$work/perf.data" "$bin" FILTERS.TXT \
        </dev/null >/dev/null 2>"$work/perf.log" || {
        cat "$work/perf.log" >&2
        echo "ruleport under perf exited with an error" >&2
        exit 1
    }
    echo "== perf: $rules rules, own cost =="
    perf report -i "$work/perf.data" --no-children --stdio --percent-limit 0.5 2>/dev/null \
        | grep -v '^#' | grep -v '^$' | head -n "$top"
else
    echo "neither valgrind (callgrind) nor perf is installed" >&2
    exit 2
fi

# The system calls of ruleport itself (its interpreter is not followed): the
# reads and writes should be one per 512-byte block of the working copy and
# of the table.
if command -v strace >/dev/null 2>&1; then
    rm -f RULEPORT.FIL RULEPORT.OUT RULEPORT.CSV
    env -u COMSPEC $detach strace -c -o "$work/strace.txt" "$bin" FILTERS.TXT </dev/null >/dev/null 2>&1 || {
        echo "ruleport under strace exited with an error" >&2
        exit 1
    }
    fil=$(wc -c <RULEPORT.FIL)
    csv=$(wc -c <RULEPORT.CSV)
    echo
    echo "== system calls of ruleport (strace -c) =="
    echo "working copy $fil bytes = $(( (fil + 511) / 512 )) blocks;" \
         "table $csv bytes = $(( (csv + 511) / 512 )) blocks"
    cat "$work/strace.txt"
fi
