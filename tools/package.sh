#!/bin/sh
# `make package`: the .deb, and the Windows zip where a mingw cross compiler
# is installed. Builds the library, the two programs and what they install,
# nothing else (no test, benchmark or fuzz program); each step prints one
# line and the tools' output goes to a log file in the build folder.
#   tools/package.sh [LINUX_DIR [WIN32_DIR]]   (folders relative to the sources)
# JOBS sets the parallel compiles; CMAKE_ARGS adds options to both builds;
# XELO_MINGW_CXX names the cross compiler looked for.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
LINUX_DIR=${1:-build-package}
WIN32_DIR=${2:-build-package-win32}
JOBS=${JOBS:-$(nproc)}
MINGW_CXX=${XELO_MINGW_CXX:-i686-w64-mingw32-g++}
QUIET=tools/quiet-step.sh
CONFIG="-G Ninja -DCMAKE_BUILD_TYPE=Release -DXELO_TESTS=OFF -DXELO_BENCH=OFF -DXELO_FUZZ=OFF ${CMAKE_ARGS:-}"

# build_package DIR GENERATOR WHAT [CMAKE_OPTION...]: configures and builds
# DIR, then makes its package with cpack into DIR/packages.
build_package() {
    dir=$1
    generator=$2
    what=$3
    shift 3
    mkdir -p "$dir"
    log=$(cd "$dir" && pwd)/package.log
    rm -f "$log"
    echo "$what in $dir/ (the build's output: $log)"
    # shellcheck disable=SC2086
    $QUIET "$log" "  configuring (cmake)" cmake -S . -B "$dir" $CONFIG "$@"
    $QUIET "$log" "  compiling and linking (ninja)" cmake --build "$dir" -j "$JOBS"
    if [ "$generator" = DEB ]; then
        $QUIET "$log" "  the site (sphinx)" cmake --build "$dir" --target xelo_docs
    fi
    rm -rf "$dir/packages"
    $QUIET "$log" "  packaging (cpack -G $generator)" \
        cpack -G "$generator" --config "$dir/CPackConfig.cmake" -B "$dir/packages"
}

build_package "$LINUX_DIR" DEB "The .deb"
made=$(ls "$ROOT/$LINUX_DIR"/packages/*.deb)

if command -v "$MINGW_CXX" >/dev/null 2>&1; then
    build_package "$WIN32_DIR" ZIP "The Windows zip" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
    made="$made
$(ls "$ROOT/$WIN32_DIR"/packages/*.zip)"
    skipped=""
else
    skipped="The Windows zip: skipped, it needs the mingw cross compiler $MINGW_CXX, which is not installed
  (sudo apt install g++-mingw-w64-i686, then make package again)."
fi

echo "Packages made:"
echo "$made" | sed 's/^/  /'
[ -z "$skipped" ] || echo "$skipped"
echo "Install the .deb with: sudo apt install $(echo "$made" | head -n 1)"
