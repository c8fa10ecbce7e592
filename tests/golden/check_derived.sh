#!/bin/sh
# The damaged CTD sample's tidy report with its quality flags, a position and
# the TEOS-10 properties (--derive), byte for byte as the committed one: the
# flags and every derived digit are the same on every platform.
# Usage: check_derived.sh XELO_DECODE LIBRARY SAMPLES_FOLDER GOLDEN [RUNNER...]
# RUNNER (the Wine loader) runs XELO_DECODE when it is a Windows program; the
# program and the library are then copied side by side, as installed.
set -u
[ $# -ge 4 ] || { echo "usage: $0 XELO_DECODE LIBRARY SAMPLES_FOLDER GOLDEN [RUNNER...]" >&2; exit 2; }
absolute() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
decoder=$(absolute "$1")
library=$(absolute "$2")
sample=$(absolute "$3")/F1234_050_sbe41.hex
golden=$(absolute "$4")
shift 4
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
# Only the file's own name goes to the program: the report names its source.
cp "$sample" "$work/" || exit 1
if [ $# -gt 0 ]; then
    cp "$decoder" "$library" "$work/" || exit 1
    program=./$(basename "$decoder")
    set -- "$@" "$program"
else
    set -- "$decoder" --library "$library"
fi
cd "$work" || exit 1
timeout 120 "$@" --quiet --format tidy --derive --position=43.5,7.25 \
    F1234_050_sbe41.hex >out 2>err ||
    { echo "FAIL: xelo-decode failed:" >&2; cat err >&2; exit 1; }
written=F1234_050_sbe41.tidy.csv
if ! cmp -s "$golden" "$written"; then
    echo "FAIL: the derived tidy report differs from $golden (if the change is meant, \`make golden\` writes it again):" >&2
    diff "$golden" "$written" | head -20 >&2
    exit 1
fi
echo "the damaged CTD sample's flags and derived properties are the committed ones"
