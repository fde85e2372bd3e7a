#!/usr/bin/env bash
# Cross-builds the static libraries the Windows (mingw-w64) and web
# (emscripten) builds link, from Debian's own source packages, and prints the
# target's prefix as the only line on stdout:
#
#   prefix=$(scripts/cross-deps.sh windows)     # SDL2, libopenmpt, googletest, libxmp
#   prefix=$(scripts/cross-deps.sh web)         # libopenmpt (the page sounds through Web Audio)
#
# Installs what is missing first (with sudo when not root). The cache lives
# outside any build tree, so a second run only checks versions:
#   ${ORB_CROSS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/orb-cross}/
#     src/                   downloaded source packages, shared by the targets
#     <target>/<pkg>-<ver>/  one package's install tree; .complete marks it whole
#                            and holds the optimisation it was built with
#     <target>/prefix/       the target's current packages merged: build against this
#     <target>/logs/         the last build log of each package
set -euo pipefail

target=${1:-}
case $target in
  windows|web) ;;
  *) echo "usage: $0 windows|web" >&2; exit 2 ;;
esac
top=$(cd "$(dirname "$0")/.." && pwd)
cache=${ORB_CROSS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/orb-cross}
home=$cache/$target
prefix=$home/prefix
jobs=$(nproc)   # follows taskset, so a 2-core slice builds with -j2
say() { echo "cross-deps: $*" >&2; }

if [[ $target == windows ]]; then
  tools=(g++-mingw-w64-x86-64-posix wine wine64 xvfb)
  sources=(libsdl2 libopenmpt googletest libxmp)
  opt=-O2
else
  tools=(emscripten chromium)
  sources=(libopenmpt)
  # Small before fast: libopenmpt is most of what the page downloads, and
  # none of it has a switch for one format. Bitcode (-flto) lets the page's
  # link optimise across the libraries and drop what the show never calls.
  opt="-Os -flto"
fi
tools+=(dpkg-dev cmake ninja-build make pkg-config)

# --- packages and source lists ----------------------------------------------

as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)

missing=()
for pkg in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done

# deb-src twins of the machine's own deb entries, in files of our own so the
# system's are left as they are. Written only while apt knows no sources.
add_deb_src() {
  local tmp added=1
  tmp=$(mktemp -d)
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -e $f && $f != */orb-deb-src.sources ]] || continue
    # deb822: copy each enabled stanza whose Types lack deb-src as a deb-src one.
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Enabled:[ \t]*no/ { next }
         match($0, /(^|\n)Types:[^\n]*/) {
           types = substr($0, RSTART, RLENGTH)
           if (types ~ /[ \t]deb([ \t]|$)/ && types !~ /deb-src/) {
             sub(/(^|\n)Types:[^\n]*/, (RSTART > 1 ? "\n" : "") "Types: deb-src")
             print
           }
         }' "$f" >>"$tmp/orb-deb-src.sources"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -e $f && $f != */orb-deb-src.list ]] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$tmp/orb-deb-src.list"
  done
  for f in "$tmp"/*; do
    [[ -s $f ]] || continue
    say "adding /etc/apt/sources.list.d/${f##*/}"
    "${as_root[@]}" install -m 0644 "$f" /etc/apt/sources.list.d/
    added=0
  done
  rm -rf "$tmp"
  return $added
}

# The .dsc files apt-get source would fetch, which name the versions it has.
# One call for all: each takes most of a second. It fails while apt knows
# no deb-src entries.
source_dscs() { apt-get source --print-uris "${sources[@]}" 2>/dev/null | awk '$2 ~ /\.dsc$/ { print $2 }'; }

update=false
((${#missing[@]})) && update=true
if ! dscs=$(source_dscs); then
  add_deb_src || true   # nothing to add: a stale list, the update below fixes it
  update=true
fi
if $update; then
  "${as_root[@]}" apt-get update >&2
  if ((${#missing[@]})); then
    say "installing ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y "${missing[@]}" >&2
  fi
  dscs=$(source_dscs) || { say "apt-get source finds no ${sources[*]}: no deb-src entries work"; exit 1; }
fi

# --- per-target build settings -----------------------------------------------

# No library needs another, so each builds alone; PKG_CONFIG_LIBDIR still
# points at the prefix so that no host .pc file ever leaks into a configure
# (emconfigure sets its own, emcmake none).
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=
export CFLAGS=$opt CXXFLAGS=$opt
cmake_flags=(-G Ninja -DCMAKE_BUILD_TYPE=Release
             "-DCMAKE_C_FLAGS_RELEASE=$opt -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELEASE=$opt -DNDEBUG"
             -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib)
if [[ $target == windows ]]; then
  host=x86_64-w64-mingw32
  export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib
  # The libraries need none of each other: only the mingw-w64 runtime.
  cmake_flags+=(-DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" -DORB_CROSS_PREFIX=/usr/$host)
  cmake=(cmake) configure=(./configure)
else
  # Debian's config.sub is too old for "emscripten"; with no --host at all,
  # configure would try to run a test program under node.
  host=wasm32-unknown-none
  # Debian's emscripten needs Debian's acorn, which the node first on PATH
  # may not find on its own; without it every optimised link fails.
  export NODE_PATH=/usr/share/nodejs
  # The frozen system cache cannot record a passed sanity check, so emcc
  # would repeat it (0.15 s) on each of SDL2's hundreds of CMake checks.
  export EMCC_SKIP_SANITY_CHECK=1
  # libopenmpt reports errors by throwing; emscripten turns exceptions off
  # unless asked.
  CXXFLAGS+=" -fexceptions"
  cmake=(emcmake cmake) configure=(emconfigure ./configure)
fi
autoconf_flags=(--host=$host --prefix="$prefix" --enable-static --disable-shared)

# Each builder runs in the unpacked source with DESTDIR=$dest.
build_libsdl2() {
  # Built with CMake so that its CMake package is installed: sdl2.pc would
  # drag SDL2main and -mwindows into every Windows program. The optimisation
  # goes to the library alone: in CFLAGS it would reach each of its hundreds
  # of configure checks.
  CFLAGS= CXXFLAGS= "${cmake[@]}" -S . -B _build "${cmake_flags[@]}" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
  cmake --build _build --parallel "$jobs"
  DESTDIR=$dest cmake --install _build
}

build_libopenmpt() {
  # Only libopenmpt's own code: XM needs none of the optional decoders or outputs.
  "${configure[@]}" "${autoconf_flags[@]}" --disable-openmpt123 --disable-examples \
    --disable-tests --disable-doxygen-doc --without-zlib --without-mpg123 --without-ogg \
    --without-vorbis --without-vorbisfile --without-pulseaudio --without-portaudio \
    --without-portaudiocpp --without-sndfile --without-flac --without-sdl2
  make -j"$jobs"
  make install DESTDIR="$dest"
}

build_googletest() {
  # On Windows CMake's Threads finds Win32 threads first, so googletest locks
  # with Windows primitives (GTEST_HAS_PTHREAD=0); tests still get std::thread
  # from the posix-thread compiler.
  "${cmake[@]}" -S . -B _build "${cmake_flags[@]}" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON \
    -DBUILD_SHARED_LIBS=OFF
  cmake --build _build --parallel "$jobs"
  DESTDIR=$dest cmake --install _build
}

build_libxmp() {
  "${configure[@]}" "${autoconf_flags[@]}"
  make -j"$jobs"
  make install DESTDIR="$dest"
  # Without BUILDING_STATIC, xmp.h declares every function dllimport on
  # Windows and a static link finds none of them.
  sed -i 's/^Cflags: .*/& -DBUILDING_STATIC/' "$dest$prefix/lib/pkgconfig/libxmp.pc"
}

# --- fetch, build, cache ------------------------------------------------------

# Builds one unpacked source package into the cache entry $3. Built and
# installed in a scratch dir beside it, which is then renamed into place
# whole: a cut-short build leaves nothing that looks done. Runs in the
# background, which also keeps set -e in force inside (it is off in "f ||").
build_package() {
  local src=$1 dsc=$2 pkgdir=$3 start=$SECONDS work
  work=$(mktemp -d "$home/.work-$src.XXXXXX")
  dest=$work/dest
  (
    set -x
    dpkg-source -x "$cache/src/$dsc" "$work/src"
    cd "$work/src"
    "build_$src"
  ) >>"$home/logs/$src.log" 2>&1
  rm -f "$dest$prefix"/lib/*.la   # libtool's notes, of no use to a static link
  printf '%s\n' "$opt" >"$dest$prefix/.complete"
  rm -rf "$home/$src"-*           # this and older versions
  mv "$dest$prefix" "$pkgdir"
  rm -rf "$work"
  say "$src done in $((SECONDS - start)) s"
}

mkdir -p "$cache/src" "$home/logs"
# One run per target at a time; scratch dirs left by a killed run go.
exec 9>"$home/.lock"
flock 9
rm -rf "$home"/.work-*

# The packages build side by side: SDL2's CMake checks run one at a time
# (about 300 of them) while the rest compile.
# Each gets its own process group, so that an interrupted run stops whole
# builds and not just their shells.
set -m
pids=() names=() wanted=()
trap 'for p in "${pids[@]}"; do kill -- -"$p" 2>/dev/null || true; done' EXIT
for src in "${sources[@]}"; do
  dsc=$(grep -m1 "^${src}_" <<<"$dscs") || { say "cannot tell the source version of $src"; exit 1; }
  ver=${dsc#"${src}_"}; ver=${ver%.dsc}
  pkgdir=$home/$src-$ver
  wanted+=("$src-$ver")
  # Built whole, and with the optimisation asked for now.
  [[ -e $pkgdir/.complete && $(<"$pkgdir/.complete") == "$opt" ]] && continue

  say "building $src $ver for $target (log: $home/logs/$src.log)"
  # Files already here and whole are not fetched again.
  (cd "$cache/src" && apt-get source --download-only "$src") >"$home/logs/$src.log" 2>&1 ||
    { say "apt-get source $src failed, see $home/logs/$src.log"; exit 1; }
  build_package "$src" "$dsc" "$pkgdir" &
  pids+=($!) names+=("$src")
done
failed=0
for i in "${!pids[@]}"; do
  wait "${pids[i]}" || { say "${names[i]} failed, see $home/logs/${names[i]}.log"; failed=1; }
done
pids=()
((failed == 0)) || exit 1

# The prefix is the union of the current package trees, hard-linked; it is
# rebuilt aside and swapped in whenever a package was built or the list of
# versions changed.
manifest=$(printf '%s\n' "${wanted[@]}")
if ((${#names[@]})) || [[ ! -e $prefix/.packages || $(<"$prefix/.packages") != "$manifest" ]]; then
  rm -rf "$prefix.new"
  mkdir "$prefix.new"
  for entry in "${wanted[@]}"; do cp -al "$home/$entry"/* "$prefix.new"/; done
  printf '%s\n' "$manifest" >"$prefix.new/.packages"
  rm -rf "$prefix"
  mv "$prefix.new" "$prefix"
fi
echo "$prefix"
