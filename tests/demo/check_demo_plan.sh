#!/bin/sh
# `make demo` is the user's command: it installs only what the library and
# the programs need and builds nothing else. Checked on a fresh build folder
# with ninja's dry run, and on the installer's package list.
# Argument: the source folder.
set -u
SRC=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

make -s -C "$SRC" --no-print-directory demo-plan DEMO_DIR="$WORK/build" > "$WORK/plan.txt" 2>&1 ||
    { cat "$WORK/plan.txt"; fail "cannot plan the demo build"; }
for wanted in bin/XELOLibrary_2_0.so bin/xelo-decode bin/XELODecoder; do
    grep -q -- "-o $wanted " "$WORK/plan.txt" || fail "the demo does not build $wanted"
done
# The Python package it leaves in build/python needs its field catalogue.
grep -q "python/xelo/catalogue.json" "$WORK/plan.txt" ||
    fail "the demo does not write the Python package's catalogue"
# Every source compiled lies in library/ or app/; nothing links a test library.
sources=$(sed -n 's/.* -c \([^ ]*\).*/\1/p' "$WORK/plan.txt")
[ -n "$sources" ] || fail "no compile command in the demo's plan"
for source in $sources; do
    case ${source#"$SRC"/} in
    library/* | app/*) ;;
    *) fail "the demo compiles $source" ;;
    esac
done
if grep -E "gtest|benchmark|fsanitize=fuzzer" "$WORK/plan.txt"; then
    fail "the demo builds test, benchmark or fuzz code (above)"
fi

packages=$("$SRC/tools/install-deps.sh" --runtime --list)
for unwanted in libgtest-dev libbenchmark-dev wine64 clang g++-mingw-w64-i686 xvfb lintian; do
    case " $packages " in
    *" $unwanted "*) fail "the demo installs $unwanted" ;;
    esac
done
all=$("$SRC/tools/install-deps.sh" --list)
for package in $packages; do
    case " $all " in
    *" $package "*) ;;
    *) fail "the full install misses the runtime package $package" ;;
    esac
done
echo "passed"
