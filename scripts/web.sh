#!/usr/bin/env bash
# Builds the browser version of the game into build/web/: the page, its
# script, the module (wasm), the packed assets and the web fonts; any static
# file server can host the folder (see the README). Installs what it needs.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(emscripten node-acorn cmake make nlohmann-json3-dev python3-fonttools python3-brotli
          fonts-dejavu-core fonts-wqy-microhei)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Debian's emscripten runs its JavaScript tools with the system's node modules.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
jobs="${SWIPELEGION_JOBS:-$(nproc 2>/dev/null || echo 2)}"
emcmake cmake -S . -B build/web-cmake -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  "${launcher[@]}" >/dev/null
cmake --build build/web-cmake -j"$jobs" --target swipelegion_web

out=build/web
rm -rf "$out"
mkdir -p "$out"
cp build/web-cmake/out/swipelegion.js build/web-cmake/out/swipelegion.wasm build/web-cmake/out/swipelegion.data "$out/"
cp frontends/web/shell/index.html frontends/web/shell/frontend.js frontends/web/shell/online.json "$out/"
/usr/bin/python3 frontends/web/make_fonts.py . "$out/fonts" 2>/dev/null

# The installable app's files (manifest, icons, service worker), when that part is present.
if [ -f frontends/web/pwa/make_pwa.py ]; then
  /usr/bin/python3 frontends/web/pwa/make_pwa.py "$out"
fi

for f in swipelegion.wasm swipelegion.js frontend.js swipelegion.data fonts/latin.woff2 fonts/cjk.woff2; do
  printf 'web: %-20s %8d bytes, %8d gzipped\n' "$f" "$(stat -c %s "$out/$f")" "$(gzip -9c "$out/$f" | wc -c)"
done
echo "web: built $out (serve it with: python3 -m http.server 8000 --directory $out)"
