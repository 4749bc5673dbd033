#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks its files and control fields
# without installing it. Usage: check_package.sh BUILD_FOLDER
set -euo pipefail
build=$(realpath "${1:?usage: check_package.sh BUILD_FOLDER}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >/dev/null)
debs=("$work"/velmora_*.deb)
[ -f "${debs[0]}" ] || fail "cpack made no velmora_*.deb"
deb=${debs[0]}
listing=$(dpkg-deb -c "$deb" | awk '{ mode = $1; owner = $2; $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print mode, owner, $0 }')

# Every file of the package: mode, owner, path (and link target). Nothing else may be in it;
# an ads.ini in the program folder would hide /etc/velmora/ads.ini from start-up.
expected_files="-rwxr-xr-x root/root ./opt/velmora/bin/velmora
-rwxr-xr-x root/root ./opt/velmora/bin/velmora-print
lrwxrwxrwx root/root ./usr/bin/velmora -> /opt/velmora/bin/velmora
lrwxrwxrwx root/root ./usr/bin/velmora-print -> /opt/velmora/bin/velmora-print
-rw-r--r-- root/root ./etc/velmora/ads.ini
-rw-r--r-- root/root ./usr/share/applications/velmora-print.desktop
-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/velmora-print.svg
-rw-r--r-- root/root ./usr/lib/systemd/user/velmora-watch.service"
files=$(grep -v '^d' <<<"$listing" | sort)
[ "$files" = "$(sort <<<"$expected_files")" ] || fail "package files differ:
$files"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = velmora ] || fail "Package is $(field Package)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends=$(field Depends)
# What start-up, the windows, printing, the archives and the server requests load at run time.
for package in adduser qt6-qpa-plugins libqt6widgets6 libqt6gui6 libqt6core6 libcups2 libzip4 libcurl4 ca-certificates \
    fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea fonts-dejavu-core; do
    grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done
if grep -Eq -- '-dev( |,|$)|(^|, )(cmake|g\+\+|ninja-build)( |,|$)' <<<"$depends"; then
    fail "Depends names build packages: $depends"
fi

control=$work/control
mkdir "$control"
dpkg-deb --control "$deb" "$control"
[ "$(cat "$control/conffiles")" = /etc/velmora/ads.ini ] || fail "conffiles: $(cat "$control/conffiles")"
for script in postinst postrm; do
    [ -x "$control/$script" ] || fail "$script is missing or not executable"
    sh -n "$control/$script" || fail "$script is not valid sh"
    grep -q /opt/velmora "$control/$script" || fail "$script does not know the installation root"
done

data=$work/data
dpkg-deb --extract "$deb" "$data"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$data/usr/share/applications/velmora-print.desktop" || fail "invalid .desktop entry"
fi
grep -qx 'Exec=velmora-print' "$data/usr/share/applications/velmora-print.desktop" || fail ".desktop Exec"
grep -qx 'Icon=velmora-print' "$data/usr/share/applications/velmora-print.desktop" || fail ".desktop Icon"
[ "$("$data/opt/velmora/bin/velmora" --version)" = "velmora 6.00" ] || fail "the packed tool does not run"

# The watch's user unit: its syntax only (no systemd runs here), and a command the tool has.
unit=$data/usr/lib/systemd/user/velmora-watch.service
section=
declare -A seen=()
while IFS= read -r line; do
    case "$line" in
    '' | '#'*) ;;
    '['*']')
        section=${line:1:-1}
        case "$section" in Unit | Service | Install) ;; *) fail "unit: unknown section [$section]" ;; esac
        ;;
    *=*)
        [ -n "$section" ] || fail "unit: key before a section: $line"
        key=${line%%=*}
        grep -Eq '^[A-Za-z]+$' <<<"$key" || fail "unit: bad key: $line"
        seen[$section.$key]=${line#*=}
        ;;
    *) fail "unit: not a section, key or comment: $line" ;;
    esac
done <"$unit"
for needed in Unit.Description Service.ExecStart Install.WantedBy; do
    [ -n "${seen[$needed]:-}" ] || fail "unit: $needed is missing"
done
read -r program command _ <<<"${seen[Service.ExecStart]}"
[ "$program" = /usr/bin/velmora ] && [ "$command" = watch ] || fail "unit: ExecStart is ${seen[Service.ExecStart]}"
"$data/opt/velmora/bin/velmora" --help | grep -q '^  watch ' || fail "the packed tool has no watch command"
echo "package $(basename "$deb"): $(stat -c %s "$deb") bytes, $(field Installed-Size) KiB installed"
