#!/usr/bin/env bash
# Builds the show's programs (installing what is missing) and runs the show,
# from wherever it is called; it finds its data beside the program. Options
# go to orb: scripts/run-show.sh --fullscreen
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" --programs
exec "$top/build/orb" "$@"
