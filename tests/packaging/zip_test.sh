#!/bin/sh
# Builds the Windows zip and lists it: one top folder holding the window
# program, the command line and the library side by side, ready to run where
# it is unpacked.
#   zip_test.sh CPACK BUILD_DIR LIBRARY_FILE_NAME
set -eu
cpack=$1
build=$2
library=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

"$cpack" -G ZIP --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack -G ZIP"; }
zip=$(ls "$work"/out/*.zip)
[ "$(echo "$zip" | wc -l)" -eq 1 ] || fail "expected one zip, got: $zip"
echo "zip: $(basename "$zip")"

# File names only, one a line.
unzip -Z1 "$zip" >"$work/list"
cat "$work/list"
top=$(basename "$zip" .zip)
grep -v "^$top/" "$work/list" && fail "entries outside the top folder $top/"
for file in XELODecoder.exe xelo-decode.exe "$library" xelo_science.dll README.md \
    include/xelo/xelo_library.h include/xelo/xelo_science.h; do
    grep -qx "$top/$file" "$work/list" || fail "not in the zip: $top/$file"
done
# Nothing the programs would need at run time besides our two libraries (the
# decoding library and the science library beside it).
grep -iE '\.dll$' "$work/list" | grep -vx -e "$top/$library" -e "$top/xelo_science.dll" &&
    fail "other DLLs in the zip"
exit 0
