#!/bin/sh
# The end of `make demo`, in a built tree: one cycle's tidy CSV, NetCDF file
# and quick-look PNG, each beside the command that made it; then the quick
# look as the README gives it, from the build's Python package with Debian's
# python3 and no environment variable naming the library.
#   check_demo_python.sh SOURCE_DIR BUILD_DIR
set -u
SRC=$1
BUILD=$2
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
/usr/bin/python3 -c 'import numpy, matplotlib' 2>/dev/null || {
    echo "SKIP: /usr/bin/python3 lacks numpy or matplotlib"
    exit 77
}

relative=$(realpath --relative-to="$SRC" "$BUILD")
env -u XELO_LIBRARY -u PYTHONPATH sh "$SRC/tools/demo.sh" "$relative" >"$WORK/demo.out" 2>&1 ||
    { cat "$WORK/demo.out"; fail "tools/demo.sh"; }
grep -q -- '--format tidy,netcdf' "$WORK/demo.out" || fail "no tidy/NetCDF command printed"
grep -q -- '-m xelo plot F1234_042_sbe41.hex -o F1234_042_sbe41.png' "$WORK/demo.out" ||
    fail "no quick-look command printed: $(tail -n 8 "$WORK/demo.out")"
demo=$BUILD/demo
head -c 4 "$demo/F1234_042_sbe41.nc" | od -An -c | grep -q 'C   D   F\|H   D   F' ||
    fail "no NetCDF file"
grep -q '^time,time_qc,phase,mode,' "$demo/F1234_042_sbe41.tidy.csv" || fail "no tidy CSV"
[ "$(head -c 4 "$demo/F1234_042_sbe41.png" | od -An -tx1 | tr -d ' \n')" = 89504e47 ] ||
    fail "no PNG quick-look"

# It ends with a section and a map of the sample float.
tail -n 8 "$WORK/demo.out" | grep -q -- '-m xelo section samples/float' ||
    fail "no section of the sample float at the end: $(tail -n 8 "$WORK/demo.out")"
tail -n 4 "$WORK/demo.out" | grep -q -- '-m xelo map samples/float' ||
    fail "no map of the sample float at the end: $(tail -n 4 "$WORK/demo.out")"
for picture in F5678_section.png F5678_map.png; do
    [ "$(head -c 4 "$demo/$picture" | od -An -tx1 | tr -d ' \n')" = 89504e47 ] ||
        fail "no $picture"
done

cd "$WORK" && env -u XELO_LIBRARY PYTHONPATH="$BUILD/python" MPLBACKEND=Agg /usr/bin/python3 \
    -m xelo plot "$SRC/samples/F1234_042_sbe41.hex" -o x.png >"$WORK/plot.out" 2>&1 ||
    { cat "$WORK/plot.out"; fail "python3 -m xelo plot"; }
[ "$(head -c 4 x.png | od -An -tx1 | tr -d ' \n')" = 89504e47 ] || fail "x.png is not a PNG"
echo "passed"
