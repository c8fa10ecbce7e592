#!/bin/sh
# Runs one step of a build with its output in a log file, and prints one line
# for it instead of the tool's own output. On failure it prints the end of
# the log and the log's path, and exits with the step's status.
#   tools/quiet-step.sh LOG "what the step does" COMMAND [ARGUMENT...]
# Set XELO_VERBOSE=1 to see the tools' own output instead.
set -u
if [ $# -lt 3 ]; then
    echo "usage: $0 LOG DESCRIPTION COMMAND [ARGUMENT...]" >&2
    exit 2
fi
log=$1
what=$2
shift 2
if [ "${XELO_VERBOSE:-0}" = 1 ]; then
    echo "== $what"
    exec "$@"
fi
printf '%s ... ' "$what"
{ echo "== $what: $*"; } >>"$log" 2>/dev/null || {
    echo "cannot write the log $log" >&2
    exit 1
}
"$@" >>"$log" 2>&1
status=$?
if [ $status -ne 0 ]; then
    echo "failed (exit status $status)"
    echo "-- the last lines of $log:" >&2
    tail -n 25 "$log" >&2
    echo "-- the whole log: $log" >&2
    exit $status
fi
echo "done"
