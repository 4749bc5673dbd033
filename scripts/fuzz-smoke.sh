#!/usr/bin/env bash
# Runs each fuzzer of build-asan/ (scripts/sanitize.sh builds them) for SECONDS_PER_FUZZER (default 60)
# from its seed corpus fuzz/corpus/<name>/ with the dictionary fuzz/<name>.dict. New inputs go
# to a temporary folder; a crash stops CI and leaves its input in build-asan/fuzz-findings/.
# The mutations start from a fixed seed (FUZZ_SEED, default 1), so that a gate run walks the
# same inputs on every machine and a fault it finds can be replayed; longer runs with other
# seeds belong to fuzzing sessions, not to the gate.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${SECONDS_PER_FUZZER:-60}
findings=build-asan/fuzz-findings
mkdir -p "$findings"
export ASAN_OPTIONS=detect_leaks=0
export QT_QPA_PLATFORM=offscreen
status=0
ls build-asan/fuzz/fuzz_* >/dev/null 2>&1 || { echo "no fuzzers in build-asan/fuzz"; exit 1; }
for fuzzer in build-asan/fuzz/fuzz_*; do
    [ -x "$fuzzer" ] && [ -f "$fuzzer" ] || continue
    name=${fuzzer##*/fuzz_}
    seeds=fuzz/corpus/$name
    if [ ! -d "$seeds" ]; then
        echo "fuzz_$name: no seed corpus in $seeds"
        status=1
        continue
    fi
    work=$(mktemp -d)
    options=(-seed="${FUZZ_SEED:-1}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$findings/$name-")
    [ -f "fuzz/$name.dict" ] && options+=(-dict="fuzz/$name.dict")
    if "$fuzzer" "${options[@]}" "$work" "$seeds" >"$findings/$name.log" 2>&1; then
        echo "fuzz_$name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$findings/$name.log" | grep -o '[0-9]*$') runs, no fault"
    else
        echo "fuzz_$name: FAULT"
        tail -40 "$findings/$name.log"
        status=1
    fi
    rm -rf "$work"
done
exit $status
