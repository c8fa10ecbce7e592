#!/bin/sh
# Runs the sample generator into a fresh folder and checks that it writes
# every committed data file (samples/*.hex) byte for byte, and nothing else.
# Usage: check_generator.sh PYTHON GENERATOR SAMPLES_FOLDER
set -u
[ $# -eq 3 ] || { echo "usage: $0 PYTHON GENERATOR SAMPLES_FOLDER" >&2; exit 2; }
python=$1
generator=$2
samples=$3

work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT

# -B: no byte-code files in the source tree.
"$python" -B "$generator" "$work" >/dev/null || { echo "FAIL: $generator failed" >&2; exit 1; }

failures=0
fail() {
    printf 'FAIL: %s\n' "$1" >&2
    failures=$((failures + 1))
}

generated=0
# The files of samples/ and of its subfolders (the float's life in float/).
for file in "$work"/* "$work"/*/*; do
    [ -f "$file" ] || continue
    generated=$((generated + 1))
    name=${file#"$work"/}
    if [ ! -e "$samples/$name" ]; then
        fail "$name: generated but not committed in samples/"
    elif ! difference=$(cmp "$samples/$name" "$file" 2>&1); then
        fail "$name: the generated file differs from the committed one: $difference"
    fi
done
[ "$generated" -gt 0 ] || fail "$generator wrote no file"

for file in "$samples"/*.hex "$samples"/*/*.hex; do
    [ -e "$file" ] || continue
    name=${file#"$samples"/}
    [ -e "$work/$name" ] || fail "$name: committed but not generated"
done

[ "$failures" -eq 0 ] || exit 1
echo "$generated files: the generator reproduces samples/"
