#!/usr/bin/env bash
# Checks the web page in headless Chromium and Firefox against the native
# capture (tests/web/page_test.py): the frames, the closing picture, the exit
# code, the sound, the layout, the prompt for sound and the start without
# sound output. Brings the web build up to date first (scripts/build-web.sh)
# and installs what the check needs, with sudo when not root. Ends with
# "N passed, N failed".
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

# Debian's own python and browser: the python first on PATH may be another,
# without Debian's python3-websocket.
python=/usr/bin/python3
chromium=/usr/bin/chromium
firefox=/usr/bin/firefox-esr
missing=()
for pkg in python3-websocket chromium firefox-esr; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if ((${#missing[@]})); then
  as_root=()
  [[ $(id -u) -eq 0 ]] || as_root=(sudo)
  "${as_root[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y "${missing[@]}"
fi

"$top/scripts/build-web.sh"
cmake --build "$top/build" --target orb-capture

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$python" "$top/tests/web/page_test.py" --site "$top/build-web/site" --capture "$top/build/orb-capture" \
  --chromium "$chromium" --firefox "$firefox" --work "$work"
