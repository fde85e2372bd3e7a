#!/usr/bin/env bash
# Checks a built .deb as Debian would, then installs it on a clean system:
#   - lintian, Debian 12's: no error, warning or informational tag (the
#     hardening ones among them);
#   - the AppStream metadata it carries, with appstreamcli validate;
#   - debootstrap makes a minimal Debian 12 in a temporary folder, apt-get
#     installs the package there with its dependencies, and both programs
#     run there, from the places a user's PATH has (/usr/games).
# Installs lintian, appstream and debootstrap where missing; nothing is left
# behind but debootstrap's downloads, cached in ~/.cache/orb-debootstrap.
# Run as root (debootstrap and chroot need it); downloads a base system.
#   scripts/check-deb.sh build/orb_1.0.0_amd64.deb
set -euo pipefail
deb=${1:?usage: scripts/check-deb.sh PACKAGE.deb}
[[ -f "$deb" ]] || { echo "check-deb: no file \"$deb\"" >&2; exit 1; }
[[ $(id -u) -eq 0 ]] || { echo "check-deb: debootstrap and chroot need root" >&2; exit 1; }
deb=$(realpath "$deb")
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}

missing=()
for pkg in lintian appstream debootstrap; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if ((${#missing[@]})); then
  echo "check-deb: installing ${missing[*]}"
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
fi

root=$(mktemp -d)
cleanup() {
  mountpoint -q "$root/proc" && umount "$root/proc"
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT

echo "check-deb: lintian"
# It warns that it runs as root, which it must here.
lintian --fail-on error,warning,info --display-info "$deb" 2> >(grep -v "root privileges" >&2)

echo "check-deb: appstreamcli validate"
mkdir "$root/unpacked"
dpkg-deb -x "$deb" "$root/unpacked"
metainfo=("$root"/unpacked/usr/share/metainfo/*.metainfo.xml)
[[ -f "${metainfo[0]}" ]] || { echo "check-deb: no AppStream metadata" >&2; exit 1; }
appstreamcli validate --no-net --strict "${metainfo[@]}"
rm -rf "$root/unpacked"

echo "check-deb: making a minimal bookworm in $root"
cache=${XDG_CACHE_HOME:-$HOME/.cache}/orb-debootstrap
mkdir -p "$cache"
debootstrap --variant=minbase --cache-dir="$cache" bookworm "$root" "$mirror" >"$root.log" 2>&1 ||
  { tail -n 20 "$root.log" >&2; rm -f "$root.log"; exit 1; }
rm -f "$root.log"
mount -t proc proc "$root/proc"
cp "$deb" "$root/tmp/"
name=$(basename "$deb")
# A user's PATH on Debian, where the games are.
in_root() {
  chroot "$root" /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games \
    HOME=/root "$@"
}
apt_get() {
  in_root env DEBIAN_FRONTEND=noninteractive apt-get -q -o APT::Sandbox::User=root -o Dpkg::Use-Pty=0 "$@"
}
apt_get update
apt_get install -y --no-install-recommends "/tmp/$name"
echo "check-deb: in the clean system:"
in_root orb --version
in_root orb-capture --version
bytes=$(in_root sh -c 'cd / && orb-capture --raw - --ticks 5 2>/tmp/said | wc -c')
echo "orb-capture --raw - --ticks 5 | wc -c: $bytes"
[[ "$bytes" -eq $((5 * 640 * 480 * 3)) ]] || { echo "check-deb: wrong byte count" >&2; exit 1; }
# The data found where the package put it: nothing said but the summary.
said=$(cat "$root/tmp/said")
[[ "$said" == "orb-capture: 5 ticks in "*": 5 raw frames in 4.61 MB at 737.3 Mbit/s" &&
   "$said" != *$'\n'* ]] ||
  { echo "check-deb: the capture said: $said" >&2; exit 1; }
echo "check-deb: installed and ran"
