#!/usr/bin/env bash
# Runs bench_reconnect against a private PostgreSQL server of its own (a Unix socket in a
# temporary folder), which the bench stops and starts again:
#   cmake --build build --target bench_reconnect && bench/run_reconnect.sh build/bench/bench_reconnect
set -euo pipefail
bench=${1:?path of bench_reconnect}
source "$(dirname "$0")/private_postgres.sh"
start_private_postgres
"$bench" "$D" "$stop_command >/dev/null" "$start_command >/dev/null"
