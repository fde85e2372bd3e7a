#!/usr/bin/env bash
# The capture's video export measured on the whole show:
#   1. a table of encoder settings, each encoding the same frames and sound
#      from files with ffmpeg alone: wall time, size, and at tick 420 (the
#      red stage) the red the lit line pixels keep and the mean error over
#      the frame (goals for the default: at least 93% and at most 2.5);
#   2. side by side in turn, RUNS times: "orb-capture --video" with its
#      defaults, ffmpeg alone encoding the same frames with the same
#      arguments from files, and ffmpeg alone with the old settings (640x480,
#      medium, crf 18). Goals: the capture within 1.15 times ffmpeg alone,
#      and the default no slower than the old settings.
#
#   bench/video_export.sh [-n RUNS] [BUILD_DIR]
#
# RUNS defaults to 5; BUILD_DIR to build. Needs ffmpeg. Exit status: 0 the
# goals met, 3 a goal missed, 1 something could not be measured.
set -euo pipefail
runs=5
if [[ "${1:-}" == "-n" ]]; then
  runs=${2:?video_export: -n needs a number}
  shift 2
fi
[[ "$runs" =~ ^[1-9][0-9]?$ ]] || { echo "video_export: -n takes 1 to 99 runs" >&2; exit 1; }
here=$(cd "$(dirname "$0")/.." && pwd)
build_arg=${1:-"$here/build"}
cmake --build "$build_arg" --target orb-capture orb-video-quality orb_end_picture orb-tune >/dev/null
build=$(cd "$build_arg" && pwd)
capture="$build/orb-capture"
quality="$build/bench/orb-video-quality"
data="$build/data"
command -v ffmpeg >/dev/null || { echo "video_export: ffmpeg is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The very frames and sound the capture hands ffmpeg, linger included: a
# lossless export decoded.
"$capture" -y --dir "$data" --lossless --video "$work/source.mkv" 2>/dev/null
ffmpeg -v error -nostdin -i "$work/source.mkv" -map 0:v:0 -f rawvideo -pix_fmt rgb24 "$work/frames.rgb"
ffmpeg -v error -nostdin -i "$work/source.mkv" -map 0:a:0 -f s16le "$work/sound.pcm"
frames=$(( $(stat -c %s "$work/frames.rgb") / (640 * 480 * 3) ))
echo "the show as the capture sends it: $frames frames with sound"

inputs=(-f rawvideo -pixel_format rgb24 -video_size 640x480 -framerate 100 -i "$work/frames.rgb"
        -f s16le -ar 48000 -ac 2 -i "$work/sound.pcm" -map 0:v:0 -map 1:a:0)
# The arguments after the inputs, as orb-capture gives them
# (tools/capture/VideoEncoder.cpp) for an export fit for sharing at SCALE,
# PRESET and CRF, and for its --lossless export.
share_args() {
  args=(-vf "scale=iw*$1:ih*$1:flags=neighbor" -c:v libx264 -profile:v high -preset "$2"
        -crf "$3" -pix_fmt yuv420p -color_range tv -colorspace smpte170m
        -color_primaries smpte170m -color_trc smpte170m -r 100 -c:a aac -b:a 192k -ar 48000
        -ac 2 -movflags +faststart -f mp4)
}
share_args 2 superfast 18
default_args=("${args[@]}")
old_args=(-c:v libx264 -preset medium -crf 18 -pix_fmt yuv420p -r 100 -c:a aac -b:a 192k
          -movflags +faststart -f mp4)
lossless_args=(-c:v libx264rgb -preset veryfast -crf 0 -pix_fmt rgb24 -r 100 -c:a flac
               -ar 48000 -ac 2 -f matroska)

seconds() { local t0 t1; t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N); echo "$t1 - $t0" | bc; }
encode() { ffmpeg -v error -nostdin -y "${inputs[@]}" "$@"; }

# 1. The table.
printf '\n%-38s %8s %9s %9s %7s\n' "settings" "time s" "size MB" "red kept" "error"
row() {
  local name=$1 scale=$2 out=$3
  shift 3
  local t
  t=$(seconds encode "$@" "$out")
  ffmpeg -v error -nostdin -y -i "$out" -vf "select=eq(n\,420)" -frames:v 1 -f rawvideo \
    -pix_fmt rgb24 "$work/frame420.rgb"
  # Decoded frame n is frame n of the source, which shows tick n.
  read -r kept err < <("$quality" "$work/frames.rgb" 420 "$work/frame420.rgb" "$scale")
  printf '%-38s %8.2f %9.1f %8.1f%% %7.2f\n' "$name" "$t" \
    "$(echo "$(stat -c %s "$out") / 1048576" | bc -l)" "$(echo "$kept * 100" | bc -l)" "$err"
  echo "$name $kept $err" >>"$work/table"
}
row "old: 640x480 medium crf 18" 1 "$work/old.mp4" "${old_args[@]}"
row "default: 2x superfast crf 18" 2 "$work/default.mp4" "${default_args[@]}"
share_args 2 superfast 14
row "2x superfast crf 14" 2 "$work/crf14.mp4" "${args[@]}"
share_args 2 veryfast 12
row "2x veryfast crf 12" 2 "$work/veryfast.mp4" "${args[@]}"
share_args 3 superfast 18
row "3x superfast crf 18" 3 "$work/triple.mp4" "${args[@]}"
row "lossless: RGB crf 0 veryfast, FLAC" 1 "$work/lossless.mkv" "${lossless_args[@]}"

# 2. Side by side.
echo
echo "side by side, $runs times in turn:"
for i in $(seq "$runs"); do
  seconds "$capture" -y --dir "$data" --video "$work/capture.mp4" >>"$work/capture.t"
  seconds encode "${default_args[@]}" "$work/alone.mp4" >>"$work/alone.t"
  seconds encode "${old_args[@]}" "$work/old2.mp4" >>"$work/old.t"
  printf '  run %d: capture %s s, ffmpeg alone %s s, old settings %s s\n' "$i" \
    "$(tail -n 1 "$work/capture.t")" "$(tail -n 1 "$work/alone.t")" "$(tail -n 1 "$work/old.t")"
done
median() { sort -g "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
cap=$(median "$work/capture.t")
alone=$(median "$work/alone.t")
old=$(median "$work/old.t")
over=$(echo "$cap / $alone" | bc -l)
against_old=$(echo "$alone / $old" | bc -l)
read -r _ _ kept err < <(grep '^default' "$work/table" | awk '{ print $1, $2, $(NF-1), $NF }')

status=0
# "met", or "MISSED" and the exit status 3.
verdict() {
  if [[ $(echo "$1" | bc -l) -eq 1 ]]; then word=met; else word=MISSED; status=3; fi
}
echo
verdict "$over <= 1.15"
printf 'capture against ffmpeg alone: %.3f (median %.2f s against %.2f s; goal at most 1.15): %s\n' \
  "$over" "$cap" "$alone" "$word"
verdict "$against_old <= 1"
printf 'default against the old settings: %.3f (%.2f s against %.2f s; goal at most 1): %s\n' \
  "$against_old" "$alone" "$old" "$word"
verdict "$kept >= 0.93"
kept_word=$word
verdict "$err <= 2.5"
printf 'default at tick 420: red kept %.1f%% (goal at least 93): %s; error %.2f (goal at most 2.5): %s\n' \
  "$(echo "$kept * 100" | bc -l)" "$kept_word" "$err" "$word"
exit $status
