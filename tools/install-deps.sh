#!/bin/sh
# Installs the Debian packages the build and the tests need, only when missing.
#   tools/install-deps.sh            everything: builds, tests, cross builds
#   tools/install-deps.sh --runtime  only what the library and the two programs need
#   tools/install-deps.sh --package  that and what making the .deb needs (its site too)
#   add --list to print the packages instead of installing them
set -e
RUNTIME="cmake ninja-build g++ make pkg-config libfltk1.3-dev libnetcdf-dev nlohmann-json3-dev"
PACKAGING="dpkg-dev file python3-numpy python3-sphinx python3-numpydoc furo python3-myst-parser"
DEVELOPMENT="python3 binutils libgtest-dev libbenchmark-dev \
g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 \
clang clang-format llvm lld libclang-rt-14-dev xvfb xdotool x11-utils imagemagick wine64 \
lintian unzip \
netcdf-bin nco python3-numpy python3-pandas python3-xarray python3-matplotlib python3-netcdf4 \
python3-gsw python3-dask python3-distributed chromium python3-venv python3-setuptools python3-wheel python3-pip flake8 ccache linux-perf"

PACKAGES="$RUNTIME $PACKAGING $DEVELOPMENT"
list=""
for arg in "$@"; do
    case $arg in
    --runtime) PACKAGES=$RUNTIME ;;
    --package) PACKAGES="$RUNTIME $PACKAGING" ;;
    --list) list=yes ;;
    *) echo "usage: $0 [--runtime|--package] [--list]" >&2; exit 2 ;;
    esac
done
if [ -n "$list" ]; then
    echo $PACKAGES
    exit 0
fi

missing=""
for package in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing="$missing $package"
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
