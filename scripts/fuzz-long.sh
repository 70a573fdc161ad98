#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each one for the given number of seconds (default
# 600), one after the other. The corpus each run grows is kept in the build folder for the next run;
# a crash leaves its input there too and makes the script fail.
# Usage: scripts/fuzz-long.sh [seconds]     (BUILD_DIR=<folder> to build elsewhere than build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-600}"
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 [seconds]" >&2
    exit 2
fi
build="${BUILD_DIR:-build-fuzz}"

CC=clang CXX=clang++ cmake -S fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"

failed=()
for target in "$build"/*_fuzzer; do
    name="$(basename "$target")"
    corpus="$build/corpus/$name"
    mkdir -p "$corpus"
    inputs=("$corpus")
    if [[ -d "fuzz/corpus/$name" ]]; then
        inputs+=("fuzz/corpus/$name")
    fi
    echo "== $name: $seconds s"
    if ! "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/$name-" "${inputs[@]}"; then
        failed+=("$name")
    fi
done

if [[ ${#failed[@]} -gt 0 ]]; then
    echo "Fuzz targets that found a fault: ${failed[*]}" >&2
    exit 1
fi
echo "Every fuzz target ran $seconds s without a fault."
