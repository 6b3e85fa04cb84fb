#!/usr/bin/env bash
# Starts and stops a throwaway PostgreSQL 15 and Redis on loopback for the
# server's tests and benchmarks, from Debian's packages. Both refuse or should
# not run as root: as root they run as Debian's `postgres` and `redis` users.
#
#   scripts/backends.sh start      start both (a no-op for one already running), print the URLs
#   scripts/backends.sh env        print the URLs as shell exports (eval "$(scripts/backends.sh env)")
#   scripts/backends.sh stop       stop both and remove their data
#   scripts/backends.sh restart-postgres | restart-redis   restart one, keeping its data
#
# SWIPELEGION_BACKENDS_DIR (default /tmp/swipelegion-backends), SWIPELEGION_PG_PORT (18350),
# SWIPELEGION_REDIS_PORT (18360). The database trusts loopback connections: it
# holds test data only and listens nowhere else.
set -euo pipefail

dir="${SWIPELEGION_BACKENDS_DIR:-/tmp/swipelegion-backends}"
pg_port="${SWIPELEGION_PG_PORT:-18350}"
redis_port="${SWIPELEGION_REDIS_PORT:-18360}"
pg_bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
pg_data="$dir/postgres"
redis_dir="$dir/redis"
database=swipelegion

die() { echo "backends.sh: $*" >&2; exit 1; }

# Runs a command as the given user when we are root, else as ourselves.
as_user() {
  local user="$1"; shift
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u "$user" -- "$@"
  else
    "$@"
  fi
}

owner_of() {  # postgres|redis -> the user that runs it
  if [ "$(id -u)" -eq 0 ]; then echo "$1"; else id -un; fi
}

pg_running() { [ -f "$pg_data/postmaster.pid" ] && as_user postgres "$pg_bin/pg_ctl" -D "$pg_data" status >/dev/null 2>&1; }
redis_pid() { [ -f "$redis_dir/redis.pid" ] && cat "$redis_dir/redis.pid" 2>/dev/null || true; }
redis_running() {
  local pid; pid="$(redis_pid)"
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && redis-cli -h 127.0.0.1 -p "$redis_port" ping >/dev/null 2>&1
}

print_env() {
  echo "export SWIPELEGION_TEST_STORE=postgresql://$(owner_of postgres)@127.0.0.1:$pg_port/$database"
  echo "export SWIPELEGION_TEST_REDIS=redis://127.0.0.1:$redis_port/0"
}

start_postgres() {
  [ -n "$pg_bin" ] || die "PostgreSQL is not installed (apt-get install postgresql)"
  if pg_running; then return; fi
  if [ ! -f "$pg_data/PG_VERSION" ]; then
    rm -rf "$pg_data"
    mkdir -p "$pg_data"
    chown "$(owner_of postgres)" "$pg_data"
    chmod 700 "$pg_data"
    as_user postgres "$pg_bin/initdb" -D "$pg_data" -U "$(owner_of postgres)" --auth=trust \
      --encoding=UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; die "initdb failed"; }
    cat >>"$pg_data/postgresql.conf" <<EOF
listen_addresses = '127.0.0.1'
port = $pg_port
unix_socket_directories = '$pg_data'
max_connections = 200
shared_buffers = 256MB
fsync = on
EOF
  fi
  as_user postgres "$pg_bin/pg_ctl" -D "$pg_data" -l "$pg_data/server.log" -w -t 60 start >/dev/null ||
    { tail -n 20 "$pg_data/server.log" >&2; die "PostgreSQL did not start"; }
  if ! as_user postgres "$pg_bin/psql" -h 127.0.0.1 -p "$pg_port" -U "$(owner_of postgres)" -d postgres -tAq \
      -c "SELECT 1 FROM pg_database WHERE datname = '$database'" | grep -q 1; then
    as_user postgres "$pg_bin/createdb" -h 127.0.0.1 -p "$pg_port" -U "$(owner_of postgres)" "$database"
  fi
}

stop_postgres() {
  [ -d "$pg_data" ] || return 0
  if pg_running; then
    as_user postgres "$pg_bin/pg_ctl" -D "$pg_data" -m fast -w -t 30 stop >/dev/null 2>&1 ||
      as_user postgres "$pg_bin/pg_ctl" -D "$pg_data" -m immediate -w -t 30 stop >/dev/null 2>&1 || true
  fi
  # Nothing may stay behind: a postmaster that ignored pg_ctl is killed by its pid.
  if [ -f "$pg_data/postmaster.pid" ]; then
    local pid; pid="$(head -n 1 "$pg_data/postmaster.pid")"
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid" 2>/dev/null || true; fi
  fi
}

start_redis() {
  command -v redis-server >/dev/null || die "Redis is not installed (apt-get install redis-server)"
  if redis_running; then return; fi
  mkdir -p "$redis_dir"
  chown "$(owner_of redis)" "$redis_dir"
  # A cache of ranks: nothing is saved, the server rebuilds it from PostgreSQL.
  as_user redis redis-server --bind 127.0.0.1 --port "$redis_port" --daemonize yes \
    --pidfile "$redis_dir/redis.pid" --logfile "$redis_dir/redis.log" --dir "$redis_dir" \
    --save "" --appendonly no --protected-mode yes
  for _ in $(seq 1 100); do
    redis_running && return
    sleep 0.1
  done
  tail -n 20 "$redis_dir/redis.log" >&2 || true
  die "Redis did not start"
}

stop_redis() {
  local pid; pid="$(redis_pid)"
  [ -n "$pid" ] || return 0
  redis-cli -h 127.0.0.1 -p "$redis_port" shutdown nosave >/dev/null 2>&1 || true
  for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid" 2>/dev/null || true; fi
  rm -f "$redis_dir/redis.pid"
}

case "${1:-}" in
  start)
    mkdir -p "$dir"
    chmod 755 "$dir"
    touch "$dir/.swipelegion-backends"
    start_postgres
    start_redis
    print_env
    ;;
  env)
    print_env
    ;;
  stop)
    stop_redis
    stop_postgres
    # Only a folder this script made is removed.
    if [ -f "$dir/.swipelegion-backends" ]; then rm -rf "$dir"; fi
    ;;
  restart-postgres)
    stop_postgres
    start_postgres
    ;;
  restart-redis)
    stop_redis
    start_redis
    ;;
  *)
    echo "usage: $0 start|env|stop|restart-postgres|restart-redis" >&2
    exit 2
    ;;
esac
