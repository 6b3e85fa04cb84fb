// The store for several server instances: PostgreSQL keeps every row (the
// same tables as the SQLite store, plus the per-total reach counter the rank
// cache needs) and a Redis sorted set answers ranks (server/store/RedisRanks.h).
// PostgreSQL is the truth: when Redis is down, empty or being rebuilt, ranks
// come from PostgreSQL, exact and slower. When PostgreSQL cannot be reached a
// call fails with StoreError::Unavailable and the next call reconnects.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "server/store/Store.h"

namespace sls {

// How this server repairs ranks whose cache write was never made (a server
// killed between a score's COMMIT and its rank write): every `repairEveryMs`
// (0: never, other servers do it) and once at start, the ranks noted more
// than `repairAfterMs` ago are read again from PostgreSQL.
struct PgStoreOptions {
  int repairEveryMs = 1000;
  int repairAfterMs = 5000;
  // Fault points for tests: runs just before a new best is committed, and
  // skips the rank write after the commit (as a server killed there would).
  std::function<void()> beforeCommit;
  bool skipRankWrite = false;
};

// Opens (and migrates) the database at `url` ("postgresql://..."), with the
// ranks in the Redis at `redisUrl` ("redis://HOST:PORT[/DB]").
std::unique_ptr<Store> OpenPgRedisStore(const std::string& url, const std::string& redisUrl, std::string& error,
                                        const PgStoreOptions& options = {});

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
