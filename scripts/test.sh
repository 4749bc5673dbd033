#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
cd build
status=0
ctest --output-on-failure --parallel "$(nproc)" "$@" || status=$?
# Tests of the shared report corpus skip when it is missing; say how many did.
skipped=$(grep -c 'SKIP .*corpus not found' Testing/Temporary/LastTest.log || true)
[ "$skipped" -eq 0 ] || echo "SKIPPED: corpus not found: $skipped test cases (../shared/corpus is missing)"
exit $status
