#!/bin/sh
# The Linux XELODecoder's Decode dialog opens in the folder the window was
# started from, not in the program's folder: a name typed into the dialog
# is taken from the current folder (run under Xvfb). A data file of the same
# name beside the program, which cannot be decoded, would show an error.
# Without a display, the window says so, names xelo-decode and exits with 1.
# Arguments: XELODecoder, the library, an SBE41 sample. With
# XELO_DIALOG_SCREENSHOT set, the screen with the open dialog is saved there.
set -u
PROGRAM=$1 LIBRARY=$2 SAMPLE=$3
. "$(dirname "$0")/common.sh"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

echo "no display"
for display in unset ":7913"; do
    if [ $display = unset ]; then
        env -u DISPLAY "$PROGRAM" >"$WORK/out.txt" 2>"$WORK/err.txt" &
        why="DISPLAY is not set"
    else
        DISPLAY=$display "$PROGRAM" >"$WORK/out.txt" 2>"$WORK/err.txt" &
        why="cannot open the display \"$display\""
    fi
    wait_exit $!
    status=$?
    [ $status -eq 1 ] || fail "without a display ($display): exit status $status"
    expected="XELODecoder: no display found ($why).
xelo-decode does the same work without a display: xelo-decode FILE.hex (see 'xelo-decode --help')."
    [ "$(cat "$WORK/err.txt")" = "$expected" ] ||
        fail "without a display ($display), it said: $(cat "$WORK/err.txt")"
    [ ! -s "$WORK/out.txt" ] || fail "without a display, it printed on standard output"
done

echo "the Decode dialog opens in the current folder"
mkdir "$WORK/app" "$WORK/data"
cp "$PROGRAM" "$LIBRARY" "$WORK/app/"
cp "$SAMPLE" "$WORK/data/F_sbe41.hex"
: >"$WORK/app/F_sbe41.hex" # empty: "The file is corrupted" if ever opened
cd "$WORK/data"
"$WORK/app/$(basename "$PROGRAM")" &
pid=$!
main=$(poll window_named "XELO Decoder (lib v2.00)") || fail "no main window"
# Clicks the middle of the Decode button and waits a while for the dialog;
# a click that comes before the window can take it is given again.
open_dialog() {
    xdotool mousemove --window "$main" 144 64 click 1
    for try in 1 2 3 4 5 6 7 8 9 10; do
        found=$(xdotool search --onlyvisible --name '^XELODecoder$' 2>/dev/null | head -1)
        [ -n "$found" ] && echo "$found" && return 0
        sleep 0.5
    done
    return 1
}
dialog=$(poll open_dialog) || fail "no open dialog"
sleep 2 # let it list the folder
if [ -n "${XELO_DIALOG_SCREENSHOT:-}" ]; then
    import -window root "$XELO_DIALOG_SCREENSHOT" || fail "cannot save the screenshot"
fi
xdotool windowfocus --sync "$dialog"
xdotool type --delay 60 F_sbe41.hex
sleep 1
xdotool key Return
outcome=$(poll sh -c "for title in Information Error; do
    [ -n \"\$(xdotool search --onlyvisible --name \"^\$title\\\$\")\" ] && echo \$title; done; exit 0") ||
    fail "no message after the dialog"
[ "$outcome" = Information ] || fail "the dialog opened the program's folder: an error was shown"
[ -s "$WORK/data/F_sbe41.csv" ] || fail "no report in the current folder"
[ ! -e "$WORK/app/F_sbe41.csv" ] || fail "a report was written in the program's folder"
kill $pid 2>/dev/null
wait $pid 2>/dev/null
echo "passed"
