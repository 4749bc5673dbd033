#!/usr/bin/env bash
# ci-stage.sh NAME COMMAND...: runs one stage of CI and prints how long it took.
set -uo pipefail
name=$1
shift
echo "=== $name"
start=$(date +%s)
"$@"
status=$?
echo "=== $name: $(( $(date +%s) - start )) s$([ $status -eq 0 ] || echo ", FAILED ($status)")"
exit $status
