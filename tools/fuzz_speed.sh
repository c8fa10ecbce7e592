#!/bin/sh
# Executions per CPU second of one fuzz target: one fixed libFuzzer run
# (-seed=1 -runs=RUNS, starting from the committed corpus, new inputs kept in
# a scratch folder), less the processor time of reading and running the
# corpus (the same command with -runs=0). Further libFuzzer options (the
# target's -max_len of tools/fuzz.sh, say) follow the run count.
#   tools/fuzz_speed.sh driver 10000 -max_len=512
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
name=${1:?target name}
runs=${2:-10000}
shift 2 || shift $#
program="$ROOT/build-fuzz/bin/fuzz_$name"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Processor seconds (user + system) of one libFuzzer run of RUNS executions
# (its log in $scratch/log).
cpu_seconds() {
    count=$1
    shift
    rm -rf "$scratch/new"
    mkdir "$scratch/new"
    /usr/bin/time -o "$scratch/time" -f '%U %S' "$program" -seed=1 -runs="$count" \
        -dict="$ROOT/fuzz/tags.dict" "$@" "$scratch/new" "$ROOT/fuzz/corpus/$name" \
        > "$scratch/log" 2>&1
    awk '{ print $1 + $2 }' "$scratch/time"
}

reading=$(cpu_seconds 0 "$@")
total=$(cpu_seconds "$runs" "$@")
read_runs=$(sed -n 's/^#\([0-9]*\)[[:space:]]*INITED.*/\1/p' "$scratch/log")
awk -v runs="$runs" -v read_runs="$read_runs" -v reading="$reading" -v total="$total" -v name="$name" 'BEGIN {
    printf "%s: %d runs after the corpus was read (%d), in %.1f s of CPU: %.0f per CPU second\n",
        name, runs - read_runs, read_runs, total - reading, (runs - read_runs) / (total - reading) }'
