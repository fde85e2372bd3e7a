#!/usr/bin/env bash
# Builds the arm64 programs and package where need be (scripts/build-arm64.sh)
# and runs their test suite through CTest under qemu-user: each test program
# runs through the emulator and starts the build's own programs through it
# as well, so no binfmt_misc entry is needed; Xvfb and ffmpeg are the build
# machine's own. The frames, the sound and the data files are checked
# against the digests of the x86-64 build. The runs of the show over and
# over (label slow-repeat: the long runs, and the closing picture that
# cannot be read, to the 257th stage call) are left out, as minutes of
# emulated work that test nothing of the processor; the native suite runs
# them. Last, the package must say arm64.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-arm64
"$top/scripts/build-arm64.sh"
# A test that fails is run once more: qemu-user has, once in a dozen loaded
# runs, ended a threaded program of ours by a signal with no word (a hack
# given --sound, with SDL's audio thread) where the same test passes at
# once alone and always natively. A fault of ours fails both times.
# The show on weston is left out too: its GL renderer is Mesa's llvmpipe,
# whose compiled code the emulator runs again instruction by instruction; on
# 2 cores the scale-2 picture was not up after 245 s. Nothing in that path
# is the processor's; the native suite runs it.
ctest --test-dir "$build" --output-on-failure --parallel "${CTEST_PARALLEL_LEVEL:-$(nproc)}" \
  --timeout 300 -LE repeat -E Wayland --repeat until-pass:2
for deb in "$build"/orb_*_arm64.deb; do
  arch=$(dpkg-deb -f "$deb" Architecture)
  [[ $arch == arm64 ]] || { echo "test-arm64: $deb is for $arch" >&2; exit 1; }
done
