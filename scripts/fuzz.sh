#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer, then fuzzes each for a
# share of a time budget: the ghost record file, the preference store file
# as the game applies it, the script reader and the build settings file.
# Fails on a crash, a leak, undefined behaviour or an abort; the input that
# caused it is left in build/fuzz/. The server's request decoding is fuzzed
# too (JSON bodies into request structs).
#   bash scripts/fuzz.sh [SECONDS]     (default 160, split evenly)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-160}
targets=(ghost prefs script settings server_request)
each=$(( seconds / ${#targets[@]} ))
(( each >= 1 )) || each=1
jobs=${SWIPELEGION_JOBS:-$(nproc 2>/dev/null || echo 2)}
CC=clang CXX=clang++ cmake -S . -B build/fuzz -DSWIPELEGION_FUZZ=ON -DSWIPELEGION_TESTS=OFF
cmake --build build/fuzz -j"$jobs" --target "${targets[@]/%/_fuzz}"

for t in "${targets[@]}"; do
  # New inputs go to a working corpus; the seeds in the tree are only read.
  work=build/fuzz/corpus/$t
  mkdir -p "$work"
  dict=()
  [[ -f fuzz/$t.dict ]] && dict=(-dict="fuzz/$t.dict")
  echo "== $t: ${each} s"
  "build/fuzz/${t}_fuzz" -max_total_time="$each" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "${dict[@]}" -artifact_prefix="build/fuzz/$t-" "$work" "fuzz/corpus/$t"
done
