#!/bin/sh
# Rewrites the golden reports from the samples with the programs of a build
# tree, then shows what changed against the last commit:
#   samples/<name>.csv                      each sample's classic report
#   samples/float/F5678_sbe41.tidy.csv      the sample float's combined CTD table
#   tests/golden/F1234_050_sbe41.derived.tidy.csv
#                                           the damaged CTD sample's flags and
#                                           derived properties
# The tests (samples.golden_*) compare the programs' output with these files
# byte for byte; run this after a change that is meant to change a report
# (or the samples), read the diff, and commit the files with the change.
# Usage: golden.sh BUILD_DIR SOURCE_DIR
set -eu
[ $# -eq 2 ] || { echo "usage: $0 BUILD_DIR SOURCE_DIR" >&2; exit 2; }
absolute() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
build=$(absolute "$1")
source=$(absolute "$2")
decoder=$build/bin/xelo-decode
library=$build/bin/XELOLibrary_2_0.so
[ -x "$decoder" ] || { echo "$0: no program $decoder (build it first)" >&2; exit 1; }
[ -f "$library" ] || { echo "$0: no library $library (build it first)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each sample's classic report. Only the name goes to the program (it picks
# the sensor by a tag anywhere in the path). A variant the classic report
# refuses has no report. Every report is written before any committed one is
# replaced, so a failing run leaves samples/ as it was.
cd "$source/samples"
mkdir "$work/reports"
for data in *.hex; do
    "$decoder" --library "$library" -o "$work/reports" "$data" >/dev/null 2>"$work/err" || {
        grep -q '^Unknown sensor type: .*--all-variants' "$work/err" ||
            { echo "$0: $data:" >&2; cat "$work/err" >&2; exit 1; }
    }
done

# The sample float's CTD cycles combined, as tests/golden/check_float.sh
# makes them.
mkdir "$work/float" "$work/derived"
"$decoder" --quiet --library "$library" --combine float --format tidy -o "$work/float" \
    float/F5678_*_sbe41.hex

# The damaged CTD sample's derived report, as tests/golden/check_derived.sh
# makes it (from the file's own name: the report names its source).
cp F1234_050_sbe41.hex "$work/derived/"
(cd "$work/derived" && "$decoder" --quiet --library "$library" --format tidy --derive \
    --position=43.5,7.25 F1234_050_sbe41.hex)

rm -f ./*.csv
mv "$work"/reports/*.csv .
mv "$work/float/F5678_sbe41.tidy.csv" float/F5678_sbe41.tidy.csv
mv "$work/derived/F1234_050_sbe41.tidy.csv" "$source/tests/golden/F1234_050_sbe41.derived.tidy.csv"

# What changed: the data files and reports of samples/, and the reports'
# text line by line (git's pathspec '*' matches across folders).
cd "$source"
set -f # the patterns go to git as they are
reports="samples/*.csv tests/golden/*.csv"
if git diff --quiet -- samples $reports && [ -z "$(git ls-files --others --exclude-standard -- samples $reports)" ]; then
    echo "golden reports: unchanged"
else
    git --no-pager diff --stat -- samples $reports
    git ls-files --others --exclude-standard -- samples $reports | sed 's/^/new: /'
    git --no-pager diff -- $reports
fi
