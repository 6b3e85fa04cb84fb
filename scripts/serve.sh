#!/usr/bin/env bash
# Hosts the game and its services from this machine: installs what is needed,
# builds the game-services server and the browser page, and runs the server
# with the page. Phones on the same network open http://THIS-MACHINE:8080/.
#
#   bash scripts/serve.sh                       SQLite in ./server-data
#   bash scripts/serve.sh --store postgresql://USER@HOST/DB --redis redis://HOST:6379
#
# Other arguments go to swipelegion-server (try --help). The signing key is
# SWIPELEGION_SERVER_KEY, or signingKey in server-data/settings.json; on the
# first start without either, a random one is made and kept there (readable
# by this user only).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build/serve -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSWIPELEGION_TESTS=OFF >/dev/null
cmake --build build/serve -j"$(nproc 2>/dev/null || echo 2)" --target swipelegion-server
bash scripts/web.sh

data="${SWIPELEGION_SERVER_DATA:-server-data}"
settings="$data/settings.json"
mkdir -p "$data"
if [ -z "${SWIPELEGION_SERVER_KEY:-}" ] && [ ! -f "$settings" ]; then
  umask 077
  key=$(od -An -N32 -tx1 /dev/urandom | tr -d ' \n')
  printf '{"signingKey": "%s"}\n' "$key" >"$settings.tmp"
  sync "$settings.tmp" 2>/dev/null || true
  mv "$settings.tmp" "$settings"
  echo "serve.sh: made a signing key in $settings"
fi
settings_args=()
[ -f "$settings" ] && settings_args=(--settings "$settings")

exec build/serve/server/swipelegion-server serve --listen "${SWIPELEGION_LISTEN:-0.0.0.0}" \
  --port "${SWIPELEGION_PORT:-8080}" --data "$data" --web build/web "${settings_args[@]}" "$@"
