#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Idempotent: it installs only what is missing and updates the package lists only then.
set -euo pipefail

packages=(
    # build
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libzip-dev libcups2-dev libcurl4-openssl-dev libhunspell-dev libsqlite3-dev
    # run: the system's certificate authorities, dictionaries, fonts the reports ask for
    ca-certificates hunspell-en-us hunspell-en-gb hunspell-en-med fonts-dejavu-core fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea
    fonts-wqy-microhei
    # tests: a private CUPS scheduler, real ZIP archives, PDF text read back
    cups cups-client cups-ipp-utils ghostscript zip unzip poppler-utils
    # tests: the order of syncs and erases, watched from outside
    strace
    # tests: a private session bus for the desktop notifications
    dbus
    # the data layer: both engines behind Qt SQL, and a private PostgreSQL server for tests
    libqt6sql6-sqlite libqt6sql6-psql postgresql
    # tests: certificates for the loopback HTTPS server
    openssl
    # CI gates: the format check, the sanitizer and fuzzer build
    clang-format clang libclang-rt-14-dev
    # the desktop program on a machine without a display
    xvfb xauth
    # the Debian package: its run-time dependencies, library dependencies, checks
    qt6-qpa-plugins adduser dpkg-dev desktop-file-utils x11-utils
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
