#!/usr/bin/env bash
# Installs a built .deb on a clean minimal Debian 12 and runs both programs
# there: debootstrap makes the system in a temporary folder, apt-get installs
# the package with its dependencies, and nothing is left behind. Run as root;
# downloads a base system, so it is a manual check, not one of the tests.
#   scripts/check-deb.sh build/orb_1.0.0_amd64.deb
set -euo pipefail
deb=${1:?usage: scripts/check-deb.sh PACKAGE.deb}
[[ -f "$deb" ]] || { echo "check-deb: no file \"$deb\"" >&2; exit 1; }
[[ $(id -u) -eq 0 ]] || { echo "check-deb: debootstrap and chroot need root" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "check-deb: debootstrap is not installed" >&2; exit 1; }
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}

root=$(mktemp -d)
cleanup() {
  mountpoint -q "$root/proc" && umount "$root/proc"
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT

echo "check-deb: making a minimal bookworm in $root"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.log" 2>&1 ||
  { tail -n 20 "$root.log" >&2; rm -f "$root.log"; exit 1; }
rm -f "$root.log"
mount -t proc proc "$root/proc"
cp "$deb" "$root/tmp/"
name=$(basename "$deb")
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"; }
in_root apt-get update -q
DEBIAN_FRONTEND=noninteractive in_root apt-get install -y -q --no-install-recommends "/tmp/$name"
echo "check-deb: in the clean system:"
in_root orb --version
in_root orb-capture --version 2>/dev/null || true
bytes=$(in_root sh -c 'cd / && orb-capture --raw - --ticks 5 2>/dev/null | wc -c')
echo "orb-capture --raw - --ticks 5 | wc -c: $bytes"
[[ "$bytes" -eq $((5 * 640 * 480 * 3)) ]] || { echo "check-deb: wrong byte count" >&2; exit 1; }
echo "check-deb: installed and ran"
