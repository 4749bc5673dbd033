#!/usr/bin/env bash
# Builds the Debian package build/velmora_<version>_<architecture>.deb (cpack -G DEB).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
cd build
cpack -G DEB >/dev/null
ls "$PWD"/velmora_*.deb
