#!/usr/bin/env bash
# Start-up time of the program: from launch to the first drawn stadium frame, and the time of each
# start-up stage, as the program writes them to its log file at debug level. Runs the copy of the
# program in the build's test installation (its update check stays on the loopback address) in a
# fresh working folder with the project's detector model, RUNS times (default 3). The camera is
# CAMERA: "demo" (default) the demo video that scripts/run starts on (made once into the build
# folder, as scripts/run makes it), "none" no setting, so camera 0, which on a machine without a
# camera fails and is tried once more after 1.0 s, or the path of a video file. With UI_CONFIG set
# to a file, each run starts with it as its ui_config.json (a stored photo or fence logos, say).
# Needs a display: run it under xvfb-run -a -s "-screen 0 1920x1080x24" without one.
#   bench/engine/start_up_time.sh [build folder] [runs] [camera]
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/program_runs.sh"
program_runs "usage: bench/engine/start_up_time.sh [build folder] [runs] [camera]" "$@"
camera="${third:-demo}"
[[ -n "${DISPLAY:-}" ]] || { echo "needs a display" >&2; exit 1; }

[[ "$camera" != demo ]] || camera="$demo_video"
[[ "$camera" == none || -f "$camera" ]] || { echo "no video at $camera" >&2; exit 1; }
echo "camera: $camera"

first_frame="primer cuadro dibujado"
patience_s=60

for ((run = 1; run <= runs; run++)); do
    work="$(mktemp -d "${TMPDIR:-/tmp}/quorvex-start-up-XXXXXX")"
    mkdir -p "$work/assets/models"
    cp "$source_dir/assets/models/best.onnx" "$work/assets/models/"
    if [[ "$camera" != none ]]; then
        ln -s "$(cd "$(dirname "$camera")" && pwd)/$(basename "$camera")" "$work/camera_video"
        printf '{\n    "camera_index": "camera_video"\n}' >"$work/config_quorvex.json"
    fi
    [[ -z "${UI_CONFIG:-}" ]] || cp "$UI_CONFIG" "$work/ui_config.json"
    start_ns=$(date +%s%N)
    (cd "$work" && QUORVEX_LOG_LEVEL=debug exec "$program" >stdout.txt 2>stderr.txt) &
    pid=$!
    drawn_ns=""
    while kill -0 "$pid" 2>/dev/null; do
        if grep -qF "$first_frame" "$work/quorvex_debug.log" 2>/dev/null; then
            drawn_ns=$(date +%s%N)
            break
        fi
        (( ($(date +%s%N) - start_ns) / 1000000000 < patience_s )) || break
        sleep 0.02
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    if [[ -z "$drawn_ns" ]]; then
        echo "run $run: no drawn frame within ${patience_s} s" >&2
        cat "$work/stdout.txt" "$work/stderr.txt" >&2
        rm -rf "$work"
        exit 1
    fi
    echo "run $run: launch to first drawn frame $(( (drawn_ns - start_ns) / 1000000 )) ms"
    grep -F "] inicio: " "$work/quorvex_debug.log" | sed 's/^.*] inicio: /    /'
    rm -rf "$work"
done
