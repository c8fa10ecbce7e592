#!/bin/sh
# Builds the .deb, unpacks it with dpkg-deb -x and runs the unpacked
# xelo-decode on a sample; checks the package's contents and control fields,
# and that lintian (when installed) reports nothing that is not overridden.
#   deb_test.sh CPACK BUILD_DIR SOURCE_DIR LIBRARY_FILE_NAME WINDOW_BUILT(ON/OFF)
set -eu
cpack=$1
build=$2
source=$3
library=$4
window=$5

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack -G DEB"; }
deb=$(ls "$work"/out/*.deb)
[ "$(echo "$deb" | wc -l)" -eq 1 ] || fail "expected one .deb, got: $deb"
echo "package: $(basename "$deb")"

dpkg-deb -x "$deb" "$work/root"
for file in usr/bin/xelo-decode "usr/lib/xelo/$library" usr/lib/xelo/libxelo_science.so \
    usr/include/xelo/xelo_library.h usr/include/xelo/xelo_science.h \
    usr/include/xelo/layouts/sbe41.h usr/lib/cmake/XELO/XELOConfig.cmake usr/lib/pkgconfig/xelo.pc \
    usr/share/man/man1/xelo-decode.1.gz; do
    [ -f "$work/root/$file" ] || fail "not in the package: $file"
done
if [ "$window" = ON ]; then
    [ -x "$work/root/usr/bin/XELODecoder" ] || fail "XELODecoder is not in the package"
fi
if [ -d "$source/python" ]; then
    # Where Debian's python3 imports modules from, with its catalogue and type marker.
    for file in __init__.py catalogue.json py.typed _installed.py; do
        [ -f "$work/root/usr/lib/python3/dist-packages/xelo/$file" ] ||
            fail "not in the package: usr/lib/python3/dist-packages/xelo/$file"
    done
    [ ! -e "$work/root/usr/share/xelo/python" ] || fail "a second Python package in usr/share/xelo"
    # Its metadata, through which xarray finds engine="xelo".
    grep -qx 'xelo = xelo._xarray_backend:XeloBackendEntrypoint' \
        "$work"/root/usr/lib/python3/dist-packages/xelo-*.dist-info/entry_points.txt ||
        fail "no xarray entry point in usr/lib/python3/dist-packages/xelo-*.dist-info"
    # The unpacked module finds the unpacked library through its own location.
    if /usr/bin/python3 -c 'import numpy' 2>/dev/null; then
        (cd "$work" && env -u XELO_LIBRARY PYTHONPATH="$work/root/usr/lib/python3/dist-packages" \
            /usr/bin/python3 -c 'import sys, xelo, xelo._library as l, xelo._quality as q
d = xelo.decode(sys.argv[1]); print(l.load().path); print(d.code, sum(d.counts.values()))
print(q.science().path)' \
            "$source/samples/F1234_042_sbe41.hex") >"$work/python.out" 2>&1 ||
            { cat "$work/python.out"; fail "the unpacked Python module"; }
        [ "$(sed -n 1p "$work/python.out")" = "$work/root/usr/lib/xelo/$library" ] ||
            fail "the unpacked module loaded $(sed -n 1p "$work/python.out"), not the package's library"
        [ "$(sed -n 3p "$work/python.out")" = "$work/root/usr/lib/xelo/libxelo_science.so" ] ||
            fail "the unpacked module loaded $(sed -n 3p "$work/python.out"), not the package's science library"
        sed -n 2p "$work/python.out" | grep -q '^3 [1-9]' ||
            fail "the unpacked module did not decode: $(cat "$work/python.out")"
    fi
fi

# The unpacked program finds the unpacked library through its own location.
mkdir "$work/data"
cp "$source/samples/F1234_042_sbe41.hex" "$work/data/"
(cd "$work/data" && "$work/root/usr/bin/xelo-decode" F1234_042_sbe41.hex) >"$work/run.out" ||
    { cat "$work/run.out"; fail "the unpacked xelo-decode"; }
tr -d '\r' <"$work/run.out" | grep -q '^Decoding result$' || fail "no summary: $(cat "$work/run.out")"
[ -s "$work/data/F1234_042_sbe41.csv" ] || fail "the unpacked xelo-decode wrote no report"

# Control fields: the version of the project, dependencies from the binaries.
version=$(dpkg-deb -f "$deb" Version)
program_version=$("$work/root/usr/bin/xelo-decode" --version | tr -d '\r' | head -n 1)
[ "$program_version" = "xelo-decode $version" ] ||
    fail "package version $version, program says $program_version"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
echo "$depends" | grep -q 'libc6' || fail "no libc6 in Depends"
if [ "$window" = ON ]; then
    echo "$depends" | grep -q 'libfltk1.3' || fail "no libfltk1.3 in Depends"
fi
# The program loads the netCDF library itself, so the binaries do not name it.
if "$work/root/usr/bin/xelo-decode" --format netcdf --describe sbe41 > /dev/null 2>&1; then
    echo "$depends" | grep -q 'libnetcdf' || fail "no libnetcdf in Depends"
fi
recommends=$(dpkg-deb -f "$deb" Recommends)
if [ -d "$source/python" ]; then
    # The module decodes with numpy; tables, NetCDF and plots are extras.
    for package in python3 python3-numpy; do
        echo "$depends" | tr ',' '\n' | grep -qx " *$package *" || fail "no $package in Depends"
    done
    for package in python3-pandas python3-xarray python3-netcdf4 python3-matplotlib; do
        echo "$recommends" | tr ',' '\n' | grep -qx " *$package *" || fail "no $package in Recommends"
    done
fi

if command -v lintian >/dev/null; then
    # Every finding is fixed or overridden with its reason in the package.
    lintian --no-tag-display-limit "$deb" >"$work/lintian.out" 2>&1 || true
    if grep -E '^[EW]: ' "$work/lintian.out"; then
        fail "lintian findings (fix them, or override and explain them in docs/packaging.md)"
    fi
    echo "lintian: $(grep -c . "$work/lintian.out" || true) lines, no error or warning"
fi
