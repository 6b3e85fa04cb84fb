#!/usr/bin/env bash
# Fault run of swipelegion-server: clients that send score reports and event
# batches one at a time and retry each until it is acknowledged (as the game's
# outbox does) keep writing while the server is killed with SIGKILL and
# restarted, and (PostgreSQL mode) while PostgreSQL and Redis are restarted.
# Afterwards every acknowledged write must be stored, none twice and nothing
# else, each player's best total must be its best acknowledged report, and the
# server's ranks must equal a count in the database.
#
#   scripts/server-faults.sh [sqlite] [pg]     both by default
#   scripts/server-faults.sh --quick sqlite    the short run the test suite does
#
# FAULTS_SECONDS (20), FAULTS_PLAYERS (8), FAULTS_KILLS (4). PostgreSQL 18451,
# Redis 18461 (own data under a temporary folder).
set -euo pipefail
cd "$(dirname "$0")/.."

build="${SWIPELEGION_BUILD:-build/release}"
server="${SWIPELEGION_SERVER:-$build/server/swipelegion-server}"
seconds="${FAULTS_SECONDS:-20}"
players="${FAULTS_PLAYERS:-8}"
kills="${FAULTS_KILLS:-4}"
modes=()
for arg in "$@"; do
  case "$arg" in
    --quick) seconds="${FAULTS_SECONDS:-6}" kills="${FAULTS_KILLS:-2}" players="${FAULTS_PLAYERS:-4}" ;;
    sqlite|pg) modes+=("$arg") ;;
    *) echo "usage: $0 [--quick] [sqlite] [pg]" >&2; exit 2 ;;
  esac
done
[ "${#modes[@]}" -gt 0 ] || modes=(sqlite pg)
[ -x "$server" ] || { echo "server-faults.sh: build $server first" >&2; exit 1; }

work="$(mktemp -d /tmp/swipelegion-faults.XXXXXX)"
chmod 755 "$work"  # PostgreSQL and Redis run as their own users below it
export SWIPELEGION_BACKENDS_DIR="$work/backends" SWIPELEGION_PG_PORT=18451 SWIPELEGION_REDIS_PORT=18461
server_pid=""
client_pid=""
backends_up=0
cleanup() {
  [ -n "$client_pid" ] && kill "$client_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill -KILL "$server_pid" 2>/dev/null || true
  [ "$backends_up" = 1 ] && bash scripts/backends.sh stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

healthy() { python3 -c 'import sys, urllib.request; urllib.request.urlopen(sys.argv[1], timeout=2)' "$1" >/dev/null 2>&1; }

SWIPELEGION_SERVER_KEY="$(head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n')"
export SWIPELEGION_SERVER_KEY
# All the clients share 127.0.0.1, and each writes as fast as it can so that kills land
# mid-request: the limits would only slow the burst down.
cat >"$work/settings.json" <<'EOF'
{"limits": {"addressPerSecond": 1000000, "addressBurst": 1000000, "signInsPerMinute": 1000000,
            "playerWritesPerSecond": 1000000, "playerWritesBurst": 1000000}}
EOF

port=0
# start_server STORE [REDIS]: the first start takes an ephemeral port, restarts reuse it.
start_server() {
  local args=(serve --listen 127.0.0.1 --port "$port" --port-file "$work/port" --data "$work/data" --store "$1"
              --settings "$work/settings.json")
  [ -n "${2:-}" ] && args+=(--redis "$2")
  rm -f "$work/port"
  "$server" "${args[@]}" >>"$work/server.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 1 300); do
    if [ -s "$work/port" ]; then
      port="$(cat "$work/port")"
      if healthy "http://127.0.0.1:$port/healthz"; then return; fi
    fi
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  tail -n 20 "$work/server.log" >&2
  echo "server-faults.sh: the server did not come up" >&2
  exit 1
}

kill_server() {
  kill -KILL "$server_pid"
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}

# run_mode NAME STORE REDIS DBCMD ORDER FAULTS...: the burst, the faults in turn, the checks.
run_mode() {
  local name="$1" store="$2" redis="$3" dbcmd="$4" order="$5"; shift 5
  : >"$work/$name.journal"
  start_server "$store" "$redis"
  # The burst outlasts the faults; a write may wait up to a minute for the server to come back.
  python3 bench/server/slclient.py burst --url "http://127.0.0.1:$port" --players "$players" \
    --seconds "$seconds" --grace 60 --journal "$work/$name.journal" --tokens-out "$work/$name.tokens" &
  client_pid=$!
  # Fault k comes at k / (faults + 1) of the burst, however long the restarts before it took.
  local began k=0
  began="$(date +%s.%N)"
  for fault in "$@"; do
    k=$((k + 1))
    sleep "$(awk -v b="$began" -v now="$(date +%s.%N)" -v s="$seconds" -v k="$k" -v n="$#" \
      'BEGIN { t = b + s * k / (n + 1) - now; printf "%.2f", (t > 0 ? t : 0) }')"
    local acked
    acked="$(wc -l <"$work/$name.journal")"
    case "$fault" in
      kill)
        kill_server
        echo "server-faults: $name: SIGKILL with $acked writes acknowledged"
        sleep 0.5
        start_server "$store" "$redis"
        ;;
      postgres|redis)
        echo "server-faults: $name: restarting $fault with $acked writes acknowledged"
        bash scripts/backends.sh "restart-$fault" >/dev/null
        ;;
    esac
  done
  wait "$client_pid"
  client_pid=""
  python3 bench/server/slclient.py check-writes --journal "$work/$name.journal" --db-cmd "$dbcmd"
  python3 bench/server/slclient.py check-ranks --url "http://127.0.0.1:$port" --tokens "$work/$name.tokens" \
    --db-cmd "$dbcmd" --order "$order" --sample 0
  # The operator's report reads back every stored event.
  local events report_args=(report --store "$store")
  [ -n "$redis" ] && report_args+=(--redis "$redis")
  events="$(awk '$1 == "events" { n += $4 } END { print n + 0 }' "$work/$name.journal")"
  "$server" "${report_args[@]}" >"$work/$name.report"
  grep -q "events read: $events\$" "$work/$name.report" ||
    { sed -n 2p "$work/$name.report" >&2; echo "server-faults.sh: the report did not read the $events events" >&2; exit 1; }
  if [ -n "$redis" ]; then
    echo "server-faults: $name: $(grep -c 'store unavailable' "$work/server.log" || true) requests answered 503" \
      "while a backend was away"
  fi
  echo "server-faults: $name: passed"
  kill -TERM "$server_pid"
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}

for mode in "${modes[@]}"; do
  faults=()
  for _ in $(seq 1 "$kills"); do faults+=(kill); done
  case "$mode" in
    sqlite)
      run_mode sqlite "sqlite:$work/data/server.db" "" "sqlite:$work/data/server.db" seq "${faults[@]}"
      ;;
    pg)
      bash scripts/backends.sh start >"$work/backends.env"
      eval "$(grep '^export' "$work/backends.env")"
      backends_up=1
      # Kills of the server, then PostgreSQL and Redis restarted under the same load.
      run_mode pg "$SWIPELEGION_TEST_STORE" "$SWIPELEGION_TEST_REDIS" "psql $SWIPELEGION_TEST_STORE -At -F | -q" tie \
        "${faults[@]:0:2}" postgres redis "${faults[@]:2}"
      bash scripts/backends.sh stop >/dev/null
      backends_up=0
      ;;
  esac
done
