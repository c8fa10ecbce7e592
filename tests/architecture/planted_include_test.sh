#!/bin/sh
# The include-rule check fails on a wrong arrow: a copy of the sources with
# one planted include from the command line into the window must be refused,
# naming the file and the include.
set -eu
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -R "$source_dir/app" "$source_dir/library" "$work/"
python3 "$source_dir/tools/check_includes.py" "$work" || { echo "the clean copy was refused"; exit 1; }
echo '#include "window/main_window.h"' >> "$work/app/cli/main.cpp"
if python3 "$source_dir/tools/check_includes.py" "$work" 2> "$work/out"; then
    echo "a planted include from cli/ into window/ passed"; exit 1
fi
grep -q 'app/cli/main.cpp:.*app/cli may not include window/main_window.h' "$work/out"
# ... and one from the core up into a writer's caller.
sed -i '$d' "$work/app/cli/main.cpp"
echo '#include "cli/options.h"' >> "$work/app/core/paths.h"
if python3 "$source_dir/tools/check_includes.py" "$work" 2> "$work/out"; then
    echo "a planted include from core/ into cli/ passed"; exit 1
fi
grep -q 'app/core/paths.h:.*may not include cli/options.h' "$work/out"
