#!/bin/sh
# Decodes copies of the bundled sample files in <build dir>/demo and prints
# what the decoder says about each.
set -e
BUILD=${1:-build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
DEMO="$ROOT/$BUILD/demo"
rm -rf "$DEMO"
mkdir -p "$DEMO"
cp "$ROOT"/samples/*.hex "$DEMO"/
cd "$DEMO"
for file in *.hex; do
    printf '== %s\n' "$file"
    "$ROOT/$BUILD/bin/xelo-decode" "$file" | tr -d '\r'
    [ -f "${file%???}csv" ] && printf '   -> %s (%s lines)\n' "${file%???}csv" "$(wc -l < "${file%???}csv")"
done
echo "Reports are in $DEMO"


# ---- The Python view of one cycle ----
# The cycle 042 CTD file as the tidy CSV and the NetCDF report, and its
# quick-look drawn by the Python package that the build assembles in
# <build>/python, with Debian's python3 (which has numpy and matplotlib; the
# python3 first on PATH may not). Each command is printed as it runs.
PYTHON=/usr/bin/python3
CTD=F1234_042_sbe41
case $BUILD in
/*) TREE=$BUILD ;;
*) TREE=$ROOT/$BUILD ;;
esac
echo
echo "== The Python view of one cycle (in $DEMO)"
run() {
    printf '$ %s\n' "$*"
    "$@"
}
run "$TREE/bin/xelo-decode" --format tidy,netcdf --quiet "$CTD.hex"
if "$PYTHON" -c 'import numpy, matplotlib' 2>/dev/null; then
    printf '$ PYTHONPATH=%s %s -m xelo plot %s -o %s\n' "$TREE/python" "$PYTHON" \
        "$CTD.hex" "$CTD.png"
    PYTHONPATH="$TREE/python" MPLBACKEND=Agg "$PYTHON" -m xelo plot "$CTD.hex" \
        -o "$CTD.png" > /dev/null
else
    echo "(no quick-look: $PYTHON lacks numpy or matplotlib: apt-get install python3-matplotlib)"
fi
for output in "$CTD.tidy.csv" "$CTD.nc" "$CTD.png"; do
    if [ -f "$output" ]; then
        printf '   -> %s (%s bytes)\n' "$DEMO/$output" "$(wc -c < "$output")"
    fi
done
