#!/usr/bin/env bash
# Load run of swipelegion-server on loopback (a benchmark, not part of CI):
# seeds LOAD_PLAYERS ranked players, signs in LOAD_DEVICES devices, then drives
# a mix of score reports and leaderboard reads with wrk for LOAD_SECONDS in each
# mode: SQLite on 4 cores; PostgreSQL + Redis with one server instance and with
# two (each on its own cores, wrk's threads dealt out over both). Anchors the
# figures with redis-benchmark ZADD / ZREVRANK on the same cores, checks every
# rank against a count in the database after each mode, and prints the table
# with the ratios. Bounded: every step has a timeout.
#
#   scripts/server-load.sh                      all three modes, 1,000,000 players
#   LOAD_MODES="sqlite" LOAD_PLAYERS=100000 scripts/server-load.sh
#
# Cores (taskset lists): LOAD_SERVER_CORES (0-3), LOAD_SERVER2_CORES (4-7),
# LOAD_BACKEND_CORES (8-11, PostgreSQL and Redis), LOAD_CLIENT_CORES (12-14, wrk
# and redis-benchmark). Ports LOAD_PORT_BASE (18400) + 0-19; PostgreSQL LOAD_PG_PORT
# (18450), Redis LOAD_REDIS_PORT (18460).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

build="${SWIPELEGION_BUILD:-build/release}"
server="$build/server/swipelegion-server"
seeder="$build/server/swipelegion-server-seed"
modes="${LOAD_MODES:-sqlite pg1 pg2}"
players="${LOAD_PLAYERS:-1000000}"
devices="${LOAD_DEVICES:-4000}"
seconds="${LOAD_SECONDS:-20}"
connections="${LOAD_CONNECTIONS:-64}"
write_share="${LOAD_WRITE_SHARE:-0.5}"
server_threads="${LOAD_SERVER_THREADS:-4}"
cores1="${LOAD_SERVER_CORES:-0-3}"
cores2="${LOAD_SERVER2_CORES:-4-7}"
backend_cores="${LOAD_BACKEND_CORES:-8-11}"
client_cores="${LOAD_CLIENT_CORES:-12-14}"
wrk_threads="${LOAD_WRK_THREADS:-2}"
port_base="${LOAD_PORT_BASE:-18400}"

for tool in wrk redis-benchmark taskset python3 psql; do
  command -v "$tool" >/dev/null || { echo "server-load.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
[ -x "$server" ] && [ -x "$seeder" ] ||
  { echo "server-load.sh: build first: cmake --build $build --target swipelegion-server swipelegion-server-seed" >&2; exit 1; }

work="$(mktemp -d /tmp/swipelegion-load.XXXXXX)"
chmod 755 "$work"  # PostgreSQL and Redis run as their own users below it
export SWIPELEGION_BACKENDS_DIR="$work/backends" SWIPELEGION_PG_PORT="${LOAD_PG_PORT:-18450}" SWIPELEGION_REDIS_PORT="${LOAD_REDIS_PORT:-18460}"
server_pids=()
backends_up=0
stop_servers() {
  for pid in "${server_pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
    timeout 20 tail --pid="$pid" -f /dev/null 2>/dev/null || kill -KILL "$pid" 2>/dev/null || true
  done
  server_pids=()
}
cleanup() {
  stop_servers
  [ "$backends_up" = 1 ] && bash scripts/backends.sh stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

healthy() { python3 -c 'import sys, urllib.request; urllib.request.urlopen(sys.argv[1], timeout=2)' "$1" >/dev/null 2>&1; }

# A key for this run only: tokens die with it.
SWIPELEGION_SERVER_KEY="$(head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n')"
export SWIPELEGION_SERVER_KEY
# Every request comes from 127.0.0.1: the per-address limits would measure themselves.
cat >"$work/settings.json" <<'EOF'
{"limits": {"addressPerSecond": 1000000, "addressBurst": 1000000, "signInsPerMinute": 1000000}}
EOF

# start_server N CORES STORE [REDIS]: starts instance N, waits for its port, sets $url.
start_server() {
  local n="$1" cores="$2" store="$3" redis="${4:-}"
  local port=$((port_base + n)) args=()
  [ -n "$redis" ] && args+=(--redis "$redis")
  taskset -c "$cores" "$server" serve --listen 127.0.0.1 --port "$port" --data "$work/data" --store "$store" \
    "${args[@]}" --settings "$work/settings.json" --threads "$server_threads" >"$work/server$n.log" 2>&1 &
  server_pids+=($!)
  for _ in $(seq 1 300); do
    if healthy "http://127.0.0.1:$port/healthz"; then url="http://127.0.0.1:$port"; return; fi
    sleep 0.1
  done
  tail -n 20 "$work/server$n.log" >&2
  echo "server-load.sh: instance $n did not answer /healthz" >&2
  exit 1
}

# drive NAME TARGETS...: wrk on the client cores; its JSON line goes to $work/NAME.json.
drive() {
  local name="$1"; shift
  local targets="" first="$1"
  for t in "$@"; do targets+="${targets:+,}${t#http://}"; done
  python3 bench/server/slclient.py tokens --url "$first" --devices "$devices" --out "$work/$name.tokens"
  # A short warm-up with its own players fills caches and connection pools.
  SL_THREADS="$wrk_threads" SL_TARGETS="$targets" timeout 30 taskset -c "$client_cores" \
    wrk -t"$wrk_threads" -c"$connections" -d3s -s bench/server/load.lua "$first" -- "$work/$name.tokens" 0 >/dev/null
  if [ "$name" != sqlite ]; then
    # Until the rank cache is rebuilt from PostgreSQL, ranks come from PostgreSQL: wait for it.
    local waited=0
    until [ "$(redis-cli -p "$SWIPELEGION_REDIS_PORT" exists swipelegion:ranks:complete)" = 1 ]; do
      [ "$waited" -lt 1200 ] || { echo "server-load.sh: the rank cache was not rebuilt in 120 s" >&2; exit 1; }
      sleep 0.1
      waited=$((waited + 1))
    done
    echo "server-load: $name: rank cache complete $((waited / 10)).$((waited % 10)) s after the warm-up"
  fi
  SL_THREADS="$wrk_threads" SL_TARGETS="$targets" timeout $((seconds + 30)) taskset -c "$client_cores" \
    wrk -t"$wrk_threads" -c"$connections" -d"${seconds}s" --timeout 5s -s bench/server/load.lua "$first" \
    -- "$work/$name.tokens" "$write_share" | tee "$work/$name.out"
  grep '^{' "$work/$name.out" | tail -n 1 >"$work/$name.json"
  # Leaderboard reads alone: the round trip beside Redis's own ZREVRANK.
  SL_THREADS="$wrk_threads" SL_TARGETS="$targets" timeout $((seconds + 30)) taskset -c "$client_cores" \
    wrk -t"$wrk_threads" -c"$connections" -d"$(( (seconds + 1) / 2 ))s" --timeout 5s -s bench/server/load.lua \
    "$first" -- "$work/$name.tokens" 0 | grep '^{' | tail -n 1 >"$work/$name-reads.json"
}

check_ranks() {  # NAME URL DBCMD ORDER
  timeout 300 python3 bench/server/slclient.py check-ranks --url "$2" --tokens "$work/$1.tokens" --db-cmd "$3" \
    --order "$4" --sample 1000 | tee -a "$work/ranks.txt"
}

redis_anchor() {  # redis-benchmark on the client cores against the backend Redis, 1M members like the board
  local port="$SWIPELEGION_REDIS_PORT" common=(-h 127.0.0.1 -p "$SWIPELEGION_REDIS_PORT" -c "$connections" --csv)
  timeout 120 taskset -c "$client_cores" redis-benchmark "${common[@]}" -n 1000000 -r 1000000 \
    zadd swipelegion:anchor __rand_int__ m:__rand_int__ | tail -n 1 >"$work/zadd.csv"
  timeout 120 taskset -c "$client_cores" redis-benchmark "${common[@]}" -n 300000 -r 1000000 \
    zrevrank swipelegion:anchor m:__rand_int__ | tail -n 1 >"$work/zrevrank.csv"
  redis-cli -p "$port" del swipelegion:anchor >/dev/null
}

echo "server-load: $players players, $devices devices per mode, $connections connections, ${seconds}s per mode," \
  "write share $write_share; server cores $cores1 / $cores2, backends $backend_cores, clients $client_cores"
echo "server-load: load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"

for mode in $modes; do
  case "$mode" in
    sqlite)
      store="sqlite:$work/data/server.db"
      timeout 600 "$seeder" --store "$store" --players "$players"
      start_server 0 "$cores1" "$store"
      drive sqlite "$url"
      check_ranks sqlite "$url" "sqlite:$work/data/server.db" seq
      stop_servers
      ;;
    pg1|pg2)
      if [ "$backends_up" = 0 ]; then
        bash scripts/backends.sh start >"$work/backends.env"
      eval "$(grep '^export' "$work/backends.env")"
        backends_up=1
        pg_url="$SWIPELEGION_TEST_STORE" redis_url="$SWIPELEGION_TEST_REDIS"
        # New PostgreSQL backends inherit the postmaster's cores.
        for pid in $(head -n 1 "$SWIPELEGION_BACKENDS_DIR/postgres/postmaster.pid") \
                   $(cat "$SWIPELEGION_BACKENDS_DIR/redis/redis.pid"); do
          taskset -a -p -c "$backend_cores" "$pid" >/dev/null 2>&1 || true
        done
        timeout 1800 "$seeder" --store "$pg_url" --redis "$redis_url" --players "$players"
        redis_anchor
      fi
      start_server 1 "$cores1" "$pg_url" "$redis_url"
      targets=("$url")
      if [ "$mode" = pg2 ]; then
        start_server 2 "$cores2" "$pg_url" "$redis_url"
        targets+=("$url")
      fi
      drive "$mode" "${targets[@]}"
      check_ranks "$mode" "${targets[0]}" "psql $pg_url -At -F | -q" tie
      stop_servers
      ;;
    *) echo "server-load.sh: unknown mode $mode" >&2; exit 2 ;;
  esac
done

python3 - "$work" $modes <<'EOF'
import csv, json, os, sys
work, modes = sys.argv[1], sys.argv[2:]
def anchor(name):
    path = os.path.join(work, name + ".csv")
    if not os.path.exists(path): return None
    row = next(csv.reader(open(path)))
    return {"rps": float(row[1]), "p50_ms": float(row[4]), "p99_ms": float(row[6])}
zadd, zrevrank = anchor("zadd"), anchor("zrevrank")
labels = {"sqlite": "SQLite, 1 instance", "pg1": "PostgreSQL+Redis, 1 instance", "pg2": "PostgreSQL+Redis, 2 instances"}
res = {m: json.load(open(os.path.join(work, m + ".json"))) for m in modes}
reads = {m: json.load(open(os.path.join(work, m + "-reads.json"))) for m in modes}
print("\nmode                                  req/s    p50 ms   p99 ms  non-2xx  errors  p99 / ZREVRANK p99")
def row(label, r):
    errors = r["connect_errors"] + r["read_errors"] + r["write_errors"] + r["timeouts"]
    ratio = f"{r['p99_ms'] / zrevrank['p99_ms']:.1f}x" if zrevrank else "-"
    print(f"{label:<36} {r['rps']:>7.0f} {r['p50_ms']:>9.2f} {r['p99_ms']:>8.2f} {r['non2xx']:>8} {errors:>7}  {ratio}")
for m in modes:
    row(labels[m] + ", mix", res[m])
    row(labels[m] + ", reads", reads[m])
for name, a in (("ZADD", zadd), ("ZREVRANK", zrevrank)):
    if a: print(f"redis-benchmark {name:<20} {a['rps']:>7.0f} {a['p50_ms']:>9.3f} {a['p99_ms']:>8.3f}")
if "pg1" in res and "pg2" in res:
    print(f"two instances / one: {res['pg2']['rps'] / res['pg1']['rps']:.2f}x throughput (mix), "
          f"{reads['pg2']['rps'] / reads['pg1']['rps']:.2f}x (reads)")
if "sqlite" in res and "pg1" in res:
    print(f"PostgreSQL+Redis (1) / SQLite: {res['pg1']['rps'] / res['sqlite']['rps']:.2f}x throughput")
EOF
cat "$work/ranks.txt" | grep -c "every rank exact" | xargs -I{} echo "ranks exact in {} of $(echo $modes | wc -w) modes"
