#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program. Without a display it runs
# under a virtual one (xvfb-run).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
if [ -x build/src/app/velmora-print ]; then
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        exec xvfb-run -a build/src/app/velmora-print "$@"
    fi
    exec build/src/app/velmora-print "$@"
fi
exec build/tools/velmora --help
