#!/bin/sh
# xelo-decode.exe under Wine keeps the promises the Linux program keeps: a
# file named twice (however spelled) is decoded once; the temporary files
# that dead processes left are removed by the next run into their folder;
# a file whose reports cannot all be written keeps all its old ones.
# Arguments: the Windows bin folder, an oxygen sample, the Wine prefix.
set -u
WINBIN=$1 SAMPLE=$2
export WINEPREFIX=$3 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver64
fail() {
    echo "FAIL: $*" >&2
    echo "--- stdout:" >&2; cat "$WORK/out" >&2
    echo "--- stderr:" >&2; cat "$WORK/err" >&2
    exit 1
}
WORK=$(mktemp -d)
trap '"$WINESERVER" -k 2>/dev/null; rm -rf "$WORK"' EXIT
cp "$WINBIN/xelo-decode.exe" "$WINBIN/XELOLibrary_2_0.dll" "$WORK/"
[ -d "$WINEPREFIX" ] || "$WINE" wineboot -i > /dev/null 2>&1
cd "$WORK" || exit 1
mkdir a
cp "$SAMPLE" a/x_do.hex
: > out
: > err

# Runs the program; its lines without their carriage returns in out and err.
run() {
    timeout 120 "$WINE" ./xelo-decode.exe "$@" > out.raw 2> err.raw
    status=$?
    tr -d '\r' < out.raw > out
    tr -d '\r' < err.raw > err
    return $status
}

echo "a file named twice"
run 'a\x_do.hex' a/x_do.hex || fail "the run failed"
grep -qx 'a/x_do.hex: Decoded once: the same file as "a\\x_do.hex"' err ||
    fail "the second name was not said to be the same file"
[ "$(grep -c 'Report:' out)" -eq 1 ] || fail "the file was decoded more than once"

echo "the temporary file of a dead process"
printf 'left by a killed run' > a/x_do.csv.xelo-999999-0.tmp
printf 'not a temporary file' > a/y.xelo-1-0.txt
run a/x_do.hex || fail "the run failed"
[ ! -e a/x_do.csv.xelo-999999-0.tmp ] || fail "a dead process's temporary file was left"
[ -e a/y.xelo-1-0.txt ] || fail "a file that is no temporary file was removed"

echo "all of a file's reports, or none"
echo OLD > a/x_do.csv
mkdir a/x_do.tidy.csv
run --format classic,tidy a/x_do.hex && fail "a report that could not be written gave status 0"
[ "$(tr -d '\r' < a/x_do.csv)" = OLD ] ||
    fail "the classic report replaced its old one although the tidy one was not written"
grep -q 'the old report "a/x_do.csv" is kept' err || fail "the kept old report was not named"
ls a | grep -q '\.tmp$' && fail "a temporary file was left"
echo "ok"
exit 0
