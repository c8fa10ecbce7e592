#!/bin/sh
# Checks that a plain configure of the sources leaves warnings as warnings (a
# user's or packager's compiler may warn where ours does not) and that
# XELO_WERROR=ON makes them errors in every compile command.
#   check_werror.sh CMAKE GENERATOR SOURCE_DIR SCRATCH_DIR
set -e
cmake=$1 generator=$2 source=$3 scratch=$4
rm -rf "$scratch"
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT
configure() {
    "$cmake" -S "$source" -B "$scratch/$1" -G "$generator" -DXELO_TESTS=OFF \
        -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "$@" > "$scratch/$1.log" 2>&1 ||
        { cat "$scratch/$1.log"; exit 1; }
}
configure plain
configure werror -DXELO_WERROR=ON
commands() { grep -c '"command"' "$scratch/$1/compile_commands.json"; }
with_werror() { grep '"command"' "$scratch/$1/compile_commands.json" | grep -c -- '-Werror' || true; }
if [ "$(with_werror plain)" -ne 0 ]; then
    echo "a plain configure makes warnings errors in $(with_werror plain) compile commands"
    exit 1
fi
if [ "$(with_werror werror)" -ne "$(commands werror)" ] || [ "$(commands werror)" -eq 0 ]; then
    echo "XELO_WERROR=ON: -Werror in $(with_werror werror) of $(commands werror) compile commands"
    exit 1
fi
echo "plain: no -Werror in $(commands plain) compile commands; XELO_WERROR=ON: in all $(commands werror)"
