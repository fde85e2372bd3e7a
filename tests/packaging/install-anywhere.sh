#!/usr/bin/env bash
# Installs the build into a prefix of its own, runs the installed capture
# tool from elsewhere, moves the prefix and runs it again: each time it must
# find the data without being told and record the show's sound; the man
# pages and the changelog carry the build's date.
#   install-anywhere.sh BUILD_DIR PROGRAM_DIR DATE
set -euo pipefail
build=$1 programs=$2 date=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install-anywhere: $*" >&2; exit 1; }
# Another processor's programs run through the emulator the suite names.
run=()
if [[ -n ${ORB_EMULATOR:-} ]]; then run=("$ORB_EMULATOR"); fi

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" ||
  { cat "$work/install.log" >&2; fail "the install failed"; }
mkdir "$work/elsewhere"
for prefix in "$work/prefix" "$work/moved"; do
  [[ -d $prefix ]] || mv "$work/prefix" "$prefix"
  capture=$prefix/$programs/orb-capture
  # From a folder with no data, with no variable pointing at it.
  bytes=$(cd "$work/elsewhere" && env -u ORB_DATA_DIR "${run[@]}" "$capture" --wav - --ticks 100 \
            2>"$work/said" | wc -c)
  said=$(cat "$work/said")
  [[ $said == "orb-capture: 100 ticks in "* && $said != *$'\n'* ]] ||
    fail "$capture said: $said"
  [[ $bytes -eq $((44 + 101 * 480 * 4)) ]] || fail "$capture wrote $bytes bytes of sound"
  "${run[@]}" "$prefix/$programs/orb" --version >/dev/null || fail "the installed orb does not run"
done
for page in man/man6/orb.6.gz man/man1/orb-capture.1.gz; do
  zcat "$work/moved/share/$page" | grep -q "^\.TH [A-Z-]* [16] \"$date\"" ||
    fail "$page is not dated $date"
done
zcat "$work/moved/share/doc/orb/changelog.gz" | head -1 | grep -q "^orb ([0-9.]*) " ||
  fail "no changelog"
