# Shared settings of the project's scripts (sourced, not run).
# QUORVEX_CACHE: where downloaded dependencies live, outside the source tree.
: "${QUORVEX_CACHE:=${XDG_CACHE_HOME:-$HOME/.cache}/quorvex}"
: "${QUORVEX_ORT_ROOT:=$QUORVEX_CACHE/onnxruntime-1.29.0}"
: "${QUORVEX_BUILD:=build}"
export QUORVEX_CACHE QUORVEX_ORT_ROOT QUORVEX_BUILD
# Parallel jobs: every core, as CMake and CTest would otherwise run one at a time.
: "${QUORVEX_JOBS:=$(nproc)}"
export QUORVEX_JOBS
