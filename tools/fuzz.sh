#!/bin/sh
# Runs every fuzz target for FUZZ_SECONDS (default 60) each, two at a time,
# then merges what they found into the committed corpus and reports the
# executions per target and the line coverage the corpus reaches in library/
# and, by the driver target, in app/.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
SECONDS_EACH=${FUZZ_SECONDS:-60}
JOBS=${FUZZ_JOBS:-2}
FUZZ_DIR="$ROOT/build-fuzz"
COV_DIR="$ROOT/build-cov"
WORK="$FUZZ_DIR/work"
cd "$ROOT"

CC=clang CXX=clang++ cmake -S . -B "$FUZZ_DIR" -G Ninja -DXELO_FUZZ=ON -DXELO_SANITIZE=ON \
    -DXELO_TESTS=OFF -DXELO_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$FUZZ_DIR" -j "$JOBS"
targets=$(cd "$FUZZ_DIR/bin" && ls fuzz_* | sed 's/^fuzz_//')
rm -rf "$WORK"
mkdir -p "$WORK"

# Options of a target's runs. The driver target's inputs are at most 512
# bytes: a handful of records per phase and mode reach every writer, variant
# and report, at a fraction of the cost of the 4 KB inputs its corpus had
# grown to (docs/developing.md, "Fuzzing"). The merge takes every input
# whole: the few longer ones of the corpus fill a section up to its capacity.
target_options() {
    case $1 in
    driver) echo "-max_len=512" ;;
    esac
}

run_one() {
    name=$1
    mkdir -p "$WORK/$name" "fuzz/regressions/$name"
    # shellcheck disable=SC2046
    "$FUZZ_DIR/bin/fuzz_$name" -max_total_time="$SECONDS_EACH" -dict=fuzz/tags.dict \
        -print_final_stats=1 -artifact_prefix="fuzz/regressions/$name/" $(target_options "$name") \
        "$WORK/$name" "fuzz/corpus/$name" > "$WORK/$name.log" 2>&1 || echo "FINDING in $name: see $WORK/$name.log"
}

set -- $targets
while [ $# -gt 0 ]; do
    batch=""
    i=0
    while [ $# -gt 0 ] && [ $i -lt "$JOBS" ]; do
        run_one "$1" &
        batch="$batch $!"
        shift
        i=$((i + 1))
    done
    wait $batch
done

# Keep the smallest corpus that covers what was found.
for name in $targets; do
    mkdir -p "$WORK/$name.merged"
    "$FUZZ_DIR/bin/fuzz_$name" -merge=1 "$WORK/$name.merged" "fuzz/corpus/$name" "$WORK/$name" \
        > "$WORK/$name.merge.log" 2>&1
    rm -rf "fuzz/corpus/$name"
    mv "$WORK/$name.merged" "fuzz/corpus/$name"
done

# Line coverage reached by the corpus. A line counts as run when any target
# ran it, of the lines for which any target's build has code: each target's
# own profile is exported (lcov) and the lines are joined. (One profile
# merged from all targets would drop the counts of an inline function that
# two targets built differently, as mismatched.) Per target, the coverage
# of the files of library/ and app/ that it runs at all (a decoder target
# reaches its own sensor's files and the shared framing).
CC=clang CXX=clang++ cmake -S . -B "$COV_DIR" -G Ninja -DXELO_COVERAGE=ON -DXELO_TESTS=OFF \
    -DXELO_WERROR=ON -DCMAKE_BUILD_TYPE=Debug > /dev/null
cmake --build "$COV_DIR" -j "$JOBS" > /dev/null
rm -f "$COV_DIR"/*.profraw "$COV_DIR"/*.profdata "$COV_DIR"/*.lcov
for name in $targets; do
    LLVM_PROFILE_FILE="$COV_DIR/$name.profraw" "$COV_DIR/bin/fuzz_$name" "fuzz/corpus/$name" > /dev/null
    llvm-profdata merge -o "$COV_DIR/$name.profdata" "$COV_DIR/$name.profraw"
    llvm-cov export -format=lcov -instr-profile="$COV_DIR/$name.profdata" "$COV_DIR/bin/fuzz_$name" \
        "$ROOT/library" "$ROOT/app" > "$COV_DIR/$name.lcov"
done
# Lines run of the lines of FOLDER's files, joined over the lcov files given.
joined_lines() {
    folder=$1
    shift
    awk -v folder="$folder/" '
        /^SF:/ {
            file = substr($0, 4)
            while (sub(/\/[^\/]+\/\.\.\//, "/", file)) {}
            keep = index(file, folder) == 1
            next
        }
        keep && /^DA:/ {
            split(substr($0, 4), f, ",")
            line = file ":" f[1]
            lines[line] = 1
            if (f[2] > 0) run[line] = 1
        }
        END {
            for (line in lines) { all++; if (line in run) ran++ }
            if (all) printf "%.1f %% of %d lines", 100 * ran / all, all
        }' "$@"
}
# Lines covered / lines of the files with at least one line run (columns 8
# and 9 of llvm-cov's per-file rows: lines, missed lines).
target_lines() {
    llvm-cov report -instr-profile="$COV_DIR/$1.profdata" "$COV_DIR/bin/fuzz_$1" \
        "$ROOT/library" "$ROOT/app" |
        awk '$8 ~ /^[0-9]+$/ && $1 != "TOTAL" && $9 < $8 { all += $8; missed += $9 }
             END { if (all) printf "%.1f %% of %d", 100 * (all - missed) / all, all }'
}

printf '\n%-24s %12s %10s %8s %s\n' target executions corpus findings "line coverage of the files it runs"
for name in $targets; do
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$WORK/$name.log")
    size=$(ls "fuzz/corpus/$name" | wc -l)
    found=$(ls "fuzz/regressions/$name" | grep -vc '^\.keep$' || true)
    printf '%-24s %12s %10s %8s %s\n' "$name" "${execs:-?}" "$size" "$found" "$(target_lines "$name")"
done
echo "library/ line coverage, every target together: $(joined_lines "$ROOT/library" "$COV_DIR"/*.lcov)"
echo "library/ line coverage, the driver target alone: $(joined_lines "$ROOT/library" "$COV_DIR/driver.lcov")"
# Of app/, every line of the files the driver target is built with, run or
# not (the window and the command line are not linked in).
echo "app/ line coverage by the driver target: $(joined_lines "$ROOT/app" "$COV_DIR/driver.lcov")"
