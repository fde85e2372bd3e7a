#!/usr/bin/env bash
# Builds the show (installing what is missing) and runs it from the directory
# that holds its music module and closing picture.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
cd "$top/build/data"
exec "$top/build/orb"
