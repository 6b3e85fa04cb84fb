#!/usr/bin/env bash
# Builds the browser page, then plays it in Debian's chromium with a phone profile and measures its
# size, first frame and frame time against their budgets (figures in build/web-figures.txt).
# SWIPELEGION_SCREENSHOTS=1 also saves docs/screenshots/phone-menu.png and phone-fight.png.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/web.sh

missing=()
for p in chromium nodejs npm python3-pil; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi

# playwright-core only drives the browser: it never downloads one of its own.
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)

cd tests/web
timeout 600 node --test play.test.mjs
timeout 300 node measure.mjs
