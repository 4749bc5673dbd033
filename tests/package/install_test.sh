#!/usr/bin/env bash
# Installs the Debian package and runs it as an ordinary user in the group velmora: the
# tool, the window under a virtual display for two seconds, and the processing of an
# attachment with the user's own key file. Needs root; the caller purges the package.
# Usage: install_test.sh PACKAGE.deb
set -euo pipefail
deb=$(realpath "${1:?usage: install_test.sh PACKAGE.deb}")
fixtures=$(realpath "$(dirname "$0")/../data/intake")
fail() { echo "FAIL: $*" >&2; exit 1; }

start=$(date +%s%N)
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
echo "installed $(basename "$deb") ($(stat -c %s "$deb") bytes) in $((($(date +%s%N) - start) / 1000000)) ms"

getent group velmora >/dev/null || fail "no group velmora"
for folder in public system/shared system/users system/sites system/web/files system/web/FaxFiles \
    system/voice system/logs/errors; do
    [ "$(stat -c '%a %U %G' "/opt/velmora/$folder")" = "2775 root velmora" ] || fail "/opt/velmora/$folder: $(stat -c '%a %U %G' "/opt/velmora/$folder")"
done
desktop-file-validate /usr/share/applications/velmora-print.desktop || fail "the menu entry is not valid"
[ "$(readlink -f /usr/bin/velmora-print)" = /opt/velmora/bin/velmora-print ] || fail "/usr/bin/velmora-print"
[ "$(stat -c '%a %U %G' /etc/velmora/ads.ini)" = "640 root velmora" ] || fail "/etc/velmora/ads.ini: $(stat -c '%a %U %G' /etc/velmora/ads.ini)"

user=vmrtest$$
useradd --create-home --groups velmora --shell /bin/sh "$user"
trap 'userdel --remove "$user" 2>/dev/null || true' EXIT
home=$(getent passwd "$user" | cut -d: -f6)
as_user() { runuser -u "$user" -- env -i HOME="$home" USER="$user" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"; }
marker=$(mktemp)

[ "$(as_user velmora --version 2>/dev/null)" = "velmora 6.00" ] || fail "velmora --version as $user"

# Start-up succeeded when the main window is up after two seconds and no message box is.
as_user xvfb-run -a -s '-screen 0 1366x768x24' sh -c \
    'velmora-print & pid=$!; sleep 2; xwininfo -root -tree > "$HOME/windows.txt";
     kill -0 $pid && echo "still running" >> "$HOME/windows.txt"; kill $pid; wait $pid || true' >/dev/null 2>&1
grep -q '"Velmora Zudar Ovora Vedezev' "$home/windows.txt" || fail "no main window: $(cat "$home/windows.txt")"
grep -q 'still running' "$home/windows.txt" || fail "the program ended within two seconds"
if grep -Eq '"(Error|Warning|Information|Confirm)"' "$home/windows.txt"; then
    fail "a message box was up: $(grep -E '"(Error|Warning|Information|Confirm)"' "$home/windows.txt")"
fi

# The user's key file, as the Settings window saves it, decrypts an attachment.
as_user mkdir -p "$home/.config/velmora" "$home/velmora/email/inbox"
cp "$fixtures/reports.bfe" "$home/velmora/email/inbox/a.bfe"
chown "$user:" "$home/velmora/email/inbox/a.bfe"
as_user sh -c 'umask 077; echo 5F3C8A1E9B7D20C4E6A8F1B3D5C7E9A2 > "$HOME/.config/velmora/attachment.key"'
as_user velmora process "$home/velmora/email/inbox/a.bfe" --path "$home/velmora" >/dev/null 2>&1 || fail "velmora process as $user"
[ ! -e "$home/velmora/email/inbox/a.bfe" ] || fail "the attachment was not processed"
ls "$home/velmora/email/reports/"*.rtf >/dev/null || fail "no reports unpacked"

# Outside the user's home and the temporary folders the program wrote only under the
# installation root, and there group-writable.
written=$(find / /etc /opt /usr /var /home -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path "$home" \
    -o -path /tmp -o -path /var/tmp \) -prune -o -user "$user" -newer "$marker" -print | sort -u)
echo "written by $user outside its home and /tmp: ${written:-nothing}"
for path in $written; do
    case "$path" in
        /opt/velmora/*) [ -n "$(find "$path" -maxdepth 0 -perm -g+w)" ] || fail "$path is not group-writable" ;;
        *) fail "the program wrote $path" ;;
    esac
done
echo "written in $home: $(cd "$home" && find . -newer "$marker" ! -name windows.txt | sort | tr '\n' ' ')"
rm -f "$marker"
echo "installation test passed"
