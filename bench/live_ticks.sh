#!/usr/bin/env bash
# The live window's CPU use against a plain SDL2 port of the same show
# (orb-plain-live), on a private virtual X display: the two run in turn,
# show first, several times, and each writes its tick log. Printed:
#   - the CPU time per tick of each over ticks 200 to 900, medians and
#     ranges, and the ratio of the medians (goal: at most 0.36) with the
#     range of the run-by-run ratios;
#   - the X server's CPU share over the same ticks beside each (goal: no more
#     while the show runs than while the port does);
#   - the closing picture's length and CPU share in the show (goal: under 5%
#     of one core);
#   - the wake-ups a second of the whole process, the voluntary and
#     involuntary context switches of all its threads from /proc: of each
#     over ticks 200 to 900 (goal for the show: at most 130), and of the
#     show while the closing picture is up, from its first poll on, read
#     every quarter second until the loop ends (goal: at most 110);
#   - for information, the show's tick period and lateness.
# Both play the music through SDL's dummy audio driver, which pulls it at the
# real rate, since a virtual display has no sound device; both draw through
# the display's shared-memory image (SDL_FRAMEBUFFER_ACCELERATION=0).
#
#   bench/live_ticks.sh [-n RUNS] [BUILD_DIR [DATA_DIR [orb options...]]]
#
# RUNS defaults to 5 alternations; BUILD_DIR to build, DATA_DIR, from which
# both read "orbtune.xm" (and the show "end.bmp"), to BUILD_DIR/data. Options
# such as --scale 2 go to the show alone.
# Exit status: 0 all goals met, 3 a goal missed, 1 the measurement failed.
set -euo pipefail
runs=5
if [[ "${1:-}" == "-n" ]]; then
  runs=${2:?live_ticks: -n needs a number}
  shift 2
fi
[[ "$runs" =~ ^[1-9][0-9]?$ ]] || { echo "live_ticks: -n takes 1 to 99 runs" >&2; exit 1; }
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
data=$(cd "${2:-$build/data}" && pwd)
shift $(( $# < 2 ? $# : 2 ))
show_args=("$@")
show="$build/orb"
port="$build/bench/orb-plain-live"
for exe in "$show" "$port"; do
  [[ -x "$exe" ]] || { echo "live_ticks: no program at $exe; build first" >&2; exit 1; }
done
[[ -f "$data/end.bmp" ]] || { echo "live_ticks: no end.bmp in $data" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "live_ticks: Xvfb is not installed" >&2; exit 1; }
hz=$(getconf CLK_TCK)

work=$(mktemp -d)
xvfb_pid=
child_pid=
cleanup() {
  [[ -n "$child_pid" ]] && kill "$child_pid" 2>/dev/null && wait "$child_pid" 2>/dev/null
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it once it is ready.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" \
  2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s "$work/display" ]] && break
  sleep 0.05
done
[[ -s "$work/display" ]] || { echo "live_ticks: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
display=":$(tr -d '[:space:]' <"$work/display")"

# The wake-ups of a process so far: the voluntary and involuntary context
# switches of all its threads; nothing once it has gone.
wakeups_of() {
  cat /proc/"$1"/task/*/status 2>/dev/null |
    awk '/^(non)?voluntary_ctxt_switches:/ { n += $2; seen = 1 } END { if (seen) print n }'
}

# Follows a tick log as it grows and reads, as the lines of ticks 200 and
# 900 come in, the X server's CPU time (clock ticks of user plus system
# time; the fields after the command name, which may hold anything) and the
# program's wake-ups so far. mawk reads a pipe a block at a time unless told
# to take each line as it comes, which a moment read at a line must be.
line_awk=(awk)
awk -W interactive 'BEGIN {}' </dev/null >/dev/null 2>&1 && line_awk=(awk -W interactive)
watch_run() {
  tail -n +1 -F --pid="$2" "$1" 2>/dev/null |
    "${line_awk[@]}" -v stat="/proc/$xvfb_pid/stat" -v pid="$2" '
    function server(   line, f) {
      line = ""
      getline line < stat
      close(stat)
      sub(/^.*\) /, "", line)
      split(line, f, " ")
      return f[12] + f[13]
    }
    function wakeups(   cmd, n) {
      n = ""
      cmd = "cat /proc/" pid "/task/*/status 2>/dev/null"
      while ((cmd | getline line) > 0)
        if (line ~ /^(non)?voluntary_ctxt_switches:/) { split(line, f, " "); n += f[2] }
      close(cmd)
      return n
    }
    $1 == 200 || $1 == 900 { print $1, server(), wakeups() }
    $1 == 900 { exit }'
}

# While the closing picture is up, from its first poll until the log says
# the loop ended: "nanoseconds wake-ups", a line every quarter second.
sample_closing() {
  local log=$1 pid=$2 n
  until grep -q '^# polls begin' "$log" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.05
  done
  while ! grep -q '^# loop ended' "$log"; do
    n=$(wakeups_of "$pid")
    [[ -n "$n" ]] || return 0
    echo "$(date +%s%N) $n"
    sleep 0.25
  done
}

# One run: the tick log and what its watcher read.
run_one() {
  local name=$1 exe=$2 i=$3
  shift 3
  local log="$work/$name.$i.log"
  (cd "$data" && exec env DISPLAY="$display" SDL_AUDIODRIVER=dummy \
    SDL_FRAMEBUFFER_ACCELERATION=0 ORB_TICK_LOG="$log" "$exe" "$@") >"$work/$name.$i.out" 2>&1 &
  child_pid=$!
  watch_run "$log" "$child_pid" >"$work/$name.$i.watch" &
  local watcher=$!
  sample_closing "$log" "$child_pid" >"$work/$name.$i.closing" &
  local sampler=$!
  local code=0
  wait "$child_pid" || code=$?
  child_pid=
  wait "$watcher" "$sampler" 2>/dev/null || true
  if [[ $code -ne 0 ]]; then
    echo "live_ticks: $(basename "$exe") ended with exit code $code:" >&2
    tail -n 5 "$work/$name.$i.out" >&2
    exit 1
  fi
  # cpu per tick (ms), its share of one core (%), the server's share (%),
  # wake-ups a second.
  awk -v hz="$hz" -v watch="$work/$name.$i.watch" '
    BEGIN {
      while ((getline l < watch) > 0) {
        split(l, f, " ")
        x[f[1]] = f[2]
        w[f[1]] = f[3]
      }
    }
    !/^#/ { start[$1] = $3; end[$1] = $4; cpu[$1] = $5 }
    END {
      if (!(900 in cpu) || !(200 in cpu) || !(900 in x) || !(200 in x)) exit 1
      span = (start[900] - start[200]) / 1e9
      seen = (end[900] - end[200]) / 1e9
      printf "%.4f %.3f %.3f %.1f\n", (cpu[900] - cpu[200]) / 700 / 1e6,
        100 * (cpu[900] - cpu[200]) / 1e9 / span, 100 * (x[900] - x[200]) / hz / seen,
        (w[900] - w[200]) / seen
    }' "$log" >>"$work/$name.figures" ||
    { echo "live_ticks: $name's run $i logged no ticks 200 to 900" >&2; exit 1; }
}

# The show's closing picture: the last tick holds it, from the load of
# "end.bmp" through the message drain; it is on screen until the window is
# hidden. Its length (s), the CPU share of that tick (%), for information
# the period (ms) of ticks 200 to 900, the wake-ups a second from the first
# to the last sample taken while it was up, and the p99 lateness (ms) of
# ticks 200 to 900.
show_extras() {
  awk -v lateness="$work/lateness" -v samples="$2" '
    BEGIN {
      while ((getline l < samples) > 0) {
        split(l, f, " ")
        if (++k == 1) { t0 = f[1]; n0 = f[2] }
        t1 = f[1]; n1 = f[2]
      }
    }
    /^# window hidden/ { hidden = $4 }
    !/^#/ { n = $1; due[n] = $2; start[n] = $3; end[n] = $4; c0[n] = $5; c1[n] = $6 }
    END {
      last = n
      if (hidden == "") hidden = end[last]
      printf "%.3f %.2f %.4f %.1f", (hidden - start[last]) / 1e9,
        100 * (c1[last] - c0[last]) / (end[last] - start[last]),
        (start[900] - start[200]) / 700 / 1e6, (t1 > t0 ? (n1 - n0) / ((t1 - t0) / 1e9) : -1)
      for (k = 200; k <= 900; ++k) print (start[k] - due[k]) / 1e6 > lateness
    }' "$1"
  sort -g "$work/lateness" | awk '{ v[NR] = $1 } END { printf " %.3f\n", v[int(NR * 0.99 + 0.999999)] }'
}

echo "live window against the plain SDL2 port, $runs alternations on display $display"
for i in $(seq "$runs"); do
  run_one show "$show" "$i" "${show_args[@]}"
  show_extras "$work/show.$i.log" "$work/show.$i.closing" >>"$work/show.extras"
  run_one port "$port" "$i"
  printf '  run %d: show %s ms a tick, port %s ms a tick\n' "$i" \
    "$(tail -n 1 "$work/show.figures" | cut -d' ' -f1)" "$(tail -n 1 "$work/port.figures" | cut -d' ' -f1)"
done

# Median and range of one column of a figures file: "median (min-max)".
stat_of() {
  cut -d' ' -f"$2" "$1" | sort -g | awk '
    { v[NR] = $1 }
    END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
          printf "%s %s %s\n", m, v[1], v[NR] }'
}
read -r show_cpu show_cpu_lo show_cpu_hi < <(stat_of "$work/show.figures" 1)
read -r port_cpu port_cpu_lo port_cpu_hi < <(stat_of "$work/port.figures" 1)
read -r show_share show_share_lo show_share_hi < <(stat_of "$work/show.figures" 2)
read -r port_share port_share_lo port_share_hi < <(stat_of "$work/port.figures" 2)
read -r show_x show_x_lo show_x_hi < <(stat_of "$work/show.figures" 3)
read -r port_x port_x_lo port_x_hi < <(stat_of "$work/port.figures" 3)
read -r close_len close_len_lo close_len_hi < <(stat_of "$work/show.extras" 1)
read -r close_cpu close_cpu_lo close_cpu_hi < <(stat_of "$work/show.extras" 2)
paste -d' ' "$work/show.figures" "$work/port.figures" | awk '{ print $1 / $5 }' >"$work/pairs"
read -r pair pair_lo pair_hi < <(stat_of "$work/pairs" 1)
read -r period period_lo period_hi < <(stat_of "$work/show.extras" 3)
read -r late late_lo late_hi < <(stat_of "$work/show.extras" 5)
read -r show_wake show_wake_lo show_wake_hi < <(stat_of "$work/show.figures" 4)
read -r port_wake port_wake_lo port_wake_hi < <(stat_of "$work/port.figures" 4)
read -r close_wake close_wake_lo close_wake_hi < <(stat_of "$work/show.extras" 4)

verdict() { awk -v a="$1" -v b="$2" 'BEGIN { print (a <= b ? "met" : "MISSED") }'; }
ratio=$(awk -v a="$show_cpu" -v b="$port_cpu" 'BEGIN { printf "%.3f", a / b }')
live_goal=$(verdict "$ratio" 0.36)
server_goal=$(verdict "$show_x" "$port_x")
close_goal=$(awk -v a="$close_cpu" 'BEGIN { print (a < 5 ? "met" : "MISSED") }')
wake_goal=$(verdict "$show_wake" 130)
close_wake_goal=$(verdict "$close_wake" 110)

echo
echo "medians over ticks 200-900 (range)"
printf '  show: %.3f ms CPU a tick (%.3f-%.3f), %.1f%% of one core (%.1f-%.1f)\n' \
  "$show_cpu" "$show_cpu_lo" "$show_cpu_hi" "$show_share" "$show_share_lo" "$show_share_hi"
printf '  port: %.3f ms CPU a tick (%.3f-%.3f), %.1f%% of one core (%.1f-%.1f)\n' \
  "$port_cpu" "$port_cpu_lo" "$port_cpu_hi" "$port_share" "$port_share_lo" "$port_share_hi"
printf '  X server: %.1f%% of one core while the show runs (%.1f-%.1f), %.1f%% while the port runs (%.1f-%.1f)\n' \
  "$show_x" "$show_x_lo" "$show_x_hi" "$port_x" "$port_x_lo" "$port_x_hi"
printf '  show / port run by run, for information: %.3f (%.3f-%.3f)\n' "$pair" "$pair_lo" "$pair_hi"
printf '  wake-ups a second (context switches of all threads): show %.0f (%.0f-%.0f), port %.0f (%.0f-%.0f)\n' \
  "$show_wake" "$show_wake_lo" "$show_wake_hi" "$port_wake" "$port_wake_lo" "$port_wake_hi"
printf '  show, for information: period %.4f ms (%.4f-%.4f), p99 lateness %.3f ms (%.3f-%.3f)\n' \
  "$period" "$period_lo" "$period_hi" "$late" "$late_lo" "$late_hi"
echo "goals"
printf '  live CPU: show / port %.3f (run by run %.3f-%.3f), goal <= 0.36: %s\n' \
  "$ratio" "$pair_lo" "$pair_hi" "$live_goal"
printf '  X server: show %.1f%% against port %.1f%%, goal show <= port: %s\n' \
  "$show_x" "$port_x" "$server_goal"
printf '  closing picture: %.2f%% of one core (%.2f-%.2f) for %.2f s (%.2f-%.2f), goal < 5%%: %s\n' \
  "$close_cpu" "$close_cpu_lo" "$close_cpu_hi" "$close_len" "$close_len_lo" "$close_len_hi" \
  "$close_goal"
printf '  wake-ups while animating: %.0f a second, goal <= 130: %s\n' "$show_wake" "$wake_goal"
printf '  wake-ups while closing: %.0f a second (%.0f-%.0f), goal <= 110: %s\n' \
  "$close_wake" "$close_wake_lo" "$close_wake_hi" "$close_wake_goal"
[[ "$live_goal$server_goal$close_goal$wake_goal$close_wake_goal" == metmetmetmetmet ]] || exit 3
