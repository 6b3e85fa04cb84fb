// Picks the backend a store URL names.
#include <string>

#include "server/store/PgStore.h"
#include "server/store/SqliteStore.h"
#include "server/store/Store.h"

namespace sls {

// Searching backwards from position 0 can match only at the very start, so each rfind is a prefix
// test. The rest of a sqlite URL is the path: "sqlite:a.db" opens "a.db".
std::unique_ptr<Store> OpenStore(const std::string& url, const std::string& redisUrl, std::string& error) {
  const std::string sqlite = "sqlite:";
  if (url.rfind(sqlite, 0) == 0) return SqliteStore::Open(url.substr(sqlite.size()), error);
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
    return OpenPgRedisStore(url, redisUrl, error);
  }
  error = "unknown store URL (use sqlite:PATH or postgresql://...)";
  return nullptr;
}

}  // namespace sls
