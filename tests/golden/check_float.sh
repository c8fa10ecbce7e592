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
    { echo "FAIL: the combined tidy CSV differs from the committed one" >&2; exit 1; }
echo "the combined tidy CSV of the sample float is the committed one"
