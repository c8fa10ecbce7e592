#!/bin/sh
# Decodes every bundled sample with xelo-decode and checks that each report is
# byte for byte the committed one beside it (samples/<name>.csv). A sample
# without a committed report must be one the program refuses as "Unknown
# sensor type", and every committed report must have its data file.
# Usage: check_reports.sh XELO_DECODE LIBRARY SAMPLES_FOLDER
set -u
[ $# -eq 3 ] || { echo "usage: $0 XELO_DECODE LIBRARY SAMPLES_FOLDER" >&2; exit 2; }
absolute() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
decoder=$(absolute "$1")
library=$(absolute "$2")
samples=$3
[ -x "$decoder" ] || { echo "FAIL: no program $decoder" >&2; exit 1; }
[ -f "$library" ] || { echo "FAIL: no library $library" >&2; exit 1; }

work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
mkdir "$work/reports" "$work/messages" || exit 1

failures=0
fail() {
    printf 'FAIL: %s\n' "$1" >&2
    failures=$((failures + 1))
}

# The number of the first line in which two files differ.
firstDifferentLine() {
    awk -v a="$1" -v b="$2" 'BEGIN {
        for (n = 1; ; n++) {
            ra = (getline la < a) > 0
            rb = (getline lb < b) > 0
            if ((!ra && !rb) || ra != rb || la != lb) { print n; exit }
        }
    }'
}

# Line $2 of file $1, carriage returns shown as \r.
showLine() {
    awk -v n="$2" 'NR == n { gsub(/\r/, "\\r"); print; found = 1; exit }
                   END { if (!found) print "(end of file)" }' "$1"
}

# Only the name goes to the program: it picks the sensor by a tag anywhere in
# the path, and the folder of a checkout may contain one.
cd "$samples" || exit 1
decoded=0
for data in *.hex; do
    [ -e "$data" ] || break
    decoded=$((decoded + 1))
    report=${data%???}csv
    "$decoder" --library "$library" -o "$work/reports" "$data" \
        >"$work/messages/$data.out" 2>"$work/messages/$data.err"
    status=$?
    errors=$(tr -d '\r' <"$work/messages/$data.err")
    written=$work/reports/$report
    if [ -e "$report" ]; then
        if [ ! -e "$written" ]; then
            fail "$data: no report written (exit status $status): $errors"
        elif ! cmp -s "$report" "$written"; then
            line=$(firstDifferentLine "$report" "$written")
            fail "$report: the report differs from the committed one at line $line"
            printf '  committed: %s\n  written:   %s\n' \
                "$(showLine "$report" "$line")" "$(showLine "$written" "$line")" >&2
        elif [ "$status" -ne 0 ] || [ -n "$errors" ]; then
            fail "$data: exit status $status after writing the report: $errors"
        fi
    elif [ -e "$written" ]; then
        fail "$data: wrote $report, which samples/ does not have (commit it if it is right)"
    else
        # A refused variant, and the option that decodes it.
        case $errors in
        "Unknown sensor type: "*", is a variant the classic report refuses (use --all-variants to decode it)")
            refused=yes ;;
        *) refused=no ;;
        esac
        [ "$status" -eq 1 ] && [ $refused = yes ] ||
            fail "$data: no report and no committed one, but the answer was not \"Unknown sensor type\" for a refused variant (exit status $status): $errors"
    fi
done
[ "$decoded" -gt 0 ] || fail "no *.hex sample in $samples"

for report in *.csv; do
    [ -e "$report" ] || break
    [ -e "${report%???}hex" ] || fail "$report: committed report without its data file ${report%???}hex"
done

if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s) in $decoded samples (if the change is meant, \`make golden\` writes the reports again and shows the diff)" >&2
    exit 1
fi
echo "$decoded samples: every report is the committed one"
