// swipelegion-server-seed: fills a store with ranked players for the load run.
//
//   swipelegion-server-seed --store URL [--redis URL] [--players N] [--max-total M]
//
// The players get best totals drawn evenly from 0..M and no devices, so
// nobody can sign in as them; they only make the leaderboard deep.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/store/SqliteStore.h"
#include "server/store/Store.h"

int main(int argc, char** argv) {
  std::string store, redis;
  long long players = 1000000, maxTotal = 20000;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const char* value = argv[i + 1];
    if (flag == "--store") {
      store = value;
    } else if (flag == "--redis") {
      redis = value;
    } else if (flag == "--players") {
      players = std::atoll(value);
    } else if (flag == "--max-total") {
      maxTotal = std::atoll(value);
    } else {
      std::fprintf(stderr, "swipelegion-server-seed: unknown option %s\n", flag.c_str());
      return 2;
    }
  }
  if (store.empty() || players <= 0 || maxTotal < 0) {
    std::fprintf(stderr, "usage: swipelegion-server-seed --store URL [--redis URL] [--players N] [--max-total M]\n");
    return 2;
  }
  std::string error;
  auto opened = sls::OpenStore(store, redis, error);
  if (!opened) {
    std::fprintf(stderr, "swipelegion-server-seed: %s\n", error.c_str());
    return 1;
  }
  const auto started = std::chrono::steady_clock::now();
  const int64_t now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // The fast paths of SQLite and PostgreSQL (whose rank cache is rebuilt after).
  const sls::StoreStatus status = sls::SeedPlayers(*opened, players, maxTotal, 1, now);
  if (!status.ok()) {
    std::fprintf(stderr, "swipelegion-server-seed: %s\n", status.message.c_str());
    return 1;
  }
  int64_t count = 0;
  opened->CountPlayers(count);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("seeded %lld players in %.1f s (%lld in the store)\n", players, seconds, static_cast<long long>(count));
  return 0;
}
