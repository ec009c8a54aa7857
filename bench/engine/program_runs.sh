# What the program's timing scripts share (sourced): their command line, [build folder] [runs]
# [third], with --help; the copy of the program in the build's test installation; the demo video.
#   program_runs <usage> "$@"   sets source_dir, build, runs, third (empty when not given), program,
#                               demo_video (made once into the build folder, as scripts/run makes it)
program_runs() {
    local usage="$1" name
    shift
    name="$(basename "${BASH_SOURCE[1]}")"
    for arg in "$@"; do
        case "$arg" in
            -h | --help) echo "$usage"; exit 0 ;;
            -*) printf '%s: unexpected argument %s\n%s\n' "$name" "$arg" "$usage" >&2; exit 2 ;;
        esac
    done
    (( $# <= 3 )) || { printf '%s: too many arguments\n%s\n' "$name" "$usage" >&2; exit 2; }
    source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
    build="$(cd "${1:-$source_dir/build}" && pwd)"
    runs="${2:-3}"
    third="${3:-}"
    program="$build/test-program/quorvex"
    [[ -x "$program" ]] || { echo "no program at $program (build the quorvex target)" >&2; exit 1; }
    demo_video="$build/bench/start_up_demo.mp4"
    if [[ ! -f "$demo_video" ]]; then
        "$build/bin/quorvex-pitchsim" "$demo_video" "${demo_video%.mp4}.json" --seed 7 --pitches 6 >/dev/null
    fi
}
