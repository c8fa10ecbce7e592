#!/bin/sh
# Checks what a Linux xelo-decode loads before main(): the C library and
# libm only (the C++ runtime is linked in; the NetCDF library is loaded when
# a NetCDF report is asked for, never at start), every symbol bound at load
# time (BIND_NOW), and that it still runs. Where LLVM's lld linked it
# (app/CMakeLists.txt), not even libm: neither NEEDED nor loaded by the
# time --version has found and loaded the decoding library.
#   check_program_needs.sh READELF PROGRAM
set -e
readelf=$1 program=$2
dynamic=$("$readelf" -d -W "$program")
needed=$(echo "$dynamic" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
echo "$program needs: $needed"
for library in $needed; do
    case $library in
    libc.so.* | libm.so.* | ld-linux*) ;;
    *)
        echo "unexpected library loaded at start: $library"
        exit 1
        ;;
    esac
done
if ! echo "$dynamic" | grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW'; then
    echo "not bound at load time (no BIND_NOW / NOW flag)"
    exit 1
fi
"$program" --version > /dev/null
if "$readelf" -p .comment "$program" 2>/dev/null | grep -Eq 'Linker:.* LLD '; then
    case " $needed" in
    *" libm.so"*)
        echo "linked by lld, yet libm is loaded at start"
        exit 1
        ;;
    esac
    loaded=$(LD_DEBUG=libs "$program" --version 2>&1 >/dev/null | sed -n 's/.*calling init: //p')
    echo "loaded by --version: $(echo $loaded)"
    echo "$loaded" | grep -q 'libc\.so' || { echo "LD_DEBUG listed no library"; exit 1; }
    if echo "$loaded" | grep -q 'libm\.so'; then
        echo "libm is loaded by --version"
        exit 1
    fi
fi
