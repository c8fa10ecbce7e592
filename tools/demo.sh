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
# The sample float: its cycles combined per sensor, and its section.
mkdir -p "$DEMO/float"
printf '== samples/float: %s files of float F5678, combined per sensor\n' \
    "$(ls "$ROOT"/samples/float/*.hex | wc -l)"
"$ROOT/$BUILD/bin/xelo-decode" --quiet --combine float --format tidy -o "$DEMO/float" \
    "$ROOT/samples/float"
for table in "$DEMO"/float/*.tidy.csv; do
    printf '   -> %s (%s lines)\n' "float/${table##*/}" "$(wc -l < "$table")"
done
if [ -f "$ROOT/$BUILD/python/xelo/catalogue.json" ] &&
    /usr/bin/python3 -c "import matplotlib, xarray" 2>/dev/null; then
    XELO_LIBRARY= PYTHONPATH="$ROOT/$BUILD/python" MPLBACKEND=Agg /usr/bin/python3 -m xelo \
        section "$ROOT/samples/float" --sensor sbe41 --field temperature \
        -o "$DEMO/float/F5678_sbe41_temperature.png" >/dev/null
    echo "   -> float/F5678_sbe41_temperature.png (the temperature section)"
else
    echo "   (the section plot needs Debian's python3-matplotlib and python3-xarray)"
fi
echo "Reports are in $DEMO"

