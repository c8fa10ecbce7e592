#!/bin/sh
# Checks that every tracked C++ file is formatted as the committed
# .clang-format says (`make format` fixes it).
# Usage: check_format.sh CLANG_FORMAT SOURCE_DIR
set -u
[ $# -eq 2 ] || { echo "usage: $0 CLANG_FORMAT SOURCE_DIR" >&2; exit 2; }
cd "$2" || exit 1
# Another major version formats some constructs differently: the committed
# files are formatted by the version .clang-format names.
wanted=$(sed -n 's/^# clang-format major version: *\([0-9][0-9]*\).*/\1/p' .clang-format)
[ -n "$wanted" ] || { echo "FAIL: .clang-format names no clang-format major version" >&2; exit 1; }
found=$("$1" --version | sed -n 's/.*clang-format version \([0-9][0-9]*\)\..*/\1/p')
[ "$found" = "$wanted" ] || {
    echo "FAIL: $1 is clang-format $found; the files are formatted by clang-format $wanted" >&2
    exit 1
}
git rev-parse --is-inside-work-tree >/dev/null || { echo "FAIL: $2 is not a git checkout" >&2; exit 1; }
count=$(git ls-files '*.cpp' '*.h' | wc -l)
[ "$count" -gt 0 ] || { echo "FAIL: no tracked C++ file in $2" >&2; exit 1; }
git ls-files -z '*.cpp' '*.h' | xargs -0 "$1" --dry-run -Werror ||
    { echo "FAIL: some files are not formatted; run 'make format'" >&2; exit 1; }
echo "$count files formatted"
