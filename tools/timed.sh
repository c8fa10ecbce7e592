#!/bin/sh
# tools/timed.sh LOG NAME COMMAND...: runs COMMAND and appends its wall time
# in seconds and NAME to LOG; exits with the command's status.
log=$1; name=$2; shift 2
start=$(date +%s)
status=0
"$@" || status=$?
echo "$(( $(date +%s) - start )) $name" >> "$log"
exit $status
