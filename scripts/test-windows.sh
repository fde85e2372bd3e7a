#!/usr/bin/env bash
# Builds the Windows programs where need be (scripts/build-windows.sh) and
# runs their whole test suite through CTest: the Windows tests under wine in
# the build's own prefix, and the tests of the show's window from the Linux
# side, on private Xvfb servers. Tests that cannot exist on Windows (the
# X11 window tests, FIFOs, /proc) are not in that build at all.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-windows
"$top/scripts/build-windows.sh"

# One wine server for the whole run; without it every test waits about
# 2.5 s for the prefix's services to let go of its output.
wine=$top/scripts/wine.sh
"$wine" "$build/wine" --start-server
trap '"$wine" "$build/wine" --stop-server || true' EXIT
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 300
