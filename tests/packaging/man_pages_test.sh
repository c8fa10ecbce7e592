#!/bin/sh
# The man pages render without warnings, every example block is closed before
# the next begins, every option they name is one xelo-decode has, and the
# messages they quote are the ones xelo-decode prints.
#   man_pages_test.sh XELO_DECODE SOURCE_DIR
set -u
program=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

help=$("$program" --help) || fail "$program --help"
for page in "$src/docs/xelo-decode.1.in" "$src/docs/XELODecoder.1.in"; do
    name=$(basename "$page" .in)
    sed -e 's/@PROJECT_VERSION@/2.0.0/g; s/@PROJECT_VERSION_MAJOR@/2/g; s/@PROJECT_VERSION_MINOR@/0/g' \
        "$page" >"$work/$name"
    if command -v groff >/dev/null 2>&1; then
        warnings=$(groff -man -Tutf8 -ww -z "$work/$name" 2>&1)
        [ -z "$warnings" ] || fail "$name: groff warns: $warnings"
    fi
    # .RS/.RE and .EX/.EE pairs, each closed before the next opens.
    awk -v page="$name" '
        /^\.RS/ { if (rs) { print page ":" NR ": .RS inside .RS"; bad = 1 } rs = 1 }
        /^\.RE/ { if (!rs || ex) { print page ":" NR ": .RE without .RS, or inside .EX"; bad = 1 } rs = 0 }
        /^\.EX/ { if (ex) { print page ":" NR ": .EX inside .EX"; bad = 1 } ex = 1 }
        /^\.EE/ { if (!ex) { print page ":" NR ": .EE without .EX"; bad = 1 } ex = 0 }
        /^\.(SH|TP|PP|IP)/ { if (ex || rs) { print page ":" NR ": " $1 " inside an example"; bad = 1 } }
        END { if (ex || rs) { print page ": an example is not closed"; bad = 1 } exit bad }
    ' "$work/$name" || fail "$name: an example block is not closed (above)"
    # Every long option the page names exists (but the mistyped one it quotes).
    for option in $(sed 's/\\-/-/g; s/\\f[BIRP]//g' "$work/$name" | grep -v "did you mean" |
        grep -oE -- '--[a-z][-a-z]*' | sort -u); do
        printf '%s\n' "$help" | grep -qE -- "(^|[ ,])$option([=, ]|\$)" ||
            fail "$name names $option, which xelo-decode --help does not list"
    done
done

# The messages quoted on xelo-decode's page, as the program prints them.
quoted() {
    sed -n "s/\\\\-/-/g; s/\\\\(lq//; s/\\\\(rq).*//; /$1/p" "$work/xelo-decode.1" | head -n 1 |
        sed 's/^(//; s/\.$//'
}
mkdir "$work/data"
cp "$src/samples/F1234_042_sbe41.hex" "$work/data/cycle42.hex"
cp "$src/samples/F1234_043_ocr.hex" "$work/data/F1234_043_ocr.hex"
for run in "cycle42.hex|no sensor tag" "F1234_043_ocr.hex|a variant the classic report"; do
    file=${run%%|*}
    words=${run#*|}
    expected=$(quoted "$words")
    [ -n "$expected" ] || fail "the page quotes no message with \"$words\""
    actual=$(cd "$work/data" && "$program" "$file" 2>&1)
    [ "$actual" = "$expected" ] || fail "the page quotes \"$expected\", xelo-decode prints \"$actual\""
done
expected=$(quoted "did you mean")
actual=$("$program" --formt tidy x.hex 2>&1 | head -n 1)
[ "xelo-decode: $expected" = "$actual" ] || fail "the page quotes \"$expected\", xelo-decode prints \"$actual\""
echo "passed"
