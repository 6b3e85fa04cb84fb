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

// Bulk load for benchmarks when `store` is a PostgreSQL store (false, nothing
// done, for any other): `count` new players without devices, best totals
// drawn evenly from 0..maxTotal by a hash of (id, seed), ranked as if they
// reached them before every real report. The rank cache is rebuilt after.
bool SeedPgPlayers(Store& store, int64_t count, int64_t maxTotal, uint64_t seed, int64_t nowMs, StoreStatus& status);

}  // namespace sls
