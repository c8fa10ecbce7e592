#!/bin/sh
# Installs the build tree into a temporary prefix and uses it as a user
# would: the installed xelo-decode decodes a sample from another folder, and
# the example program in examples/ is built against the installed library
# once through find_package(XELO) and once through pkg-config, and decodes
# the same sample to the same counts.
#   install_test.sh CMAKE BUILD_DIR SOURCE_DIR LIBRARY_FILE_NAME
set -eu
cmake=$1
build=$2
source=$3
library=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() {
    echo "FAIL: $*"
    exit 1
}

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" ||
    { cat "$work/install.log"; fail "cmake --install"; }

for file in bin/xelo-decode lib/xelo/$library lib/xelo/libxelo_science.so include/xelo/xelo_library.h \
    include/xelo/xelo_science.h \
    include/xelo/xelo_version.h include/xelo/layouts/sbe41.h include/xelo/layouts/result_layout.h \
    lib/cmake/XELO/XELOConfig.cmake lib/cmake/XELO/XELOConfigVersion.cmake lib/pkgconfig/xelo.pc \
    share/man/man1/xelo-decode.1.gz share/doc/xelo-decoder/README.md; do
    [ -f "$prefix/$file" ] || fail "not installed: $file"
done

# The site, when the tree built it: installed where --help says.
if [ -f "$build/docs/html/index.html" ]; then
    page=$("$prefix/bin/xelo-decode" --help | sed -n 's|.*<prefix>\(/share/doc/[^ ]*\.html\).*|\1|p')
    [ -n "$page" ] && [ -f "$prefix$page" ] || fail "--help names no installed page: '$page'"
    [ -f "$prefix/share/doc/xelo-decoder/html/api.html" ] || fail "not installed: the site's api.html"
    [ ! -e "$prefix/share/doc/xelo-decoder/html/.buildinfo" ] || fail "installed: .buildinfo"
fi

# The installed program, run from a folder without a library, finds the
# installed one through its own location.
mkdir "$work/data" "$work/elsewhere"
cp "$source/samples/F1234_042_sbe41.hex" "$work/data/"
sample=$work/data/F1234_042_sbe41.hex
(cd "$work/elsewhere" && "$prefix/bin/xelo-decode" "$sample") >"$work/program.out" ||
    { cat "$work/program.out"; fail "installed xelo-decode"; }
[ -s "$work/data/F1234_042_sbe41.csv" ] || fail "installed xelo-decode wrote no report"
version=$("$prefix/bin/xelo-decode" --version | tr -d '\r')
echo "$version" | grep -qx "library v[0-9]*\.[0-9]*" || fail "no library in: $version"
# It names the installed library, the file it loaded.
echo "$version" | grep -qxF "library file $(realpath "$prefix/lib/xelo/$library")" ||
    fail "the installed library is not the one named in: $version"

# The non-empty phase counts the program printed ("- Descent: 12").
tr -d '\r' <"$work/program.out" | sed -n 's/^- //p' >"$work/expected"
[ -s "$work/expected" ] || fail "no counts in the program's summary"

check_example() { # route program
    "$2" "$sample" >"$work/$1.out" || { cat "$work/$1.out"; fail "$1: the example failed"; }
    grep -q '^result code 3: SBE41 CTD data decoded$' "$work/$1.out" || fail "$1: no success code"
    head -n 1 "$work/$1.out" | grep -qx "$(echo "$version" | grep '^library v')" ||
        fail "$1: library version"
    grep -v -e '^result code' -e '^library' -e ': 0$' "$work/$1.out" >"$work/$1.counts"
    cmp -s "$work/expected" "$work/$1.counts" ||
        { diff "$work/expected" "$work/$1.counts"; fail "$1: counts differ from xelo-decode's"; }
    echo "$1: $(tr '\n' ' ' <"$work/$1.out")"
}

# Through the CMake package.
"$cmake" -S "$source/examples" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" \
    >"$work/cmake.log" 2>&1 || { cat "$work/cmake.log"; fail "configure through find_package"; }
"$cmake" --build "$work/cmake-build" >>"$work/cmake.log" 2>&1 ||
    { cat "$work/cmake.log"; fail "build through find_package"; }
check_example find_package "$work/cmake-build/xelo_example"

# Through pkg-config.
mkdir "$work/pc-build"
PKG_CONFIG_PATH=$prefix/lib/pkgconfig make -f "$source/examples/Makefile" OUT="$work/pc-build" \
    >"$work/pc.log" 2>&1 || { cat "$work/pc.log"; fail "build through pkg-config"; }
check_example pkg-config "$work/pc-build/xelo_example"
