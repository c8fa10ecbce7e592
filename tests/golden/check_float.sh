#!/bin/sh
# Combines the CTD files of the sample float (samples/float/) with
# xelo-decode --combine float and checks the tidy table byte for byte
# against the committed one (samples/float/F5678_sbe41.tidy.csv).
# Usage: check_float.sh XELO_DECODE SAMPLES_FOLDER
set -u
[ $# -eq 2 ] || { echo "usage: $0 XELO_DECODE SAMPLES_FOLDER" >&2; exit 2; }
decoder=$1
float=$2/float
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
"$decoder" --quiet --combine float --format tidy -o "$work" "$float"/F5678_*_sbe41.hex ||
    { echo "FAIL: xelo-decode --combine float failed" >&2; exit 1; }
cmp "$float/F5678_sbe41.tidy.csv" "$work/F5678_sbe41.tidy.csv" ||
    { echo "FAIL: the combined tidy CSV differs from the committed one (if the change is meant, \`make golden\` writes it again)" >&2; exit 1; }
echo "the combined tidy CSV of the sample float is the committed one"

# The same float decoded in one process and in worker processes: every
# combined file the same (the NetCDF files as ncdump prints them, but for
# the time each was written, in its date and history), and the same lines.
for j in 1 2 3; do
    mkdir "$work/j$j" || exit 1
    timeout 120 "$decoder" -j $j --combine float --format tidy,netcdf -o "$work/j$j" \
        "$float" >"$work/j$j.out" 2>"$work/j$j.err" ||
        { echo "FAIL: xelo-decode -j $j --combine float failed" >&2; cat "$work/j$j.err" >&2; exit 1; }
    sed "s#$work/j$j#OUT#g" "$work/j$j.out" >"$work/j$j.lines"
done
count=$(ls "$work/j1" | wc -l)
[ "$count" -ge 6 ] || { echo "FAIL: -j 1 wrote $count combined files, not 6" >&2; exit 1; }
for j in 2 3; do
    cmp "$work/j1.lines" "$work/j$j.lines" ||
        { echo "FAIL: the lines of -j $j differ from those of -j 1" >&2; exit 1; }
    [ "$(ls "$work/j$j" | wc -l)" -eq "$count" ] ||
        { echo "FAIL: -j $j wrote another number of files than -j 1" >&2; exit 1; }
    for file in "$work/j1"/*; do
        name=$(basename "$file")
        case $name in
        *.nc)
            ncdump "$file" | grep -v ':date_created = \|:history = \|^netcdf ' >"$work/a.cdl"
            ncdump "$work/j$j/$name" | grep -v ':date_created = \|:history = \|^netcdf ' >"$work/b.cdl"
            cmp "$work/a.cdl" "$work/b.cdl" ;;
        *) cmp "$file" "$work/j$j/$name" ;;
        esac || { echo "FAIL: $name of -j $j differs from that of -j 1" >&2; exit 1; }
    done
done
echo "-j 1, -j 2 and -j 3 write the same combined files"
