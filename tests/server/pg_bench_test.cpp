// Figures for the PostgreSQL + Redis store, not checks: disabled by default.
//   eval "$(scripts/backends.sh start)"
//   swipelegion_server_tests --gtest_also_run_disabled_tests --gtest_filter='PgBench*'
// SWIPELEGION_BENCH_PLAYERS sets the seeded player count (default 1,000,000).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "server/store/PgStore.h"

namespace sls {
namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

void Report(const char* what, int threads, std::vector<std::vector<double>>& times, Clock::duration wall) {
  std::vector<double> all;
  for (auto& t : times) all.insert(all.end(), t.begin(), t.end());
  std::sort(all.begin(), all.end());
  auto at = [&](double q) { return all[std::min(all.size() - 1, static_cast<size_t>(q * all.size()))]; };
  std::printf("%-28s %d threads: %6zu calls, %8.0f/s, p50 %.3f ms, p99 %.3f ms, max %.3f ms\n", what, threads,
              all.size(), all.size() / (Ms(wall) / 1000), at(0.5), at(0.99), all.back());
}

// Runs `call(rng)` `count` times over `threads` threads and prints the spread.
template <typename Fn>
void Measure(const char* what, int threads, int count, Fn&& call) {
  std::vector<std::vector<double>> times(threads);
  std::vector<std::thread> pool;
  auto wall = Clock::now();
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      std::mt19937_64 rng(1000 + t);
      for (int i = 0; i < count / threads; ++i) {
        auto start = Clock::now();
        call(rng, t, i);
        times[t].push_back(Ms(Clock::now() - start));
      }
    });
  }
  for (auto& th : pool) th.join();
  Report(what, threads, times, Clock::now() - wall);
}

TEST(PgBench, DISABLED_LeaderboardWithManyPlayers) {
  const std::string url = Env("SWIPELEGION_TEST_STORE"), redis = Env("SWIPELEGION_TEST_REDIS");
  if (url.rfind("postgresql://", 0) != 0) GTEST_SKIP() << "needs SWIPELEGION_TEST_STORE=postgresql://...";
  std::string error;
  ASSERT_TRUE(OpenPgRedisStore(url, redis, error)) << error;
  ASSERT_TRUE(ResetPgRedisStore(url, redis, error)) << error;
  auto store = OpenPgRedisStore(url, redis, error);
  ASSERT_TRUE(store) << error;
  const int64_t players = Env("SWIPELEGION_BENCH_PLAYERS").empty() ? 1'000'000 : std::atoll(Env("SWIPELEGION_BENCH_PLAYERS").c_str());
  auto t0 = Clock::now();
  StoreStatus st;
  ASSERT_TRUE(SeedPgPlayers(*store, players, 100'000, 7, 1'767'225'600'000, st));
  ASSERT_TRUE(st.ok()) << st.message;
  std::printf("seeded %lld players in %.0f ms\n", static_cast<long long>(players), Ms(Clock::now() - t0));

  // Wait for the rank cache: a page read from it names the rank of the last seeded player.
  t0 = Clock::now();
  store.reset();
  store = OpenPgRedisStore(url, redis, error);  // waits for nothing; its check starts a rebuild if needed
  ASSERT_TRUE(store);
  for (int i = 0; i < 1200; ++i) {
    // Through PostgreSQL the read is slow; through the cache fast: wait until fast.
    LeaderboardPage page;
    auto s = Clock::now();
    ASSERT_TRUE(store->Leaderboard(players, 10, 2, page).ok());
    if (Ms(Clock::now() - s) < 2 && page.players == players) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::printf("rank cache ready %.0f ms after opening\n", Ms(Clock::now() - t0));

  std::uniform_int_distribution<int64_t> pick(1, players);
  for (int threads : {1, 4}) {
    Measure("Leaderboard (Redis)", threads, 20000, [&](std::mt19937_64& rng, int, int) {
      LeaderboardPage page;
      EXPECT_TRUE(store->Leaderboard(pick(rng), 10, 2, page).ok());
    });
  }
  // The same reads from PostgreSQL alone (Redis out of reach).
  auto pgOnly = OpenPgRedisStore(url, "redis://127.0.0.1:1/0", error);
  ASSERT_TRUE(pgOnly) << error;
  for (int threads : {1, 4}) {
    Measure("Leaderboard (PostgreSQL)", threads, 400, [&](std::mt19937_64& rng, int, int) {
      LeaderboardPage page;
      EXPECT_TRUE(pgOnly->Leaderboard(pick(rng), 10, 2, page).ok());
    });
  }
  for (int threads : {1, 4}) {
    Measure("ReportScores (one report)", threads, 4000, [&](std::mt19937_64& rng, int t, int i) {
      std::vector<ReportOutcome> out;
      ScoreReport r{"bench-" + std::to_string(threads) + "-" + std::to_string(t) + "-" + std::to_string(i),
                    static_cast<int64_t>(rng() % 200'000), 0, 0};
      EXPECT_TRUE(store->ReportScores(pick(rng), {r}, nullptr, out).ok());
    });
  }
}

}  // namespace
}  // namespace sls
