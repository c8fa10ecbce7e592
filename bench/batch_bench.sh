#!/bin/sh
# xelo-decode on a batch of files: -j 1 against -j N (N = the processors this
# shell may use), as whole processes alternated in one run, the median of
# RUNS runs each. The batch is FILES copies of one data file, in a folder in
# memory (/dev/shm) so that the figure is the program's and not the disk's,
# then in a folder on disk beside the build, where the sync pass counts too.
#   batch_bench.sh XELO_DECODE DATA_FILE [FILES] [RUNS]
set -eu
program=$1 data=$2 files=${3:-1000} runs=${4:-5}
jobs=$(nproc)

# Seconds of one run, to the millisecond.
seconds() {
    start=$(date +%s%N)
    "$program" --quiet "$@" >/dev/null || { echo "xelo-decode failed: $*" >&2; exit 1; }
    end=$(date +%s%N)
    echo $(((end - start) / 1000000)) | awk '{ printf "%.3f", $1 / 1000 }'
}
median() { tr ' ' '\n' | sed '/^$/d' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

measure() {
    where=$1
    folder=$(mktemp -d "$where/xelo-batch-XXXXXX")
    i=0
    while [ $i -lt "$files" ]; do
        cp "$data" "$folder/f$(printf %05d $i)_sbe41.hex"
        i=$((i + 1))
    done
    one="" many=""
    r=0
    while [ $r -lt "$runs" ]; do
        one="$one $(seconds -j 1 "$folder")"
        many="$many $(seconds -j "$jobs" "$folder")"
        r=$((r + 1))
    done
    rm -rf "$folder"
    t1=$(echo "$one" | median) tn=$(echo "$many" | median)
    printf '| %s | %s | %s s | %s s | %s |\n' "$2" "$files" "$t1" "$tn" \
        "$(awk -v a="$t1" -v b="$tn" 'BEGIN { printf "%.2fx", a / b }')"
    ratios="${ratios}ratio: -j $jobs vs -j 1, $files files $2 | $(awk -v a="$t1" -v b="$tn" 'BEGIN { printf "%.2fx", a / b }') | - | $t1 s against $tn s
"
}
ratios=""

echo "xelo-decode, $files copies of $(basename "$data"), -j 1 against -j $jobs (median of $runs)"
echo "| Folder | Files | -j 1 | -j $jobs | Speed-up |"
echo "|---|---:|---:|---:|---:|"
[ -d /dev/shm ] && measure /dev/shm "in memory"
measure "$(dirname "$program")" "on disk"
printf "%s" "$ratios"
