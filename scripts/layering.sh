#!/usr/bin/env bash
# What each folder of the tree uses of the others, read two ways: the files
# each source file includes, resolved as the compiler resolves them from the
# one include root, and the targets each target links or is built after,
# from the link table the build writes (cmake/LinkTable.cmake). The rules go
# by folder, so they hold for targets and files yet to come:
#
#  - nothing below shell/ (raster/, geometry/, show/, platform/) uses shell/
#    or tools/, and shell/ uses no tools/ either (a tool may make a file
#    that a show's target compiles, as the icon's source, but not be linked);
#  - platform/ stands in for outside libraries: it uses none of the show's
#    folders;
#  - the show's folders (shell/, raster/, geometry/, show/) use platform/
#    only through the stood-in libraries vcl/, fastdib/, midas/ and win32/,
#    never os/, and nothing from outside that platform/ stands in for: no
#    header of SDL, libopenmpt, X11, the system or the browser, and no
#    library that the tree does not make;
#  - every include of a file of the tree names it from the top
#    ("platform/vcl/Forms.h"), never from the including file's folder.
#
# tests/, bench/ and tools/ may use any folder.
#
#   scripts/layering.sh [--links FILE] [--top DIR]          the picture: FROM -> TO (N)
#   scripts/layering.sh --check [--links FILE] [--top DIR]  the uses that break a rule
#
# --links defaults to build/layout/links.txt, --top (the tree) to this
# script's own. With --check each use that breaks a rule is one line; the
# exit code is 1 if there is one, 2 if the link table cannot be read.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
links=""
check=false
while [[ $# -gt 0 ]]; do
  case $1 in
    --check) check=true ;;
    --links) links=${2:?}; shift ;;
    --top) top=$(cd "${2:?}" && pwd); shift ;;
    *) echo "usage: scripts/layering.sh [--check] [--links FILE] [--top DIR]" >&2; exit 2 ;;
  esac
  shift
done
[[ -n $links ]] || links=$top/build/layout/links.txt
if [[ ! -s $links ]]; then
  echo "layering.sh: no link table at $links (configure the project first)" >&2
  exit 2
fi
links=$(cd "$(dirname "$links")" && pwd)/$(basename "$links")
cd "$top"

# Outside headers that only platform/ may include, as include names.
platform_only_headers=('SDL*' 'libopenmpt/*' 'X11/*' 'GL/*' 'EGL/*' 'wayland*' 'windows.h' 'win*.h'
  'emscripten*' 'unistd.h' 'fcntl.h' 'dlfcn.h' 'signal.h' 'spawn.h' 'pthread.h' 'sys/*')

# The folder a path belongs to: platform/ and tools/ by their subfolders.
folder_of() {
  local first=${1%%/*} rest=${1#*/}
  if [[ $1 != */* ]]; then
    folder=.
  elif [[ ($first == platform || $first == tools) && $rest == */* ]]; then
    folder=$first/${rest%%/*}
  else
    folder=$first
  fi
}

# Why FROM (a folder) may not use TO (a folder, or "outside:NAME" for what
# the tree does not make) by an include or a link: sets reason, empty if it may.
broken() {
  local from=$1 to=$2 how=$3 f=${1%%/*} t=${2%%/*} below=false show=false
  reason=""
  case $f in raster | geometry | show | platform) below=true ;; esac
  case $f in shell | raster | geometry | show) show=true ;; esac
  if [[ $to == outside:* ]]; then
    $show || return 0
    if [[ $how == link ]]; then
      reason="the show's folders link outside libraries only through platform/"
    else
      local pattern
      for pattern in "${platform_only_headers[@]}"; do
        # shellcheck disable=SC2053
        [[ ${to#outside:} == $pattern ]] && reason="only platform/ includes this outside header"
      done
    fi
    return 0
  fi
  if $below && [[ $t == shell || $t == tools ]]; then
    reason="nothing below shell/ uses $t/"
  elif $show && [[ $t == tools ]]; then
    reason="the show's folders use no tools/"
  elif [[ $f == platform && ($t == raster || $t == geometry || $t == show) ]]; then
    reason="platform/ uses none of the show's folders"
  elif $show && [[ $t == platform ]]; then
    case $to in
      platform/vcl | platform/fastdib | platform/midas | platform/win32) ;;
      *) reason="the show's folders use platform/ only through vcl/, fastdib/, midas/ and win32/" ;;
    esac
  fi
}

# Lexically tidied path: no "." or empty parts, ".." taken back where it can be.
tidy() {
  local IFS=/ part
  local -a kept=()
  for part in $1; do
    case $part in
      '' | .) ;;
      ..) if ((${#kept[@]})) && [[ ${kept[-1]} != .. ]]; then unset 'kept[-1]'; else kept+=(..); fi ;;
      *) kept+=("$part") ;;
    esac
  done
  tidied="${kept[*]}"
}

# The tree's own files, outside build folders and hidden ones.
declare -A exists=() by_name=()
while IFS= read -r path; do
  path=${path#./}
  exists[$path]=1
  by_name[${path##*/}]+=" $path"
done < <(find . \( -path './build*' -o -path './.*' \) -prune -o -type f -print)

wrong=()
declare -A include_edges=() link_edges=()
use() {  # FROM-FILE-OR-TARGET-LABEL FROM-FOLDER TO WHAT HOW
  broken "$2" "$3" "$5"
  if [[ -n $reason ]]; then wrong+=("$1${4:+ $4}: $reason"); fi
  if [[ $3 != outside:* && $3 != "$2" ]]; then
    if [[ $5 == link ]]; then
      link_edges["$2 -> $3"]=$((${link_edges["$2 -> $3"]:-0} + 1))
    else
      include_edges["$2 -> $3"]=$((${include_edges["$2 -> $3"]:-0} + 1))
    fi
  fi
}

# Every include, resolved: a quoted name first beside the including file,
# then from the top; either kind from the top, or a header the build makes
# from NAME.in; anything else is an outside header.
sources=()
for path in "${!exists[@]}"; do
  case $path in *.h | *.hpp | *.c | *.cc | *.cpp | *.inc | *.h.in) sources+=("$path") ;; esac
done
if ((${#sources[@]} == 0)); then
  echo "layering.sh: no source files under $top" >&2
  exit 2
fi
include_line='^[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]+)[>"]'
while IFS= read -r hit; do
  file=${hit%%:*}
  hit=${hit#*:}
  [[ $hit =~ $include_line ]] || continue
  kind=${BASH_REMATCH[1]} name=${BASH_REMATCH[2]} line=${hit%%:*}
  folder_of "$file"
  from=$folder
  if [[ $kind == '"' ]]; then where="$file:$line: #include \"$name\""; else where="$file:$line: #include <$name>"; fi
  resolved=""
  if [[ $kind == '"' && $file == */* ]]; then
    tidy "${file%/*}/$name"
    if [[ -n ${exists[$tidied]:-} ]]; then
      resolved=$tidied
      wrong+=("$where: names $resolved from its own folder, not from the top")
    fi
  fi
  if [[ -z $resolved ]]; then
    tidy "$name"
    if [[ $name != ../* && (-n ${exists[$tidied]:-} || -n ${exists[$tidied.in]:-}) ]]; then
      resolved=$tidied
    fi
  fi
  if [[ -n $resolved ]]; then
    folder_of "$resolved"
    use "$where" "$from" "$folder" "= $resolved" include
    continue
  fi
  # Not a file of the tree by that name: a quoted name that some other
  # include folder would find in the tree is a wrong include; the rest are
  # outside headers.
  found=()
  for candidate in ${by_name[${name##*/}]:-}; do
    [[ $candidate == */"$name" ]] && found+=("$candidate")
  done
  if [[ $kind == '"' && ${#found[@]} -gt 0 ]]; then
    wrong+=("$where: names no file from the top (the tree has ${found[*]})")
    for candidate in "${found[@]}"; do
      folder_of "$candidate"
      use "$where" "$from" "$folder" "= $candidate" include
    done
  else
    use "$where" "$from" "outside:$name" "" include
  fi
done < <(printf '%s\0' "${sources[@]}" | sort -z |
           xargs -0 grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' || true)

# Every direct dependency of every target, from the build's table.
while IFS=$'\t' read -r how from target to item; do
  [[ -n $how ]] || continue
  folder_of "$from/"
  from=$folder
  if [[ $to == - ]]; then
    to=outside:$item
  else
    folder_of "$to/"
    to=$folder
  fi
  verb=links
  [[ $how == build ]] && verb="is built after"
  label="target $target ($from) $verb $item"
  [[ $to == outside:* ]] || label+=" ($to)"
  use "$label" "$from" "$to" "" link
done <"$links"

if ! $check; then
  echo "includes:"
  for edge in "${!include_edges[@]}"; do echo "  $edge (${include_edges[$edge]})"; done | sort
  echo "links:"
  for edge in "${!link_edges[@]}"; do echo "  $edge (${link_edges[$edge]})"; done | sort
  exit 0
fi
if ((${#wrong[@]})); then
  echo "uses that break the layering:"
  printf '  %s\n' "${wrong[@]}"
  exit 1
fi
echo "every include and link keeps to the layering (${#sources[@]} files, $(wc -l <"$links") dependencies)"
