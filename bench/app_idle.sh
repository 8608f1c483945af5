#!/usr/bin/env bash
# The whole app as a user runs it, on a virtual display with a tray: how long until /health answers,
# how long a click on the tray icon and a press of the global shortcut take to show the panel, and
# what the idle app costs (resident memory, threads, wake-ups per second while nothing happens).
# Figures go to standard output.
#   bench/app_idle.sh path/to/kestrine [idle seconds, default 20]
set -euo pipefail
bin="$1"
idle="${2:-20}"
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
if curl -s -o /dev/null --max-time 1 http://127.0.0.1:19485/health; then
  echo "port 19485 is in use; stop the running Kestrine first" >&2
  exit 1
fi
export HOME="$work" XDG_CONFIG_HOME="$work/.config" XDG_RUNTIME_DIR="$work/run"
mkdir -m 0700 "$work/run"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"
trayer --edge top --align right --widthtype pixel --width 120 --height 24 >/dev/null 2>&1 &
pids+=($!)
sleep 1

ms() { echo $(( $(date +%s%N) / 1000000 )); }
start=$(ms)
"$bin" >"$work/app.log" 2>&1 &
app=$!
pids+=($app)
until curl -s -o /dev/null --max-time 0.2 http://127.0.0.1:19485/health; do sleep 0.005; done
echo "start to /health answering: $(( $(ms) - start )) ms"

# The tray icon is the app's small window; the panel the 900-point one.
sleep 1.5
icon=""; for w in $(xdotool search --all --pid "$app"); do
  xwininfo -id "$w" | grep -q 'Width: 2[0-9]$' && icon=$w; done
read -r ix iy < <(xwininfo -id "$icon" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x, y}')
panel_shown() { for w in $(xdotool search --all --pid "$app"); do
  xwininfo -id "$w" | grep -q 'Width: 900' && xwininfo -id "$w" | grep -q IsViewable && return 0; done; return 1; }
xdotool mousemove $((ix + 10)) $((iy + 10))
clicked=$(ms)
xdotool click 1
until panel_shown; do :; done
echo "tray click to panel shown (upper bound, polled with xwininfo): $(( $(ms) - clicked )) ms"
xdotool key Escape
sleep 1
pressed=$(ms)
xdotool key ctrl+shift+b
until panel_shown; do :; done
echo "shortcut press to panel shown (upper bound, polled with xwininfo): $(( $(ms) - pressed )) ms"
xdotool key Escape
sleep 1

# Voluntary and involuntary switches of every thread: each is a wake-up.
switches() { cat /proc/"$app"/task/*/status | awk '/voluntary_ctxt_switches/{n+=$2} END{print n}'; }
before=$(switches)
sleep "$idle"
after=$(switches)
echo "idle: $(awk -v n=$((after - before)) -v s="$idle" 'BEGIN{printf "%.2f", n/s}') context switches per second over ${idle} s (all threads)"
echo "idle: resident memory $(awk '/VmRSS/{print $2, $3}' /proc/"$app"/status), threads $(awk '/Threads/{print $2}' /proc/"$app"/status)"
