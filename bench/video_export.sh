#!/usr/bin/env bash
# The capture's video export measured on the whole show:
#   1. a table of encoder settings, each encoding the same frames and sound
#      from files with ffmpeg alone: wall time, size, and at tick 420 (the
#      red stage) the red the lit line pixels keep and the mean error over
#      the frame. Goals for the default (50 fps): the whole show in at most
#      25 MB (25 x 10^6 bytes, which is also under 25 MiB), at least 93% of
#      the red kept and an error of at most 2.7;
#   2. side by side in turn, RUNS times: "orb-capture --video" with its
#      defaults, ffmpeg alone encoding the same frames with the same
#      arguments from files, and "orb-capture --fps 100 --video", the
#      full-rate video that was the default before. Goal: the capture within
#      1.15 times ffmpeg alone; the default's time against the full-rate
#      one's is a figure. Each is the median of the run-by-run ratios.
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

# The very frames and sound the capture hands ffmpeg at each rate, linger
# included: lossless exports decoded. Frame n of frames100.rgb shows tick
# n, of frames50.rgb tick 2n.
for fps in 100 50; do
  "$capture" -y --dir "$data" --lossless --fps "$fps" --video "$work/source$fps.mkv" 2>/dev/null
  ffmpeg -v error -nostdin -i "$work/source$fps.mkv" -map 0:v:0 -f rawvideo -pix_fmt rgb24 \
    "$work/frames$fps.rgb"
done
ffmpeg -v error -nostdin -i "$work/source100.mkv" -map 0:a:0 -f s16le "$work/sound.pcm"
frames=$(( $(stat -c %s "$work/frames100.rgb") / (640 * 480 * 3) ))
echo "the show as the capture sends it: $frames frames (every tick) with sound"

inputs() {
  inputs=(-f rawvideo -pixel_format rgb24 -video_size 640x480 -framerate "$1"
          -i "$work/frames$1.rgb" -f s16le -ar 48000 -ac 2 -i "$work/sound.pcm"
          -map 0:v:0 -map 1:a:0)
}
# The arguments after the inputs, as orb-capture gives them
# (tools/capture/VideoEncoder.cpp, tools/capture/VideoSettings.h) for an
# export fit for sharing: FPS SCALE PRESET CRF X264_PARAMS [AAC_RATE].
share_args() {
  args=(-vf "scale=iw*$2:ih*$2:flags=neighbor" -c:v libx264 -profile:v high -preset "$3"
        -crf "$4" -x264-params "$5" -pix_fmt yuv420p -color_range tv -colorspace smpte170m
        -color_primaries smpte170m -color_trc smpte170m -r "$1" -c:a aac -b:a "${6:-192k}"
        -ar 48000 -ac 2 -movflags +faststart -f mp4)
}
plain=cabac=1:8x8dct=1
tuned=$plain:no-deblock=1:mbtree=0
share_args 50 2 medium 23 "$tuned"
default_args=("${args[@]}")
lossless_args=(-c:v libx264rgb -preset veryfast -crf 0 -pix_fmt rgb24 -r 100 -c:a flac
               -ar 48000 -ac 2 -f matroska)

seconds() { local t0 t1; t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N); echo "$t1 - $t0" | bc; }
encode() { local fps=$1; shift; inputs "$fps"; ffmpeg -v error -nostdin -y "${inputs[@]}" "$@"; }

# 1. The table: NAME FPS SCALE OUT ARGS...
printf '\n%-46s %7s %9s %9s %9s %6s\n' "settings" "time s" "MB" "MiB" "red kept" "error"
row() {
  local name=$1 fps=$2 scale=$3 out=$4
  shift 4
  local t size
  t=$(seconds encode "$fps" "$@" "$out")
  # Tick 420 is decoded frame 420 at 100 fps, frame 210 at 50.
  ffmpeg -v error -nostdin -y -i "$out" -vf "select=eq(n\,$((420 * fps / 100)))" -vsync passthrough \
    -frames:v 1 -f rawvideo -pix_fmt rgb24 "$work/frame420.rgb"
  read -r kept err < <("$quality" "$work/frames100.rgb" 420 "$work/frame420.rgb" "$scale")
  size=$(stat -c %s "$out")
  printf '%-46s %7.2f %9.2f %9.2f %8.1f%% %6.2f\n' "$name" "$t" "$(echo "$size / 1000000" | bc -l)" \
    "$(echo "$size / 1048576" | bc -l)" "$(echo "$kept * 100" | bc -l)" "$err"
  echo "$name $size $kept $err" >>"$work/table"
  rm -f "$out"
}
row "default: 50 fps medium crf 23 no deblock/mbtree" 50 2 "$work/default.mp4" "${default_args[@]}"
share_args 50 2 medium 22 "$plain"
row "50 fps medium crf 22" 50 2 "$work/m22.mp4" "${args[@]}"
share_args 50 2 medium 23 "$plain"
row "50 fps medium crf 23" 50 2 "$work/m23.mp4" "${args[@]}"
share_args 50 2 slow 22 "$plain"
row "50 fps slow crf 22" 50 2 "$work/s22.mp4" "${args[@]}"
share_args 50 2 medium 25 "$plain:chroma-qp-offset=-6"
row "50 fps medium crf 25 chroma-qp-offset -6" 50 2 "$work/cqo.mp4" "${args[@]}"
share_args 50 2 medium 23 "$plain:no-deblock=1"
row "50 fps medium crf 23 no deblock" 50 2 "$work/nodb.mp4" "${args[@]}"
share_args 50 2 medium 24 "$tuned"
row "50 fps medium crf 24 no deblock/mbtree" 50 2 "$work/m24.mp4" "${args[@]}"
share_args 50 2 faster 23 "$tuned"
row "50 fps faster crf 23 no deblock/mbtree" 50 2 "$work/faster.mp4" "${args[@]}"
share_args 50 2 medium 23 "$tuned" 128k
row "the default with AAC at 128k" 50 2 "$work/aac128.mp4" "${args[@]}"
share_args 100 2 ultrafast 17 "$plain"
row "--fps 100: ultrafast crf 17" 100 2 "$work/full.mp4" "${args[@]}"
row "--lossless: RGB crf 0 veryfast, FLAC" 100 1 "$work/lossless.mkv" "${lossless_args[@]}"

# 2. Side by side.
echo
echo "side by side, $runs times in turn:"
for i in $(seq "$runs"); do
  seconds "$capture" -y --dir "$data" --video "$work/capture.mp4" >>"$work/capture.t"
  seconds encode 50 "${default_args[@]}" "$work/alone.mp4" >>"$work/alone.t"
  seconds "$capture" -y --dir "$data" --fps 100 --video "$work/full.mp4" >>"$work/full.t"
  printf '  run %d: capture %s s, ffmpeg alone %s s, capture at 100 fps %s s\n' "$i" \
    "$(tail -n 1 "$work/capture.t")" "$(tail -n 1 "$work/alone.t")" "$(tail -n 1 "$work/full.t")"
done
median() { sort -g "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
cap=$(median "$work/capture.t")
alone=$(median "$work/alone.t")
full=$(median "$work/full.t")
# Ratios run by run, then their median: the machine's load drifts between
# runs more than within one.
paste "$work/capture.t" "$work/alone.t" | awk '{ print $1 / $2 }' >"$work/over.r"
paste "$work/capture.t" "$work/full.t" | awk '{ print $1 / $2 }' >"$work/full.r"
over=$(median "$work/over.r")
against_full=$(median "$work/full.r")
read -r size kept err < <(grep '^default' "$work/table" | awk '{ print $(NF-2), $(NF-1), $NF }')
captured=$(stat -c %s "$work/capture.mp4")

status=0
# "met", or "MISSED" and the exit status 3.
verdict() {
  if [[ $(echo "$1" | bc -l) -eq 1 ]]; then word=met; else word=MISSED; status=3; fi
}
echo
verdict "$over <= 1.15"
printf 'capture against ffmpeg alone: %.3f, median of the runs (%.2f s against %.2f s; goal at most 1.15): %s\n' \
  "$over" "$cap" "$alone" "$word"
printf 'default against --fps 100, the full-rate video: %.2f times its time (%.2f s against %.2f s)\n' \
  "$against_full" "$cap" "$full"
verdict "$captured <= 25000000 && $size <= 25000000"
printf 'default, whole show: %d bytes from the capture, %d from ffmpeg alone (%.2f MB, %.2f MiB; goal at most 25 MB): %s\n' \
  "$captured" "$size" "$(echo "$captured / 1000000" | bc -l)" "$(echo "$captured / 1048576" | bc -l)" "$word"
verdict "$kept >= 0.93"
kept_word=$word
verdict "$err <= 2.7"
printf 'default at tick 420: red kept %.1f%% (goal at least 93): %s; error %.2f (goal at most 2.7): %s\n' \
  "$(echo "$kept * 100" | bc -l)" "$kept_word" "$err" "$word"
exit $status
