#!/usr/bin/env bash
# Checks that the C++ files changed since the branch left main (or since BASE when set) are
# formatted as .clang-format says. Without main, the files of the last commit are checked.
set -euo pipefail
cd "$(dirname "$0")/.."
base=${BASE:-}
if [ -z "$base" ]; then
    base=$(git merge-base HEAD main 2>/dev/null || git merge-base HEAD origin/main 2>/dev/null || true)
    [ -n "$base" ] && [ "$base" != "$(git rev-parse HEAD)" ] || base=$(git rev-parse --verify -q HEAD~1 || true)
fi
if [ -z "$base" ]; then
    echo "format: no earlier commit to compare with"
    exit 0
fi
mapfile -t files < <(git diff --name-only --diff-filter=d "$base" -- '*.cpp' '*.h')
if [ ${#files[@]} -eq 0 ]; then
    echo "format: no C++ file changed"
    exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}"; then
    echo "format: run clang-format -i on the files above"
    exit 1
fi
echo "format: ${#files[@]} changed files are formatted"
