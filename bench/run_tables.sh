#!/usr/bin/env bash
# Runs bench_tables on SQLite files and on a private PostgreSQL server of its own (a Unix
# socket in a temporary folder, stopped at the end). Build a Release folder first:
#   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build-release --target bench_tables
#   bench/run_tables.sh build-release/bench/bench_tables [RECORDS] [FOLDER]
set -euo pipefail
bench=${1:?path of bench_tables}
records=${2:-100000}
folder=${3:-/dev/shm}
PGBIN=/usr/lib/postgresql/15/bin
D=$(mktemp -d)
as_server() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
[ "$(id -u)" -eq 0 ] && chown postgres:postgres "$D"
chmod 700 "$D"
cleanup() { as_server "$PGBIN/pg_ctl" -D "$D/data" -m fast -w stop >/dev/null 2>&1 || true; rm -rf "$D"; }
trap cleanup EXIT
as_server "$PGBIN/initdb" -D "$D/data" -A trust -U velmora --no-instructions -E UTF8 --locale=C >/dev/null
# fsync stays on: the figures are for a real server.
as_server "$PGBIN/pg_ctl" -D "$D/data" -l "$D/log" -w -o "-k $D -c listen_addresses=''" start >/dev/null
"$PGBIN/createdb" -h "$D" -U velmora tables
"$bench" "$records" "$folder" "$D"
