#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer, then fuzzes the ghost
# record file reader for a bounded time. Fails on a crash, a leak or an
# abort; the input that caused it is left in build/fuzz/.
#   bash scripts/fuzz.sh [SECONDS]     (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
jobs=$(nproc 2>/dev/null || echo 2)
CC=clang CXX=clang++ cmake -S . -B build/fuzz -DSWIPELEGION_FUZZ=ON -DSWIPELEGION_TESTS=OFF
cmake --build build/fuzz -j"$jobs" --target ghost_fuzz

# New inputs go to a working corpus; the seeds in the tree are only read.
work=build/fuzz/corpus/ghost
mkdir -p "$work"
build/fuzz/ghost_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -dict=fuzz/ghost.dict -artifact_prefix=build/fuzz/ "$work" fuzz/corpus/ghost
