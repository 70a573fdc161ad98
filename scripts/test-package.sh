#!/usr/bin/env bash
# Installs the Debian package in a fresh, minimal Debian 12 root and checks it as a user would:
# `apt-get install ./chronel_*.deb` pulls in what it depends on, `chronel --version` answers,
# `chronel --headless` serves /viewer and stops cleanly on SIGTERM, and `apt-get remove` takes
# every file of the package away again. Run as root (debootstrap and chroot), after
# scripts/package.sh. Usage: scripts/test-package.sh [path/to/chronel_*.deb]
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(realpath "${1:-$(ls build-package/chronel_*.deb | head -1)}")
base=/var/tmp/chronel-package-root
root=/var/tmp/chronel-package-try

unmount() {
    local m
    for m in dev/pts dev sys proc; do umount -l "$1/$m" 2>/dev/null || true; done
}
trap 'unmount "$root"; rm -rf --one-file-system "$root"' EXIT

if [[ ! -x $base/bin/bash ]]; then
    command -v debootstrap >/dev/null || apt-get install -y -q debootstrap >/dev/null
    mirror=$(grep -h '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}' | grep -m1 debian || true)
    [[ -n $mirror ]] || mirror=$(grep -h '^deb ' /etc/apt/sources.list 2>/dev/null | awk '{print $2}' | head -1)
    echo "test-package: building a minimal Debian 12 root"
    debootstrap --variant=minbase bookworm "$base.part" "$mirror" >/var/tmp/chronel-package-debootstrap.log 2>&1
    mv "$base.part" "$base"
fi
unmount "$root"
rm -rf --one-file-system "$root"
cp -a "$base" "$root"
for m in proc sys dev dev/pts; do mount --bind "/$m" "$root/$m"; done
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp /etc/ssl/certs/ca-certificates.crt "$root/etc/ssl/certs/ca-certificates.crt" 2>/dev/null || true
cp "$deb" "$root/tmp/"

chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
    bash -euo pipefail -c '
deb=/tmp/'"$(basename "$deb")"'
apt-get update -q >/dev/null
apt-get install -y -q --no-install-recommends "$deb" >/tmp/install.log
echo "installed: $(dpkg-query -W -f="\${Package} \${Version}" chronel)"
chronel --version | grep -q "^Chronel "
echo "version: $(chronel --version)"

# Headless, no display: serves the page, then stops cleanly on SIGTERM.
useradd -m regie
su regie -c "chronel --headless --port 18080 >/tmp/headless.log 2>&1 & echo \$! >/tmp/headless.pid"
for _ in $(seq 100); do grep -qs "écrans sur" /tmp/headless.log && break; sleep 0.2; done
exec 3<>/dev/tcp/127.0.0.1/18080
printf "GET /viewer HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n" >&3
head -c 12 <&3 | grep -q "HTTP/1.1 200" || { cat /tmp/headless.log; echo "no page"; exit 1; }
exec 3<&-
echo "headless: /viewer answered 200"
pid=$(cat /tmp/headless.pid)
kill -TERM "$pid"
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
grep -q "arrêté proprement" /tmp/headless.log || { cat /tmp/headless.log; echo "no clean stop"; exit 1; }
echo "headless: stopped cleanly on SIGTERM"

files=$(dpkg-query -L chronel | while read -r f; do if [ -f "$f" ]; then echo "$f"; fi; done)
apt-get remove -y -q chronel >/dev/null
left=$(for f in $files; do if [ -e "$f" ]; then echo "$f"; fi; done)
[ -z "$left" ] || { echo "left after remove: $left"; exit 1; }
echo "removed: $(echo "$files" | wc -l) files of the package gone"
[ -s /home/regie/.config/Chronel/remote_token ] || { echo "the user'"'"'s files are gone:"; find /home/regie; exit 1; }
echo "removed: the user'"'"'s own files kept"
'
echo "test-package: PASSED"
