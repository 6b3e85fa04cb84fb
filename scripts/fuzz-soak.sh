#!/usr/bin/env bash
# A long fuzzing run: each target for a number of executions (default ten
# million), one after another, each in one process unless JOBS says more.
# Prints executions, time and findings per target; findings are left in
# build/fuzz/ as TARGET-crash-*, -leak-*, -timeout-*, -oom-*.
#   bash scripts/fuzz-soak.sh [RUNS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-10000000}
shift || true
targets=("$@")
(( ${#targets[@]} )) || targets=(ghost prefs script settings)
jobs=${JOBS:-1}
CC=clang CXX=clang++ cmake -S . -B build/fuzz -DSWIPELEGION_FUZZ=ON -DSWIPELEGION_TESTS=OFF >/dev/null
cmake --build build/fuzz -j"${SWIPELEGION_JOBS:-4}" --target "${targets[@]/%/_fuzz}"

status=0
for t in "${targets[@]}"; do
  work=build/fuzz/corpus/$t
  log=build/fuzz/soak-$t.log
  mkdir -p "$work"
  dict=()
  [[ -f fuzz/$t.dict ]] && dict=(-dict="$PWD/fuzz/$t.dict")
  before=$(find build/fuzz -maxdepth 1 -type f -name "$t-*" | wc -l)
  start=$(date +%s)
  # With several jobs every worker runs its share of the executions.
  set +e
  if (( jobs > 1 )); then
    # Workers write their logs (fuzz-N.log) into the folder they run in.
    (cd build/fuzz && "./${t}_fuzz" -jobs="$jobs" -workers="$jobs" -runs=$(( runs / jobs )) -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 "${dict[@]}" -artifact_prefix="$t-" "corpus/$t" "../../fuzz/corpus/$t") \
      >"$log" 2>&1
  else
    "build/fuzz/${t}_fuzz" -runs="$runs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${dict[@]}" \
      -artifact_prefix="build/fuzz/$t-" "$work" "fuzz/corpus/$t" >"$log" 2>&1
  fi
  code=$?
  set -e
  elapsed=$(( $(date +%s) - start ))
  rm -f build/fuzz/fuzz-*.log  # the main process has copied each worker's log into its own
  execs=$(grep -ah 'stat::number_of_executed_units' "$log" | awk '{s += $2} END {print s + 0}')
  findings=$(( $(find build/fuzz -maxdepth 1 -type f -name "$t-*" | wc -l) - before ))
  echo "$t: $execs executions in ${elapsed} s, exit $code, findings $findings (log $log)"
  (( code == 0 )) || status=1
done
exit $status
