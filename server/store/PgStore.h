// The store for several server instances: PostgreSQL keeps every row (the
// same tables as the SQLite store, plus the per-total reach counter the rank
// cache needs) and a Redis sorted set answers ranks (server/store/RedisRanks.h).
// PostgreSQL is the truth: when Redis is down, empty or being rebuilt, ranks
// come from PostgreSQL, exact and slower. When PostgreSQL cannot be reached a
// call fails with StoreError::Unavailable and the next call reconnects.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "server/store/Store.h"

namespace sls {

// Opens (and migrates) the database at `url` ("postgresql://..."), with the
// ranks in the Redis at `redisUrl` ("redis://HOST:PORT[/DB]").
std::unique_ptr<Store> OpenPgRedisStore(const std::string& url, const std::string& redisUrl, std::string& error);

// The newest schema version this server knows.
int PgLatestSchema();

// Empties every table and the rank cache, keeping the schema: each test case
// starts from nothing.
bool ResetPgRedisStore(const std::string& url, const std::string& redisUrl, std::string& error);

// Adds `count` players, each with one device ("seed-<id>") and a ranked best
// total from 0 to `maxTotal` (ties ordered by id), in a few set-based
// statements; marks the rank cache stale. For load tests and benchmarks.
bool SeedPgPlayers(const std::string& url, int64_t count, int64_t maxTotal, int64_t nowMs, std::string& error);

}  // namespace sls
