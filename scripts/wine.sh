#!/usr/bin/env bash
# Runs Windows programs in a private 64-bit wine prefix, never in ~/.wine.
#   scripts/wine.sh PREFIX-DIR                  make the prefix and return
#   scripts/wine.sh PREFIX-DIR PROGRAM [ARG...] run PROGRAM in it (making it first)
#   scripts/wine.sh PREFIX-DIR --start-server   keep its wineserver and services up
#   scripts/wine.sh PREFIX-DIR --stop-server    end them
#   scripts/wine.sh PREFIX-DIR --wait-server    wait until they have ended
# The first form can run in the background while other things build; `wait`
# for it before the first program runs. Making a prefix needs no X display;
# programs that open windows need DISPLAY (Xvfb will do).
set -euo pipefail
(($#)) || { echo "usage: $0 PREFIX-DIR [PROGRAM [ARG...]]" >&2; exit 2; }
dir=$(realpath -m -- "$1")
shift

export WINEPREFIX=$dir WINEARCH=win64
# Empty overrides switch off mscoree (.NET) and mshtml (IE), so wine never
# offers to install Mono or Gecko. Without -all in WINEDEBUG Debian's wine
# also nags about the 32-bit half, which 64-bit programs do not need.
export WINEDLLOVERRIDES=mscoree,mshtml=
export WINEDEBUG=${ORB_WINEDEBUG:--all}

# One maker at a time (CTest runs tests in parallel), and a prefix whose
# making was cut short is made again instead of being used.
exec 9>"$dir.lock"
flock 9
if [[ ! -e $dir/.orb-ready ]]; then
  if [[ -e $dir && ! -e $dir/.orb-making ]]; then
    echo "$0: $dir exists but is not a prefix this script made; remove it or pick another" >&2
    exit 1
  fi
  rm -rf -- "$dir"
  mkdir -p -- "$dir"
  touch "$dir/.orb-making"
  # wineboot's 32-bit step fails for want of wine32 and says so in the log;
  # harmless for 64-bit programs.
  wineboot -i >"$dir/wineboot.log" 2>&1 ||
    { echo "$0: making the wine prefix failed, see $dir/wineboot.log" >&2; exit 1; }
  wineserver -w            # the prefix is written out once its server ends
  mv "$dir/.orb-making" "$dir/.orb-ready"
fi
exec 9>&-

case ${1:-} in
  '') exit 0 ;;
  # Each wine program otherwise starts the prefix's services, which inherit
  # its stdout and keep it open until the server lingers out: CTest waits
  # about 2.5 s on every test for that. Started here, they hold /dev/null.
  --start-server) wineserver -p </dev/null >/dev/null 2>&1; exec wine cmd /c exit </dev/null >/dev/null 2>&1 ;;
  --stop-server) exec wineserver -k ;;
  --wait-server) exec wineserver -w ;;
esac
exec wine "$@"
