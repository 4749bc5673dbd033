#!/usr/bin/env bash
# Runs bench_tables on SQLite files and on a private PostgreSQL server of its own (a Unix
# socket in a temporary folder, stopped at the end). Build a Release folder first:
#   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build-release --target bench_tables
#   bench/run_tables.sh build-release/bench/bench_tables [RECORDS] [FOLDER]
set -euo pipefail
bench=${1:?path of bench_tables}
records=${2:-100000}
folder=${3:-/dev/shm}
source "$(dirname "$0")/private_postgres.sh"
start_private_postgres
"$bench" "$records" "$folder" "$D"
