#!/usr/bin/env bash
# scripts/layering.sh on a scratch tree that keeps to the layering, then with
# each wrong include or link in turn, each of which must fail the check and
# be named; and the link table the build writes, from a scratch project that
# links a platform target to a tools target.
#
#   tests/layout/layering_test.sh CMAKE GENERATOR
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cmake=${1:-cmake}
generator=${2:-Ninja}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
checker=$top/scripts/layering.sh
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# The tree: one file of each folder, each using what it may.
good=$scratch/good
put() { mkdir -p "$(dirname "$good/$1")"; printf '%s\n' "${@:2}" >"$good/$1"; }
put shell/Unit1.h '#include "platform/vcl/Forms.h"' '#include "show/StageScript.h"'
put shell/Orb.cpp '#include "shell/Unit1.h"' '#include "shell/Version.h"' '#include "platform/midas/Midas.h"' '#include <cstdio>'
put shell/Version.h.in '#define ORB_VERSION "@PROJECT_VERSION@"'
put raster/Trail.h '#include "platform/fastdib/FastDIB.h"' '#include "geometry/Morph.h"'
put raster/Trail.cpp '#include "raster/Trail.h"' '#include <immintrin.h>'
put show/StageScript.h '#include <cstdint>'
put show/StageScript.cpp '#include "show/StageScript.h"' '#include "platform/win32/Win32.h"'
put geometry/Morph.h '#include <array>'
put platform/vcl/Forms.h '#include "platform/os/WholeFile.h"' '#include "platform/win32/Win32.h"' '#include <SDL.h>'
put platform/fastdib/FastDIB.h '#include "platform/win32/Win32.h"'
put platform/win32/Win32.h '#include <cstdint>'
put platform/midas/Midas.h '#include <libopenmpt/libopenmpt.h>'
put platform/os/WholeFile.h '#include <unistd.h>'
put tools/icon/Icon.h '#include "raster/Trail.h"' '#include "shell/Unit1.h"'
put tools/output/OutputFile.h '#include "platform/os/WholeFile.h"'
put tests/core/ShowTest.cpp '#include "shell/Unit1.h"' '#include "platform/os/WholeFile.h"' \
  '#include "tools/icon/Icon.h"' '#include <SDL.h>'
tab=$'\t'
link() { local IFS=$tab; echo "$*"; }
{
  link link platform/vcl orb_vcl platform/os orb_os
  link link platform/vcl orb_vcl_live - PkgConfig::SDL2
  link link platform/midas orb_midas - PkgConfig::OPENMPT
  link link raster orb_raster platform/fastdib orb_fastdib
  link link show orb_show platform/vcl orb_vcl
  link link shell orb_shell platform/vcl orb_vcl
  link link shell orb platform/midas orb_midas_sdl
  link link tools/capture orb-capture shell orb_shell
  link link tools/output orb_output - Threads::Threads
  link link tests/core test_core platform/os orb_os
  link build tests/core test_core tools/capture orb-capture
} >"$scratch/good-links.txt"

# Runs the checker on TREE with LINKS; its output is in $scratch/said.
run() { "$checker" --check --top "$1" --links "$2" >"$scratch/said" 2>&1; }

if ! run "$good" "$scratch/good-links.txt"; then
  fail "the tree that keeps to the layering"
  cat "$scratch/said"
fi

# Each case: what it breaks, then either "FILE" and a line added to it, or
# "links" and a line added to the table; the check must fail and name NAMED.
cases=(
  'an include up to shell/ from its own folder|raster/Trail.cpp|#include "../shell/Unit1.h"|raster/Trail.cpp'
  'an include up to shell/|raster/Trail.cpp|#include "shell/Unit1.h"|shell/Unit1.h'
  'an include up to shell/, spaced|show/StageScript.cpp|  #  include   "shell/Unit1.h"|show/StageScript.cpp'
  'an include up to shell/ in angle brackets|geometry/Morph.h|#include <shell/Unit1.h>|geometry/Morph.h'
  'a bare include that another include folder would find|shell/Orb.cpp|#include "Icon.h"|tools/icon/Icon.h'
  'a bare include of a header up in shell/|raster/Trail.h|#include "Unit1.h"|shell/Unit1.h'
  'a bare include of a file beside it|shell/Orb.cpp|#include "Unit1.h"|shell/Orb.cpp'
  'an include of tools/ from below shell/|raster/Trail.cpp|#include "tools/output/OutputFile.h"|tools/output/OutputFile.h'
  "an include of platform/os/ from the show's folders|show/StageScript.cpp|#include \"platform/os/WholeFile.h\"|platform/os/WholeFile.h"
  "SDL in the show's folders|shell/Orb.cpp|#include <SDL.h>|SDL.h"
  "libopenmpt in the show's folders|geometry/Morph.h|#include <libopenmpt/libopenmpt.h>|libopenmpt"
  "the system's own headers in the show's folders|shell/Orb.cpp|#include <unistd.h>|unistd.h"
  'an include of tools/ from platform/|platform/vcl/Forms.h|#include "tools/output/OutputFile.h"|platform/vcl/Forms.h'
  "an include of the show's folders from platform/|platform/fastdib/FastDIB.h|#include \"raster/Trail.h\"|platform/fastdib/FastDIB.h"
  "a platform target that links a tools target|links|link${tab}platform/vcl${tab}orb_vcl${tab}tools/output${tab}orb_output|orb_output"
  "a platform target built after a tools target|links|build${tab}platform/midas${tab}orb_midas${tab}tools/xmwriter${tab}orb-make-tune|orb-make-tune"
  "a raster target that links shell/|links|link${tab}raster${tab}orb_raster${tab}shell${tab}orb_shell|orb_raster"
  "a shell target that links platform/os/|links|link${tab}shell${tab}orb_shell${tab}platform/os${tab}orb_os|orb_os"
  "the program linking a tools library|links|link${tab}shell${tab}orb${tab}tools/icon${tab}orb_icon|orb_icon"
  'an include of tools/ from shell/|shell/Orb.cpp|#include "tools/icon/Icon.h"|tools/icon/Icon.h'
  "a show target that links SDL itself|links|link${tab}show${tab}orb_show${tab}-${tab}PkgConfig::SDL2|PkgConfig::SDL2"
)
n=0
for entry in "${cases[@]}"; do
  IFS='|' read -r what file added named <<<"$entry"
  tree=$scratch/case-$((++n))
  cp -r "$good" "$tree"
  cp "$scratch/good-links.txt" "$tree.links"
  if [[ $file == links ]]; then
    printf '%s\n' "$added" >>"$tree.links"
  else
    printf '%s\n' "$added" >>"$tree/$file"
  fi
  if run "$tree" "$tree.links"; then
    fail "$what: passed"
  elif ! grep -qF -- "$named" "$scratch/said"; then
    fail "$what: did not name $named"
    cat "$scratch/said"
  fi
done

# No link table: refused, not passed.
if run "$good" "$scratch/none.txt" || [[ $? -ne 2 ]]; then fail "a missing link table"; fi

# The table the build writes: a platform target that links a tools target
# privately, and a raster target linked up to shell/ from another folder.
project=$scratch/project
mkdir -p "$project"/{platform/vcl,tools/output,raster,shell}
for dir in platform/vcl tools/output raster shell; do touch "$project/$dir/Part.cpp"; done
cat >"$project/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(scratch LANGUAGES CXX)
include($top/cmake/LinkTable.cmake)
foreach(dir platform/vcl tools/output raster shell)
  add_subdirectory(\${dir})
endforeach()
target_link_libraries(scratch_raster PUBLIC scratch_shell)
CMAKE
echo 'add_library(scratch_vcl STATIC Part.cpp)
target_link_libraries(scratch_vcl PRIVATE scratch_output)' >"$project/platform/vcl/CMakeLists.txt"
echo 'add_library(scratch_output STATIC Part.cpp)' >"$project/tools/output/CMakeLists.txt"
echo 'add_library(scratch_raster STATIC Part.cpp)' >"$project/raster/CMakeLists.txt"
echo 'add_library(scratch_shell STATIC Part.cpp)' >"$project/shell/CMakeLists.txt"
if ! "$cmake" -S "$project" -B "$scratch/project-build" -G "$generator" >"$scratch/cmake.log" 2>&1; then
  fail "the scratch project does not configure"
  cat "$scratch/cmake.log"
elif run "$project" "$scratch/project-build/layout/links.txt"; then
  fail "the build's link table of a platform target linking a tools target: passed"
else
  for named in "scratch_vcl (platform/vcl) links scratch_output" "scratch_raster (raster) links scratch_shell"; do
    grep -qF -- "$named" "$scratch/said" || { fail "the build's link table: did not name $named"; cat "$scratch/said"; }
  done
fi

if ((failures)); then exit 1; fi
echo "the check failed on each of the $n wrong forms and on the build's own table"
