// Picks the backend a store URL names.
#include <string>

#include "server/store/SqliteStore.h"
#include "server/store/Store.h"

#if __has_include("server/store/PgStore.h")
#include "server/store/PgStore.h"
#define SWIPELEGION_HAVE_PG_STORE 1
#endif

namespace sls {

std::unique_ptr<Store> OpenStore(const std::string& url, const std::string& redisUrl, std::string& error) {
  const std::string sqlite = "sqlite:";
  if (url.rfind(sqlite, 0) == 0) return SqliteStore::Open(url.substr(sqlite.size()), error);
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
#ifdef SWIPELEGION_HAVE_PG_STORE
    return OpenPgRedisStore(url, redisUrl, error);
#else
    (void)redisUrl;
    error = "this server was built without the PostgreSQL store";
    return nullptr;
#endif
  }
  error = "unknown store URL (use sqlite:PATH or postgresql://...)";
  return nullptr;
}

}  // namespace sls
