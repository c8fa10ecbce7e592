#!/bin/sh
# Decodes copies of the bundled sample files in <build dir>/demo (or the
# folder given second) and prints one line per file: what the decoder says
# about it and the report it wrote. The variants that the classic report
# refuses are decoded again with --all-variants. The last lines say what was
# written where; later steps of the demo append theirs after them.
#   tools/demo.sh [BUILD_DIR [DEMO_FOLDER]]
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-build}
case $BUILD in
/*) ;;
*) BUILD=$ROOT/$BUILD ;;
esac
DEMO=${2:-$BUILD/demo}
DECODE=$BUILD/bin/xelo-decode
[ -x "$DECODE" ] || { echo "$DECODE is not built (make demo builds it)" >&2; exit 1; }
rm -rf "$DEMO"
mkdir -p "$DEMO"
DEMO=$(cd "$DEMO" && pwd)
cp "$ROOT"/samples/*.hex "$DEMO"/
cd "$DEMO"

# "F.hex: Descent: 29, Park: 10 -> F.csv (58 lines)", or the failure's own
# line. $1: the file; the rest: options.
decode() {
    file=$1
    shift
    if out=$("$DECODE" "$@" "$file" 2>&1); then
        counts=$(printf '%s\n' "$out" | tr -d '\r' | sed -n 's/^- //p' | paste -sd, - | sed 's/,/, /g')
        report=${file%???}csv
        printf '  %-24s %s -> %s (%s lines)\n' "$file" "${counts:-empty}" "$report" \
            "$(wc -l < "$report" | tr -d ' ')"
        return 0
    fi
    printf '  %-24s %s\n' "$file" "$(printf '%s' "$out" | tr -d '\r' | head -n 1)"
    return 1
}

count=$(ls *.hex | wc -l | tr -d ' ')
echo "Decoding the $count sample files with xelo-decode (the window writes the same reports):"
refused=""
for file in *.hex; do
    decode "$file" || refused="$refused $file"
done
if [ -n "$refused" ]; then
    echo "The classic report and the window refuse these variants; xelo-decode --all-variants writes them:"
    for file in $refused; do
        decode "$file" --all-variants || true
    done
fi
echo "Written: $(ls *.csv | wc -l | tr -d ' ') classic reports (*.csv, CR LF, no header line), beside copies of the samples, in"
echo "  $DEMO"
# The sample float: its cycles combined per sensor, and its section.
mkdir -p "$DEMO/float"
printf '== samples/float: %s files of float F5678, combined per sensor\n' \
    "$(ls "$ROOT"/samples/float/*.hex | wc -l)"
"$DECODE" --quiet --combine float --format tidy -o "$DEMO/float" \
    "$ROOT/samples/float"
for table in "$DEMO"/float/*.tidy.csv; do
    printf '   -> %s (%s lines)\n' "float/${table##*/}" "$(wc -l < "$table")"
done
if [ -f "$BUILD/python/xelo/catalogue.json" ] &&
    /usr/bin/python3 -c "import matplotlib, xarray" 2>/dev/null; then
    XELO_LIBRARY= PYTHONPATH="$BUILD/python" MPLBACKEND=Agg /usr/bin/python3 -m xelo \
        section "$ROOT/samples/float" --sensor sbe41 --field temperature \
        -o "$DEMO/float/F5678_sbe41_temperature.png" >/dev/null
    echo "   -> float/F5678_sbe41_temperature.png (the temperature section)"
else
    echo "   (the section plot needs Debian's python3-matplotlib and python3-xarray)"
fi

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

# ---- The community's archive files of one cycle ----
# Cycle 1 of the sample float as the float community's profile files: the
# core file and b-file of its ascent and of its descent, from the float's
# metadata and positions kept with the tests (docs/archive-files.md).
echo
echo "== The community's archive files of one cycle (in $DEMO/archive)"
mkdir -p "$DEMO/archive"
printf '$ xelo-decode --format archive --float-metadata FLOAT.json --positions POSITIONS.csv -o archive samples/float/F5678_001_*.hex\n'
"$TREE/bin/xelo-decode" --format archive --float-metadata "$ROOT/tests/archive/float/FLOAT.json" \
    --positions "$ROOT/tests/archive/float/POSITIONS.csv" -o "$DEMO/archive" \
    "$ROOT"/samples/float/F5678_001_*.hex | sed -n 's/^Report: /   -> /p; s/^Left out: /   left out: /p'

# ---- The sample float in Python: a section and a map ----
# The float's ten cycles of CTD as a temperature section (flagged values
# masked, σ0 contours) and its positions as a map (docs/floats-in-python.md).
echo
echo "== The sample float in Python: a section and a map (in $DEMO)"
if "$PYTHON" -c 'import numpy, matplotlib, xarray' 2>/dev/null; then
    printf '$ python3 -m xelo section samples/float --sensor sbe41 --field temperature --derive -o F5678_section.png\n'
    PYTHONPATH="$TREE/python" MPLBACKEND=Agg "$PYTHON" -m xelo section "$ROOT/samples/float" \
        --sensor sbe41 --field temperature --derive -o "$DEMO/F5678_section.png" > /dev/null
    printf '$ python3 -m xelo map samples/float --positions samples/float/POSITIONS.csv -o F5678_map.png\n'
    PYTHONPATH="$TREE/python" MPLBACKEND=Agg "$PYTHON" -m xelo map "$ROOT/samples/float" \
        --positions "$ROOT/samples/float/POSITIONS.csv" -o "$DEMO/F5678_map.png" > /dev/null
    for output in F5678_section.png F5678_map.png; do
        [ -f "$output" ] && printf '   -> %s (%s bytes)\n' "$DEMO/$output" "$(wc -c < "$output")"
    done
else
    echo "(no section or map: $PYTHON lacks numpy, matplotlib or xarray)"
fi
