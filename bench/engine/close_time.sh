#!/usr/bin/env bash
# Close to exit: the time from the window manager's close (Alt+F4 under openbox) to the end of the
# program's process, with BUSY processes (`while :; do :; done`, default 4 x the cores) beside it,
# RUNS times (default 3). Runs the copy of the program in the build's test installation (its update
# check stays on the loopback address) on the demo video, in a fresh working folder each time, on a
# virtual display of its own (Xvfb with openbox), and closes it once it has drawn frames for 10 s.
# Needs Xvfb, openbox and xdotool (Debian: apt-get install xvfb openbox xdotool).
#   bench/engine/close_time.sh [build folder] [runs] [busy]
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/program_runs.sh"
program_runs "usage: bench/engine/close_time.sh [build folder] [runs] [busy]" "$@"
busy="${third:-$((4 * $(nproc)))}"
for tool in Xvfb openbox xdotool; do
    command -v "$tool" >/dev/null || { echo "close_time.sh needs $tool" >&2; exit 1; }
done
display=":$((200 + RANDOM % 500))"
pids=()
cleanup() { kill "${pids[@]}" 2>/dev/null || true; }
trap cleanup EXIT
Xvfb "$display" -screen 0 1920x1080x24 >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do DISPLAY="$display" xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
DISPLAY="$display" openbox >/dev/null 2>&1 &
pids+=($!)
for ((i = 0; i < busy; i++)); do
    (while :; do :; done) &
    pids+=($!)
done
echo "busy processes: $busy"

for ((run = 1; run <= runs; run++)); do
    work="$(mktemp -d "${TMPDIR:-/tmp}/quorvex-close-XXXXXX")"
    mkdir -p "$work/assets/models"
    cp "$source_dir/assets/models/best.onnx" "$work/assets/models/"
    ln -s "$demo_video" "$work/camera_video"
    printf '{\n    "camera_index": "camera_video"\n}' >"$work/config_quorvex.json"
    (cd "$work" && DISPLAY="$display" exec "$program" >stdout.txt 2>stderr.txt) &
    pid=$!
    window=""
    for _ in $(seq 600); do
        window="$(DISPLAY="$display" xdotool search --pid "$pid" --name QUORVEX 2>/dev/null | head -1)" || true
        [[ -n "$window" ]] && break
        sleep 0.1
    done
    [[ -n "$window" ]] || { echo "run $run: no window" >&2; cat "$work/stderr.txt" >&2; kill "$pid"; exit 1; }
    sleep 10
    load="$(cut -d' ' -f1 /proc/loadavg)"
    DISPLAY="$display" xdotool windowactivate --sync "$window"
    start_ns=$(date +%s%N)
    DISPLAY="$display" xdotool key --clearmodifiers alt+F4
    status=0
    wait "$pid" || status=$?
    echo "run $run: close to exit $(( ($(date +%s%N) - start_ns) / 1000000 )) ms (exit status $status, load $load)"
    rm -rf "$work"
done
