#!/bin/sh
# Every option that `xelo-decode --help` lists is on the man page, and every
# option the man page lists is in --help.
#   man_options_test.sh XELO_DECODE MAN_PAGE
set -eu
program=$1
page=$2

# The option words (-o, --output-dir) of option-column text, one a line.
option_words() {
    grep -oE -- '(^|[ ,"])--?[A-Za-z][-A-Za-z0-9]*' | sed 's/^[ ,"]//' | sort -u
}

# --help: the option column of each line that starts with an option.
help=$("$program" --help | tr -d '\r' | grep -E '^ +-' | sed -E 's/^ +//; s/  .*//' | option_words)
# The man page: the tag line after each .TP of the OPTIONS section.
man=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$page" | grep -A1 '^\.TP' | grep -v -e '^\.TP' -e '^--$' |
    sed 's/\\-/-/g; s/\\f[BIRP]//g' | option_words)

[ -n "$help" ] || { echo "no option found in '$program --help'"; exit 1; }
if [ "$help" != "$man" ]; then
    echo "$help" >"${TMPDIR:-/tmp}/help_options.$$"
    echo "$man" >"${TMPDIR:-/tmp}/man_options.$$"
    echo "In --help, not on the man page $page:"
    comm -23 "${TMPDIR:-/tmp}/help_options.$$" "${TMPDIR:-/tmp}/man_options.$$" | sed 's/^/  /'
    echo "On the man page, not in --help:"
    comm -13 "${TMPDIR:-/tmp}/help_options.$$" "${TMPDIR:-/tmp}/man_options.$$" | sed 's/^/  /'
    rm -f "${TMPDIR:-/tmp}/help_options.$$" "${TMPDIR:-/tmp}/man_options.$$"
    exit 1
fi
echo "$help" | tr '\n' ' '
echo
