#!/usr/bin/env bash
# Builds everything with clang, address and undefined-behaviour sanitizers and the fuzzers
# into build-asan/, then runs every test there. (gcc with optimisation stops the sanitizer
# build on a false -Warray-bounds warning in Qt's qendian.h.)
set -euo pipefail
cd "$(dirname "$0")/.."
CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELMORA_SANITIZE=ON -DVELMORA_FUZZ=ON >/dev/null
cmake --build build-asan --parallel "$(nproc)"
cd build-asan
# fontconfig keeps its cache for the life of the process
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --output-on-failure --parallel "$(nproc)" "$@"
