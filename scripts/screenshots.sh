#!/usr/bin/env bash
# Renders the README's screenshots with the game's own offscreen drawing:
# each script in docs/screenshots/scripts/ plays from a fresh data folder.
#   bash scripts/screenshots.sh [path/to/swipelegion]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/release/swipelegion}
for script in docs/screenshots/scripts/*.txt; do
  name=$(basename "$script" .txt)
  dir=$(mktemp -d)
  "$bin" --screenshot "docs/screenshots/$name.png" --script "$script" --data-dir "$dir" --seed 3
  rm -rf "$dir"
done
