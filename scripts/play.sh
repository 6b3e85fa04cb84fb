#!/usr/bin/env bash
# Installs what is needed, builds the game and starts it. Arguments are
# passed to the game (try --help).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build/play -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSWIPELEGION_TESTS=OFF >/dev/null
cmake --build build/play -j"$(nproc 2>/dev/null || echo 2)" --target swipelegion
exec build/play/swipelegion "$@"
