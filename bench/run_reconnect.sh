#!/usr/bin/env bash
# Runs bench_reconnect against a private PostgreSQL server of its own (a Unix socket in a
# temporary folder), which the bench stops and starts again:
#   cmake --build build --target bench_reconnect && bench/run_reconnect.sh build/bench/bench_reconnect
set -euo pipefail
bench=${1:?path of bench_reconnect}
PGBIN=/usr/lib/postgresql/15/bin
D=$(mktemp -d)
as_server() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
[ "$(id -u)" -eq 0 ] && chown postgres:postgres "$D"
chmod 700 "$D"
cleanup() { as_server "$PGBIN/pg_ctl" -D "$D/data" -m fast -w stop >/dev/null 2>&1 || true; rm -rf "$D"; }
trap cleanup EXIT
as_server "$PGBIN/initdb" -D "$D/data" -A trust -U velmora --no-instructions -E UTF8 --locale=C >/dev/null
start="$PGBIN/pg_ctl -D $D/data -l $D/log -w -o \"-k $D -c listen_addresses=''\" start"
stop="$PGBIN/pg_ctl -D $D/data -m immediate -w stop"
if [ "$(id -u)" -eq 0 ]; then
    start="runuser -u postgres -- $start"
    stop="runuser -u postgres -- $stop"
fi
eval "$start" >/dev/null
"$PGBIN/createdb" -h "$D" -U velmora tables
"$bench" "$D" "$stop >/dev/null" "$start >/dev/null"
