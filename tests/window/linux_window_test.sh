#!/bin/sh
# The Linux XELODecoder in a real window (run under Xvfb): a silent command-
# line run writes the report and ends by itself; an interactive one shows the
# summary dialog, which is found by its title and text and closed; Escape
# leaves the main window open, the window manager's close ends the program.
# A silent run's exit status says whether it wrote a report; a window started
# from a folder without library finds the one beside its program.
# Arguments: XELODecoder, the library, an SBE41 sample, xelo-decode, x11_close.
set -u
PROGRAM=$1 LIBRARY=$2 SAMPLE=$3 CLI=$4 CLOSE=$5
. "$(dirname "$0")/common.sh"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/run" "$WORK/reference"
cp "$LIBRARY" "$WORK/run/"
cp "$SAMPLE" "$WORK/run/F_sbe41.hex"
"$CLI" --library "$LIBRARY" -o "$WORK/reference" "$WORK/run/F_sbe41.hex" > "$WORK/cli.txt" ||
    fail "xelo-decode could not decode the sample"
# Its last line names the report; the lines before it are the window's text.
[ "$(tail -n 1 "$WORK/cli.txt")" = "Report: $WORK/reference/F_sbe41.csv" ] ||
    fail "xelo-decode did not name the report it wrote"
sed '$d' "$WORK/cli.txt" > "$WORK/summary.txt"
cd "$WORK/run"

echo "silent run"
"$PROGRAM" F_sbe41.hex 0 &
wait_exit $! || fail "the silent run did not end by itself with status 0"
cmp F_sbe41.csv "$WORK/reference/F_sbe41.csv" || fail "the silent run's report differs"
rm F_sbe41.csv

echo "silent run of a file that gives no report"
"$PROGRAM" missing_sbe41.hex 0 &
wait_exit $!
[ $? -eq 1 ] || fail "a silent run that wrote no report did not end with status 1"

echo "silent run started from a folder without library"
mkdir "$WORK/app" "$WORK/lonely" "$WORK/data"
cp "$PROGRAM" "$LIBRARY" "$WORK/app/"
cp "$PROGRAM" "$WORK/lonely/"
cp "$SAMPLE" "$WORK/data/F_sbe41.hex"
(cd "$WORK/data" && exec "$WORK/app/$(basename "$PROGRAM")" F_sbe41.hex 0) &
wait_exit $! || fail "the window started elsewhere did not find the library beside it"
cmp "$WORK/data/F_sbe41.csv" "$WORK/reference/F_sbe41.csv" ||
    fail "the report of the window started elsewhere differs"
rm "$WORK/data/F_sbe41.csv"

echo "silent run without any library"
(cd "$WORK/data" && exec "$WORK/lonely/$(basename "$PROGRAM")" F_sbe41.hex 0) &
wait_exit $!
[ $? -eq 1 ] || fail "a silent run without library did not end by itself with status 1"
[ ! -e "$WORK/data/F_sbe41.csv" ] || fail "a run without library wrote a report"

echo "interactive run"
"$PROGRAM" F_sbe41.hex &
pid=$!
dialog=$(poll window_named "Information") || fail "no information dialog"
text=$(xprop -id "$dialog" _XELO_MESSAGE_TEXT | sed -e 's/^[^"]*"//' -e 's/"$//' -e 's/\\015\\n/|/g')
expected=$(tr -d '\r' < "$WORK/summary.txt" | sed -n '1h;1!H;${x;s/\n/|/g;p}')
[ "$text" = "$expected" ] || fail "dialog text \"$text\", expected \"$expected\""
main=$(window_named "XELO Decoder (lib v2.00)")
[ -n "$main" ] || fail "no main window captioned \"XELO Decoder (lib v2.00)\""
cmp F_sbe41.csv "$WORK/reference/F_sbe41.csv" || fail "the interactive run's report differs"
xdotool key --window "$dialog" Return
poll sh -c "[ -z \"\$(xdotool search --name '^Information\$')\" ] && echo gone" > /dev/null ||
    fail "the dialog did not close"
kill -0 $pid 2>/dev/null || fail "the program ended with its dialog"
xdotool key --window "$main" Escape
# Nothing to wait for when the window stays: give the key time to arrive.
sleep 1
kill -0 $pid 2>/dev/null || fail "Escape closed the main window"
[ -n "$(window_named "XELO Decoder (lib v2.00)")" ] || fail "Escape closed the main window"
"$CLOSE" "$main" || fail "cannot ask the window to close"
wait_exit $pid || fail "the program did not end when its window was closed"
echo "passed"
