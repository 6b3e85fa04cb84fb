#!/usr/bin/env bash
# Builds the browser page, then plays it in Debian's chromium with a phone profile and measures its
# size, first frame and frame time against their budgets (figures in build/web-figures.txt); plays the
# first game's path in Firefox ESR and in WebKitGTK (on an Xvfb display) too, and two phones against the
# game services (swipelegion-server hosting the page) on the leaderboard and through a backup's code.
# SWIPELEGION_SCREENSHOTS=1 also saves docs/screenshots/phone-menu.png and phone-fight.png.
set -euo pipefail
cd "$(dirname "$0")/.."

# The browsers, node with npm, and Pillow for the home screen icons. A node that is already there
# (with its own npm) is kept: Debian's npm package would replace it.
missing=()
for p in chromium firefox-esr webkit2gtk-driver xvfb python3-pil; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

bash scripts/web.sh

# The game services for the online test, from the native release build (made here when it is missing).
[ -f build/release/CMakeCache.txt ] ||
  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSWIPELEGION_WERROR=ON >/dev/null
cmake --build build/release -j"${SWIPELEGION_JOBS:-$(nproc 2>/dev/null || echo 2)}" --target swipelegion-server

# playwright-core and puppeteer-core only drive the browsers: they have none of their own to download,
# and this makes sure.
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 PUPPETEER_SKIP_DOWNLOAD=1
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)

cd tests/web
timeout 900 node --test play.test.mjs
timeout 600 node --test storage.test.mjs
timeout 600 node --test habits.test.mjs
timeout 300 node measure.mjs
# Two phones and a third against one server; the test starts and stops the server itself.
timeout -k 10 900 node --test online.test.mjs
# The other engines: each run is bounded on its own, and a stuck browser is killed with it.
timeout -k 10 600 node --test firefox.test.mjs
timeout -k 10 600 node --test webkit.test.mjs
