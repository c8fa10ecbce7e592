#!/bin/sh
# `make package` as a user runs it, in a clean clone of the sources: it
# prints a line per step (the tools' output goes to a log), builds no test,
# benchmark or fuzz program, and makes a .deb whose programs run, and the
# Windows zip when the mingw cross compiler is installed. Without it, the
# zip is skipped with a word and the run still succeeds.
#   make_package_test.sh SOURCE_DIR
# Exits 77 (skipped) when the sources are not a git checkout.
set -u
SRC=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

git -C "$SRC" rev-parse --git-dir >/dev/null 2>&1 || { echo "not a git checkout: skipped"; exit 77; }
git clone --quiet "$SRC" "$WORK/clone" || fail "cannot clone $SRC"
CLONE=$WORK/clone

make -s -C "$CLONE" --no-print-directory package JOBS=2 >"$WORK/out.txt" 2>&1
status=$?
cat "$WORK/out.txt"
[ $status -eq 0 ] || fail "make package exited with $status"

# Quiet: the steps and the result, not the tools' output.
lines=$(wc -l <"$WORK/out.txt")
[ "$lines" -le 14 ] || fail "make package printed $lines lines"
if grep -E "Building C|Linking|^-- |CPack:|warning" "$WORK/out.txt"; then
    fail "make package printed the tools' output (above)"
fi
log=$CLONE/build-package/package.log
grep -qF "(the build's output: $log)" "$WORK/out.txt" || fail "the log's path is not printed"
grep -q "Linking CXX executable bin/xelo-decode" "$log" || fail "the log does not hold the build"

# Only the programs, the library and what they install were built.
grep -q '^XELO_TESTS:BOOL=OFF$' "$CLONE/build-package/CMakeCache.txt" || fail "tests were configured"
for unwanted in xelo_tests xelo_bench xelo_fltk_tests; do
    [ ! -e "$CLONE/build-package/bin/$unwanted" ] || fail "make package built $unwanted"
done
if grep -E "gtest|benchmark|fsanitize=fuzzer|_test\.cpp" "$log" | head -3 | grep .; then
    fail "make package compiled test, benchmark or fuzz code (above)"
fi

# The .deb: named in the output, and its programs run from where it unpacks.
deb=$(ls "$CLONE"/build-package/packages/*.deb 2>/dev/null)
[ -n "$deb" ] && [ "$(echo "$deb" | wc -l)" -eq 1 ] || fail "expected one .deb, found: $deb"
grep -qxF "  $deb" "$WORK/out.txt" || fail "the .deb's path is not printed"
dpkg-deb -x "$deb" "$WORK/root" || fail "dpkg-deb -x $deb"
for file in usr/bin/xelo-decode usr/bin/XELODecoder usr/lib/xelo/XELOLibrary_2_0.so \
    usr/share/man/man1/xelo-decode.1.gz usr/share/doc/xelo-decoder/html/index.html \
    usr/share/doc/xelo-decoder/html/api.html usr/share/doc/xelo-decoder/html/columns.html; do
    [ -f "$WORK/root/$file" ] || fail "not in the .deb: $file"
done
# --help and the man page name the site the .deb holds.
page=$("$WORK/root/usr/bin/xelo-decode" --help | sed -n 's|.*<prefix>\(/share/doc/[^ ]*\.html\).*|\1|p')
[ -n "$page" ] && [ -f "$WORK/root/usr$page" ] || fail "--help names no page of the .deb: '$page'"
zcat "$WORK/root/usr/share/man/man1/xelo-decode.1.gz" | grep -qF '/usr/share/doc/xelo\-decoder/html/index.html' ||
    fail "the man page does not name the site"
mkdir "$WORK/data"
cp "$SRC/samples/F1234_042_sbe41.hex" "$WORK/data/"
(cd "$WORK/data" && "$WORK/root/usr/bin/xelo-decode" F1234_042_sbe41.hex) >"$WORK/run.txt" 2>&1 ||
    fail "the packaged xelo-decode: $(cat "$WORK/run.txt")"
cmp -s "$WORK/data/F1234_042_sbe41.csv" "$SRC/samples/F1234_042_sbe41.csv" ||
    fail "the packaged xelo-decode wrote another report"
"$WORK/root/usr/bin/xelo-decode" --version >"$WORK/version.txt" 2>&1
grep -qxF "library file $(realpath "$WORK/root/usr/lib/xelo/XELOLibrary_2_0.so")" "$WORK/version.txt" ||
    fail "the packaged xelo-decode --version: $(cat "$WORK/version.txt")"

# The Windows zip, when the cross compiler is there.
if command -v i686-w64-mingw32-g++ >/dev/null 2>&1; then
    zip=$(ls "$CLONE"/build-package-win32/packages/*.zip 2>/dev/null)
    [ -n "$zip" ] || fail "mingw is installed, but no zip was made"
    grep -qxF "  $zip" "$WORK/out.txt" || fail "the zip's path is not printed"
    listing=$(unzip -l "$zip") || fail "unzip -l $zip"
    for file in XELODecoder.exe xelo-decode.exe XELOLibrary_2_0.dll; do
        echo "$listing" | grep -q "/$file\$" || fail "not in the zip: $file"
    done
fi

# Without the cross compiler: the .deb alone, and a word about the zip.
rm -rf "$CLONE/build-package-win32"
XELO_MINGW_CXX=no-such-mingw-g++ make -s -C "$CLONE" --no-print-directory package JOBS=2 \
    >"$WORK/nomingw.txt" 2>&1 || fail "without mingw, make package failed: $(cat "$WORK/nomingw.txt")"
grep -q "^The Windows zip: skipped, it needs the mingw cross compiler no-such-mingw-g++" \
    "$WORK/nomingw.txt" || fail "without mingw, no word about the zip: $(cat "$WORK/nomingw.txt")"
[ ! -e "$CLONE/build-package-win32" ] || fail "without mingw, a Windows build was started"
grep -qxF "  $deb" "$WORK/nomingw.txt" || fail "without mingw, the .deb is not named"
echo "passed"
