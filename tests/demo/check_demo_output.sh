#!/bin/sh
# What `make demo` prints after its build: one line per sample file, the
# refused variants explained and decoded with --all-variants, and at the end
# what was written where; every sample's report as the committed one. Also
# the quiet build steps: one line each, the tools' output in the log, and
# the log's end and path when a step fails.
# Arguments: the source folder, a build folder holding bin/xelo-decode.
set -u
SRC=$1
BUILD=$2
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

sh "$SRC/tools/demo.sh" "$BUILD" "$WORK/demo" >"$WORK/out.txt" 2>&1 ||
    { cat "$WORK/out.txt"; fail "the demo failed"; }
cat "$WORK/out.txt"
! grep -q "$(printf '\r')" "$WORK/out.txt" || fail "the demo prints CR characters"

samples=$(cd "$SRC/samples" && ls *.hex)
count=$(echo "$samples" | wc -l)
refused=0
for data in $samples; do
    report=${data%???}csv
    [ -f "$WORK/demo/$report" ] || fail "the demo wrote no report for $data"
    if [ -f "$SRC/samples/$report" ]; then
        cmp -s "$SRC/samples/$report" "$WORK/demo/$report" || fail "$report differs from samples/"
        grep -qE "^  $data +[A-Z].* -> $report \([0-9]+ lines\)\$" "$WORK/out.txt" ||
            fail "no line for $data"
    else
        # Refused by default, explained on its line, then written on request.
        refused=$((refused + 1))
        grep -qE "^  $data +Unknown sensor type: .*, is a variant the classic report refuses \(use --all-variants to decode it\)\$" \
            "$WORK/out.txt" || fail "the refusal of $data is not explained"
        [ "$(grep -cE "^  $data +.* -> $report \([0-9]+ lines\)\$" "$WORK/out.txt")" -eq 1 ] ||
            fail "$data is not decoded with --all-variants"
    fi
done
[ $refused -gt 0 ] || fail "no refused variant among the samples"
grep -qx "The classic report and the window refuse these variants; xelo-decode --all-variants writes them:" \
    "$WORK/out.txt" || fail "the --all-variants pass is not announced"
# The end of the classic part: what was written, and where. (The Python view
# of one cycle follows it.)
written=$(grep -n '^Written: ' "$WORK/out.txt" | cut -d: -f1)
[ -n "$written" ] || fail "the demo does not say what it wrote"
[ "$(sed -n "${written}p" "$WORK/out.txt")" = "Written: $count classic reports (*.csv, CR LF, no header line), beside copies of the samples, in" ] ||
    fail "the demo does not say what it wrote"
[ "$(sed -n "$((written + 1))p" "$WORK/out.txt")" = "  $(cd "$WORK/demo" && pwd)" ] || fail "the demo does not say where"
[ "$((written + 1))" -eq $((count + refused + 4)) ] || fail "$((written + 1)) lines for $count files"

# The archive files of one cycle: the core file and b-file of its ascent and descent.
for name in R6990999_001.nc R6990999_001D.nc BR6990999_001.nc BR6990999_001D.nc; do
    [ -f "$WORK/demo/archive/$name" ] || fail "the demo wrote no archive/$name"
    grep -qxF "   -> $WORK/demo/archive/$name" "$WORK/out.txt" || fail "no line for archive/$name"
done

# The quiet steps.
quiet=$SRC/tools/quiet-step.sh
out=$(sh "$quiet" "$WORK/log" "  step one" sh -c 'echo compiler chatter; echo more >&2') ||
    fail "a step that succeeds failed"
[ "$out" = "  step one ... done" ] || fail "a good step printed: $out"
grep -qx "compiler chatter" "$WORK/log" && grep -qx "more" "$WORK/log" ||
    fail "the step's output is not in the log"
sh "$quiet" "$WORK/log" "  step two" sh -c 'echo the reason; exit 3' >"$WORK/step.out" 2>"$WORK/step.err"
[ $? -eq 3 ] || fail "a failed step did not keep its exit status"
[ "$(cat "$WORK/step.out")" = "  step two ... failed (exit status 3)" ] ||
    fail "a failed step printed: $(cat "$WORK/step.out")"
grep -qx "the reason" "$WORK/step.err" && grep -qxF -- "-- the whole log: $WORK/log" "$WORK/step.err" ||
    fail "a failed step does not show the log's end and path: $(cat "$WORK/step.err")"

# make demo runs its build through the quiet steps, with the log's path said.
plan=$(make -n -C "$SRC" --no-print-directory demo DEMO_DIR="$WORK/plan") || fail "make -n demo"
echo "$plan" | grep -E "^[[:space:]]*cmake " && fail "make demo runs cmake loudly (above)"
[ "$(echo "$plan" | grep -c "tools/quiet-step.sh $WORK/plan/demo-build.log .* cmake ")" -eq 2 ] ||
    fail "make demo does not configure and build through tools/quiet-step.sh: $plan"
echo "$plan" | grep -q "(the build's output: $WORK/plan/demo-build.log)" || fail "the log's path is not said"
echo "passed"
