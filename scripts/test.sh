#!/usr/bin/env bash
# Installs what is needed, builds the game with warnings as errors and runs
# the tests; then builds and runs them again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and fuzzes the readers of outside files and scripts
# for a bounded time (SWIPELEGION_FUZZ_SECONDS, all targets together).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSWIPELEGION_WERROR=ON
cmake --build build/release -j"$jobs"
ctest --test-dir build/release --output-on-failure -j"$jobs"

# The server's tests again on PostgreSQL + Redis, started here and always stopped.
# A subshell, so that their URLs do not reach the later stages.
(
  trap 'bash scripts/backends.sh stop' EXIT
  eval "$(bash scripts/backends.sh start)"
  SWIPELEGION_TEST_BACKENDS="$PWD/scripts/backends.sh" build/release/server/swipelegion_server_tests
)

cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DSWIPELEGION_WERROR=ON -DSWIPELEGION_SANITIZE=ON
cmake --build build/sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/sanitize --output-on-failure -j"$jobs"

# The readers meet untrusted files and scripts: fuzz them for a bounded time.
bash scripts/fuzz.sh "${SWIPELEGION_FUZZ_SECONDS:-160}"

# The browser build, played in chromium with a phone profile, and its size and speed budgets.
bash scripts/web-test.sh
