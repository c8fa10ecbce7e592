#!/bin/sh
# The replay names the input that crashed the target, among others that did
# not, and fails.
set -u
target=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
printf 'fine' > "$work/corpus/a_fine"
printf 'CRASH here' > "$work/corpus/b_crash_me"
printf 'also fine' > "$work/corpus/c_fine"
if timeout 60 "$target" "$work/corpus" > "$work/out" 2> "$work/err"; then
    echo "the replay passed over a crashing input"; exit 1
fi
grep -q "the input that failed: $work/corpus/b_crash_me\$" "$work/err" || {
    echo "the crashing input is not named:"; cat "$work/err"; exit 1; }
