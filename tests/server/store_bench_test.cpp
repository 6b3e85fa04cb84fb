// Figures for the SQLite store, not checks: disabled by default, run with
//   swipelegion_server_tests --gtest_also_run_disabled_tests --gtest_filter='StoreBench*'
// SWIPELEGION_BENCH_PLAYERS sets the seeded player count (default 1,000,000).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "server/store/SqliteStore.h"
#include "tests/server/StoreFixture.h"

namespace sls::test {
namespace {

using Clock = std::chrono::steady_clock;

// Going through a double keeps the fraction of a millisecond; a cast to whole milliseconds would
// turn fast calls into 0.
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Spread {
  double p50, p99, max;
};

// Takes the samples by value, so the sort leaves the caller's order alone. The element at floor(q
// * n) is the quantile, capped at the last one: 200 samples give v[100] for p50 and v[198] for
// p99. The list must not be empty, since size() - 1 would wrap and back() would have nothing to
// return.
Spread SpreadOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<size_t>(q * v.size()))]; };
  return {at(0.5), at(0.99), v.back()};
}

int64_t BenchPlayers() {
  const char* env = std::getenv("SWIPELEGION_BENCH_PLAYERS");
  // atoll reads text that is not a number as 0, while the callers need at least 1: pick(1,
  // players) requires its lower bound not to exceed the upper.
  return env ? std::atoll(env) : 1'000'000;
}

TEST(StoreBench, DISABLED_LeaderboardWithManyPlayers) {
  ScratchDir dir;
  std::string error;
  auto store = SqliteStore::Open(dir.file("bench.db"), error);
  ASSERT_TRUE(store) << error;
  const int64_t players = BenchPlayers();
  auto t0 = Clock::now();
  // Seeding is timed and printed on its own, so its cost stays out of the page figures below.
  StoreStatus st = SeedPlayers(*store, players, 100'000, 7, 1'767'225'600'000);
  ASSERT_TRUE(st.ok()) << st.message;
  std::printf("seeded %lld players in %.0f ms\n", static_cast<long long>(players), Ms(Clock::now() - t0));

  std::mt19937_64 rng(11);
  std::uniform_int_distribution<int64_t> pick(1, players);
  for (int threads : {1, 4}) {
    std::vector<std::vector<double>> times(threads);
    std::vector<std::thread> pool;
    auto wall = Clock::now();
    for (int t = 0; t < threads; ++t) {
      // The seed is drawn in the init capture, on the main thread, so rng itself is never shared.
      // t is copied because the loop variable moves on, and each thread appends to its own
      // times[t], which needs no lock.
      pool.emplace_back([&, t, seed = rng()] {
        std::mt19937_64 local(seed);
        // Both rounds make 2000 calls in all: one thread makes 2000, four make 500 each.
        for (int i = 0; i < 2000 / threads; ++i) {
          LeaderboardPage page;
          auto start = Clock::now();
          StoreStatus s = store->Leaderboard(pick(local), 10, 2, page);
          times[t].push_back(Ms(Clock::now() - start));
          if (!s.ok()) std::printf("error: %s\n", s.message.c_str());
        }
      });
    }
    for (auto& th : pool) th.join();
    // Runs from before the first thread starts until the last has joined, so the rate below is for
    // all threads together: 2000 pages in 500 ms prints 4000 pages/s.
    double wallMs = Ms(Clock::now() - wall);
    std::vector<double> all;
    for (auto& v : times) all.insert(all.end(), v.begin(), v.end());
    Spread s = SpreadOf(all);
    std::printf("Leaderboard(top 10, around 2), random players, %d thread(s): p50 %.2f ms, p99 %.2f ms, max %.2f ms, "
                "%.0f pages/s\n",
                threads, s.p50, s.p99, s.max, all.size() / wallMs * 1000);
  }
  // The last-ranked player counts every row ahead of it: the worst case.
  LeaderboardPage top;
  ASSERT_TRUE(store->Leaderboard(1, 0, 0, top).ok());
  std::vector<double> worst;
  int64_t lastPlayer = 0;
  {
    LeaderboardPage page;
    // Looks through at most the first 2000 ids for a player in the last hundredth, which for
    // 1,000,000 players means a rank above 990,000. If none turns up, lastPlayer stays 0 and the
    // worst-case figures are left out.
    for (int64_t id = 1; id <= std::min<int64_t>(players, 2000); ++id) {
      ASSERT_TRUE(store->Leaderboard(id, 0, 0, page).ok());
      if (page.me && page.me->rank > players * 99 / 100) {
        lastPlayer = id;
        break;
      }
    }
  }
  if (lastPlayer) {
    for (int i = 0; i < 200; ++i) {
      LeaderboardPage page;
      auto start = Clock::now();
      ASSERT_TRUE(store->Leaderboard(lastPlayer, 10, 2, page).ok());
      worst.push_back(Ms(Clock::now() - start));
    }
    Spread s = SpreadOf(worst);
    std::printf("Leaderboard for a player in the last 1%%: p50 %.2f ms, p99 %.2f ms\n", s.p50, s.p99);
  }
}

// Every player on the same total: the place inside a tie is counted row by row.
TEST(StoreBench, DISABLED_LeaderboardWithOneBigTie) {
  ScratchDir dir;
  std::string error;
  auto store = SqliteStore::Open(dir.file("bench.db"), error);
  ASSERT_TRUE(store) << error;
  const int64_t players = BenchPlayers();
  ASSERT_TRUE(SeedPlayers(*store, players, 0, 7, 0).ok());
  // The front, middle and end of the tie, to show how the cost grows with the place inside it.
  for (int64_t id : {int64_t{1}, players / 2, players}) {
    std::vector<double> times;
    for (int i = 0; i < 50; ++i) {
      LeaderboardPage page;
      auto start = Clock::now();
      ASSERT_TRUE(store->Leaderboard(id, 10, 2, page).ok());
      times.push_back(Ms(Clock::now() - start));
      // With all totals equal, this holds only if the seeded ids run from 1 to players in the
      // order the tie is ranked.
      ASSERT_EQ(page.me->rank, id);
    }
    Spread s = SpreadOf(times);
    std::printf("one tie of %lld players, rank %lld: p50 %.2f ms, p99 %.2f ms\n", static_cast<long long>(players),
                static_cast<long long>(id), s.p50, s.p99);
  }
  // With 20 samples p99 falls on index 19, the last, so it is simply the slowest call; the 50
  // samples above behave the same way (index 49).
  std::vector<double> times;
  for (int i = 0; i < 20; ++i) {
    int64_t count = 0;
    auto start = Clock::now();
    ASSERT_TRUE(store->CountPlayers(count).ok());
    times.push_back(Ms(Clock::now() - start));
  }
  Spread s = SpreadOf(times);
  std::printf("CountPlayers: p50 %.2f ms, p99 %.2f ms\n", s.p50, s.p99);
}

TEST(StoreBench, DISABLED_SyncFullVersusNormal) {
  // Each setting gets a new directory, so both start from an empty database.
  for (bool full : {true, false}) {
    ScratchDir dir;
    std::string error;
    SqliteOptions options;
    options.fullSync = full;
    auto store = SqliteStore::Open(dir.file("bench.db"), error, options);
    ASSERT_TRUE(store) << error;
    PlayerRow row;
    ASSERT_TRUE(store->SignIn("bench-device", 0, row).ok());
    std::vector<double> times;
    auto wall = Clock::now();
    for (int i = 0; i < 2000; ++i) {
      std::vector<ReportOutcome> outcomes;
      auto start = Clock::now();
      // One thread waits for each call, so no two reports can share a commit. The key changes with
      // i because a repeated key would be answered as a duplicate instead of storing a score.
      ASSERT_TRUE(store->ReportScores(row.id, {{"bench-" + std::to_string(i), i, i, i}}, nullptr, outcomes).ok());
      times.push_back(Ms(Clock::now() - start));
    }
    double wallMs = Ms(Clock::now() - wall);
    Spread s = SpreadOf(times);
    std::printf("synchronous=%s: one report per commit: %.0f commits/s, p50 %.3f ms, p99 %.3f ms\n",
                full ? "FULL" : "NORMAL", times.size() / wallMs * 1000, s.p50, s.p99);
  }
}

// Concurrent writers, each report its own transaction (groups of one) against
// group commit.
TEST(StoreBench, DISABLED_ConcurrentWritersGroupCommit) {
  constexpr int kThreads = 16, kEach = 300;
  // Each of the 16 writers waits for its call to return before sending the next, so at most 16
  // reports are waiting at once, even with a limit of 64.
  for (int maxWrites : {1, 64}) {
    ScratchDir dir;
    std::string error;
    SqliteOptions options;
    options.groupMaxWrites = maxWrites;
    auto store = SqliteStore::Open(dir.file("bench.db"), error, options);
    ASSERT_TRUE(store) << error;
    std::vector<int64_t> players(kThreads);
    for (int t = 0; t < kThreads; ++t) {
      PlayerRow row;
      ASSERT_TRUE(store->SignIn("bench-device-" + std::to_string(t), 0, row).ok());
      players[t] = row.id;
    }
    // Taken after the sign-ins, so that the difference from the later counts covers the reports
    // alone: 4800 writes in 600 commits would print 8.0 reports per commit.
    SqliteStore::WriteCounts before = store->Counts();
    std::vector<std::vector<double>> times(kThreads);
    auto wall = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < kEach; ++i) {
          std::vector<ReportOutcome> outcomes;
          auto start = Clock::now();
          store->ReportScores(players[t], {{"bench-" + std::to_string(i), i, i, i}}, nullptr, outcomes);
          times[t].push_back(Ms(Clock::now() - start));
        }
      });
    }
    for (auto& th : threads) th.join();
    double wallMs = Ms(Clock::now() - wall);
    std::vector<double> all;
    for (const auto& v : times) all.insert(all.end(), v.begin(), v.end());
    SqliteStore::WriteCounts after = store->Counts();
    Spread s = SpreadOf(all);
    std::printf("%d writers, groups of up to %d: %.0f reports/s, %.1f reports per commit, p50 %.3f ms, p99 %.3f ms\n",
                kThreads, maxWrites, all.size() / wallMs * 1000,
                static_cast<double>(after.writes - before.writes) / static_cast<double>(after.commits - before.commits),
                s.p50, s.p99);
  }
}

}  // namespace
}  // namespace sls::test
