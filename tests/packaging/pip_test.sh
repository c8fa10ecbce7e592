#!/bin/sh
# pip install, as a user without internet does it: in a venv of Debian's
# python3 that sees the system's numpy and pandas (--system-site-packages),
# with the system's setuptools and wheel (--no-build-isolation, --no-index).
# Each route (the source root, python/, and the package a build assembled in
# <build>/python) must give a package that carries its library and decodes
# every sample from another folder with no environment variable, exactly as
# the build tree's package does.
#   pip_test.sh SOURCE_DIR BUILD_DIR
set -eu
source=$1
build=$2
python=/usr/bin/python3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
"$python" -c 'import venv, ensurepip, setuptools, wheel, pandas' 2>/dev/null || {
    echo "SKIP: $python lacks venv, setuptools, wheel or pandas (python3-venv python3-wheel)"
    exit 77
}

# Every sample as the tidy table, and where the library came from.
cat >"$work/decode_all.py" <<'PY'
import hashlib, pathlib, sys
import xelo, xelo._library, xelo._quality
for path in sorted(pathlib.Path(sys.argv[1]).glob("*.hex")):
    table = xelo.read(path).to_csv(index=False)
    print(path.name, hashlib.sha256(table.encode()).hexdigest())
import importlib.metadata
print("engine", [p.value for p in importlib.metadata.entry_points(group="xarray.backends")
                 if p.name == "xelo"])
print("library", xelo._library.load().path)
print("science", xelo._quality.science().path)
print("package", pathlib.Path(xelo.__file__).parent)
PY
mkdir "$work/elsewhere"
env -u XELO_LIBRARY PYTHONPATH="$build/python" "$python" "$work/decode_all.py" "$source/samples" \
    >"$work/expected" || fail "the build tree's package"
grep -v '^library\|^package\|^science' "$work/expected" >"$work/expected.tables"
[ "$(wc -l <"$work/expected.tables")" -gt 10 ] || fail "too few samples: $(cat "$work/expected")"
# xarray finds engine="xelo" through the package's metadata, here and after every route.
grep -qx "engine \['xelo._xarray_backend:XeloBackendEntrypoint'\]" "$work/expected" ||
    fail "no xarray engine in the build tree's package: $(grep '^engine' "$work/expected")"

"$python" -m venv --system-site-packages "$work/venv" || fail "python3 -m venv"
# The CMake build of the wheel goes to a folder of its own (not build/pip in
# the sources), with this tree's warnings-as-errors.
export XELO_PIP_BUILD_DIR="$work/cmake" XELO_CMAKE_ARGS="-DXELO_WERROR=ON"
export CMAKE_BUILD_PARALLEL_LEVEL=2
for route in "$source" "$source/python" "$build/python"; do
    echo "== pip install $route"
    "$work/venv/bin/pip" install --no-build-isolation --no-index --force-reinstall --no-deps \
        "$route" >"$work/pip.log" 2>&1 || { tail -n 40 "$work/pip.log"; fail "pip install $route"; }
    (cd "$work/elsewhere" && env -u XELO_LIBRARY -u PYTHONPATH "$work/venv/bin/python" \
        "$work/decode_all.py" "$source/samples") >"$work/got" 2>"$work/err" ||
        { cat "$work/err"; fail "decoding after pip install $route"; }
    grep -v '^library\|^package\|^science' "$work/got" >"$work/got.tables"
    cmp -s "$work/expected.tables" "$work/got.tables" ||
        { diff "$work/expected.tables" "$work/got.tables"; fail "other tables after pip install $route"; }
    package=$(sed -n 's/^package //p' "$work/got")
    library=$(sed -n 's/^library //p' "$work/got")
    case $package in
    "$work/venv/"*) ;;
    *) fail "imported $package, not the venv's package" ;;
    esac
    [ "$(dirname "$library")" = "$package" ] || fail "the library $library is not beside $package"
    science=$(sed -n 's/^science //p' "$work/got")
    [ "$(dirname "$science")" = "$package" ] ||
        fail "the science library $science is not beside $package"
    [ -f "$package/py.typed" ] || fail "no py.typed in $package"
done
# setuptools left nothing in the sources (its build and egg-info went beside CMake's).
leftovers=$(find "$source" "$source/python" -maxdepth 1 -name '*.egg-info')
[ -z "$leftovers" ] || fail "pip left $leftovers in the sources"
echo "passed"
