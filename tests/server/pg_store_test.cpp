// The PostgreSQL + Redis store beyond the shared store contract: ranks from
// the Redis cache and from PostgreSQL agree, the cache is rebuilt when Redis
// loses it, several servers share one database, and lost connections come
// back. Runs when SWIPELEGION_TEST_STORE names a postgresql:// database and
// SWIPELEGION_TEST_REDIS a Redis (scripts/backends.sh starts both).
#include <gtest/gtest.h>
#include <hiredis/hiredis.h>
#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <csignal>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <thread>

#include "server/store/PgStore.h"
#include "server/store/RedisRanks.h"
#include "tests/server/StoreFixture.h"

namespace sls {
namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// One statement on a connection of its own, for setting up and checking.
std::vector<std::vector<std::string>> Sql(const std::string& sql) {
  PGconn* pg = PQconnectdb(Env("SWIPELEGION_TEST_STORE").c_str());
  std::vector<std::vector<std::string>> rows;
  PGresult* r = PQexec(pg, sql.c_str());
  EXPECT_TRUE(PQresultStatus(r) == PGRES_TUPLES_OK || PQresultStatus(r) == PGRES_COMMAND_OK)
      << sql << ": " << PQerrorMessage(pg);
  for (int i = 0; i < PQntuples(r); ++i) {
    rows.emplace_back();
    for (int j = 0; j < PQnfields(r); ++j) rows.back().push_back(PQgetvalue(r, i, j));
  }
  PQclear(r);
  PQfinish(pg);
  return rows;
}

int64_t SqlInt(const std::string& sql) {
  auto rows = Sql(sql);
  return rows.empty() ? -1 : std::atoll(rows[0][0].c_str());
}

// One Redis command, returned as text ("" for nil, the number for integers).
std::string Redis(const std::vector<std::string>& args) {
  std::string url = Env("SWIPELEGION_TEST_REDIS");  // redis://127.0.0.1:PORT/0
  std::string hostPort = url.substr(8, url.find('/', 8) - 8);
  std::string host = hostPort.substr(0, hostPort.find(':'));
  int port = std::atoi(hostPort.substr(hostPort.find(':') + 1).c_str());
  redisContext* c = redisConnect(host.c_str(), port);
  std::vector<const char*> argv;
  std::vector<size_t> lens;
  for (const auto& a : args) {
    argv.push_back(a.c_str());
    lens.push_back(a.size());
  }
  auto* r = static_cast<redisReply*>(redisCommandArgv(c, static_cast<int>(args.size()), argv.data(), lens.data()));
  std::string out;
  if (r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS || r->type == REDIS_REPLY_ERROR)) {
    out.assign(r->str, r->len);
  } else if (r && r->type == REDIS_REPLY_INTEGER) {
    out = std::to_string(r->integer);
  }
  if (r) freeReplyObject(r);
  redisFree(c);
  return out;
}

bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 600; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The shared store tests on PostgreSQL + Redis: each starts from empty tables
// and an empty rank cache.
class PgTestBackend final : public test::TestBackend {
 public:
  PgTestBackend(std::string url, std::string redis) : url_(std::move(url)), redis_(std::move(redis)) {}
  std::string Url() const override { return url_; }
  std::string RedisUrl() const override { return redis_; }
  void Reset() override {
    std::string error;
    // Opening creates the schema the first time (or after a test dropped it).
    ASSERT_TRUE(OpenPgRedisStore(url_, redis_, error)) << error;
    ASSERT_TRUE(ResetPgRedisStore(url_, redis_, error)) << error;
  }
  bool ForceSchemaVersion(int version, std::string& error) override {
    PGconn* pg = PQconnectdb(url_.c_str());
    std::string v = std::to_string(version);
    const char* params[] = {v.c_str()};
    PGresult* r = PQexecParams(pg, "UPDATE schema_version SET version = $1::integer", 1, nullptr, params, nullptr,
                               nullptr, 0);
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok) error = PQerrorMessage(pg);
    PQclear(r);
    PQfinish(pg);
    return ok;
  }

 private:
  std::string url_, redis_;
};

[[maybe_unused]] const bool kRegistered = test::RegisterTestBackend(
    "postgresql://", [](const std::string& url, const std::string& redis) -> std::unique_ptr<test::TestBackend> {
      return std::make_unique<PgTestBackend>(url, redis);
    });

// Marked complete for the running Redis (not by an old snapshot's marker).
bool CacheComplete() {
  std::string info = Redis({"INFO", "server"});
  auto at = info.find("run_id:");
  if (at == std::string::npos) return false;
  at += 7;
  return Redis({"GET", "swipelegion:ranks:complete"}) == info.substr(at, info.find_first_of("\r\n", at) - at);
}

// Implausible when the total is over a million: enough to see both outcomes.
std::string Check(const LastReport*, const ScoreReport& r) { return r.total > 1000000 ? "too high" : ""; }

std::string Describe(const LeaderboardPage& p) {
  std::string s = "players " + std::to_string(p.players) + " top";
  for (const auto& r : p.top) s += " " + std::to_string(r.rank) + ":" + std::to_string(r.player) + "=" + std::to_string(r.total);
  s += " me " + (p.me ? std::to_string(p.me->rank) + ":" + std::to_string(p.me->player) + "=" + p.me->name : "-");
  s += " around";
  for (const auto& r : p.around) s += " " + std::to_string(r.rank) + ":" + std::to_string(r.player) + "=" + r.name;
  return s;
}

class PgStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    url_ = Env("SWIPELEGION_TEST_STORE");
    redis_ = Env("SWIPELEGION_TEST_REDIS");
    if (url_.rfind("postgresql://", 0) != 0 || redis_.empty()) {
      GTEST_SKIP() << "needs SWIPELEGION_TEST_STORE=postgresql://... and SWIPELEGION_TEST_REDIS (scripts/backends.sh)";
    }
    std::string error;
    // The schema must exist before it can be emptied.
    ASSERT_TRUE(OpenPgRedisStore(url_, redis_, error)) << error;
    ASSERT_TRUE(ResetPgRedisStore(url_, redis_, error)) << error;
    store_ = Open();
  }

  std::unique_ptr<Store> Open(const std::string& redis = "", const PgStoreOptions& options = {}) {
    std::string error;
    auto s = OpenPgRedisStore(url_, redis.empty() ? redis_ : redis, error, options);
    EXPECT_TRUE(s) << error;
    return s;
  }
  std::unique_ptr<Store> Open(const PgStoreOptions& options) { return Open("", options); }

  // A player's score in the rank cache, and the one PostgreSQL's row makes.
  static std::string CachedScore(int64_t player) { return Redis({"ZSCORE", "swipelegion:ranks", std::to_string(player)}); }
  static std::string ExactScore(int64_t player) {
    auto rows = Sql("SELECT best, tie FROM best_scores WHERE player = " + std::to_string(player));
    if (rows.empty()) return "";
    return std::to_string(RedisRanks::Score(std::atoll(rows[0][0].c_str()), std::atoll(rows[0][1].c_str())));
  }
  static std::string PendingCount() { return Redis({"ZCARD", "swipelegion:ranks:pending"}); }

  int64_t NewPlayer(Store& s, const std::string& device) {
    PlayerRow row;
    EXPECT_TRUE(s.SignIn(device, 1000, row).ok());
    return row.id;
  }

  ReportOutcome Report(Store& s, int64_t player, const std::string& key, int64_t total) {
    std::vector<ReportOutcome> out;
    StoreStatus st = s.ReportScores(player, {{key, total, 1000, 2000}}, Check, out);
    EXPECT_TRUE(st.ok()) << st.message;
    return out.empty() ? ReportOutcome{} : out[0];
  }

  LeaderboardPage Page(Store& s, int64_t player, int top = 10, int around = 2) {
    LeaderboardPage p;
    StoreStatus st = s.Leaderboard(player, top, around, p);
    EXPECT_TRUE(st.ok()) << st.message;
    return p;
  }

  std::string url_, redis_;
  std::unique_ptr<Store> store_;
};

// The packed Redis score orders by total, then by who reached it first, and
// stays exact (below 2^53) at the bounds.
TEST(RedisRanksScore, OrdersByTotalThenReachOrder) {
  const int64_t maxTie = RedisRanks::kMaxTie;
  struct Case {
    int64_t total, tie;
  };
  // Best first.
  const Case order[] = {{RedisRanks::kMaxTotal, 0}, {RedisRanks::kMaxTotal, maxTie}, {100000000, 0},
                        {100000000, 1},            {100000000, maxTie},            {1, 0},
                        {0, 0},                    {0, 5},                          {0, maxTie}};
  for (size_t i = 0; i < std::size(order); ++i) {
    int64_t score = RedisRanks::Score(order[i].total, order[i].tie);
    EXPECT_LT(score, int64_t{1} << 53);
    EXPECT_EQ(static_cast<int64_t>(static_cast<double>(score)), score) << "not exact as a double";
    EXPECT_EQ(RedisRanks::TotalOf(score), order[i].total);
    if (i > 0) {
      EXPECT_LT(score, RedisRanks::Score(order[i - 1].total, order[i - 1].tie)) << i;
    }
  }
  // Past the bound, later ties share the last place instead of spilling into the next total.
  EXPECT_EQ(RedisRanks::Score(7, maxTie + 10), RedisRanks::Score(7, maxTie));
  EXPECT_GT(RedisRanks::Score(7, maxTie + 10), RedisRanks::Score(6, 0));
}

// A fixed history with ties and improvements: the page is the same from the
// cache, from PostgreSQL while the cache is gone, and from the rebuilt cache.
TEST_F(PgStoreTest, RanksAgreeBetweenCacheAndDatabase) {
  std::vector<int64_t> p;
  for (int i = 0; i < 7; ++i) p.push_back(NewPlayer(*store_, "device-" + std::to_string(i)));
  struct Step {
    int player;
    int64_t total;
  };
  const Step history[] = {{0, 50}, {1, 50}, {2, 70}, {3, 50}, {1, 80}, {4, 70}, {5, 10},
                          {0, 50}, {0, 40}, {6, 5000000}, {3, 60}, {5, 60}};
  int key = 0;
  for (const auto& s : history) Report(*store_, p[s.player], "report-key-" + std::to_string(key++) + "-xxxxxxxx", s.total);
  // Leaderboard order: 1 (80), 2 (70, first), 4 (70), 3 (60, first), 5 (60), 0 (50); 6 kept aside.
  const std::vector<int> expected = {1, 2, 4, 3, 5, 0};

  auto pages = [&] {
    std::vector<LeaderboardPage> out;
    for (int64_t player : p) out.push_back(Page(*store_, player, 3, 1));
    return out;
  };
  ASSERT_TRUE(WaitFor(CacheComplete));
  auto cached = pages();
  ASSERT_EQ(cached[1].players, 6);
  for (size_t rank = 0; rank < expected.size(); ++rank) {
    const auto& page = cached[expected[rank]];
    ASSERT_TRUE(page.me) << rank;
    EXPECT_EQ(page.me->rank, static_cast<int64_t>(rank) + 1) << Describe(page);
    EXPECT_EQ(page.me->name, "Player " + std::to_string(p[expected[rank]]));
  }
  EXPECT_FALSE(cached[6].me) << "a kept-aside report is not ranked";
  EXPECT_EQ(cached[6].top.size(), 3u);

  // Redis loses everything (a restart without a snapshot).
  Redis({"FLUSHDB"});
  auto fromDb = pages();
  ASSERT_TRUE(WaitFor(CacheComplete)) << "the cache is rebuilt after a read found it gone";
  auto rebuilt = pages();
  for (size_t i = 0; i < p.size(); ++i) {
    EXPECT_EQ(Describe(fromDb[i]), Describe(cached[i])) << "player " << i;
    EXPECT_EQ(Describe(rebuilt[i]), Describe(cached[i])) << "player " << i;
  }
}

// Ways the cache goes stale: each one is noticed and the ranks stay exact.
TEST_F(PgStoreTest, StaleCacheIsRebuilt) {
  std::vector<int64_t> p;
  for (int i = 0; i < 4; ++i) p.push_back(NewPlayer(*store_, "stale-device-" + std::to_string(i)));
  int key = 0;
  struct Case {
    const char* what;
    std::function<void()> spoil;
  };
  const Case cases[] = {
      {"emptied", [] { Redis({"FLUSHDB"}); }},
      {"an old snapshot: another run's marker, a member missing",
       [&] {
         Redis({"ZREM", "swipelegion:ranks", std::to_string(p[3])});
         Redis({"SET", "swipelegion:ranks:complete", "some-other-run"});
       }},
      {"rebuild lock of a server that died",
       [] {
         Redis({"DEL", "swipelegion:ranks:complete"});
         Redis({"SET", "swipelegion:ranks:rebuilding", "dead-server", "EX", "1"});
       }},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (size_t i = 0; i < p.size(); ++i) {
      int64_t total = 10 * ++key;
      Report(*store_, p[i], "stale-key-" + std::to_string(key) + "-xxxxxxx", total);
    }
    ASSERT_TRUE(WaitFor(CacheComplete));
    c.spoil();
    // A score raised while the cache is stale and being rebuilt still counts.
    Report(*store_, p[0], "stale-key-" + std::to_string(++key) + "-xxxxxxx", 100000);
    EXPECT_EQ(Page(*store_, p[0]).me->rank, 1);
    ASSERT_TRUE(WaitFor([&] { return Page(*store_, p[1]).me->rank == 4 && CacheComplete(); }));
    EXPECT_EQ(Redis({"ZCARD", "swipelegion:ranks"}), "4");
    EXPECT_EQ(Redis({"ZREVRANK", "swipelegion:ranks", std::to_string(p[0])}), "0");
    EXPECT_EQ(Page(*store_, p[1]).me->rank, 4);
  }
}

// A score that cannot reach Redis (here Redis refuses writes) marks the cache
// stale once Redis answers again, instead of leaving an old rank in it.
TEST_F(PgStoreTest, LostCacheWriteInvalidatesTheCache) {
  int64_t a = NewPlayer(*store_, "lost-a"), b = NewPlayer(*store_, "lost-b");
  Report(*store_, a, "lost-key-1-xxxxxxxxxx", 10);
  Report(*store_, b, "lost-key-2-xxxxxxxxxx", 20);
  ASSERT_TRUE(WaitFor(CacheComplete));
  Redis({"CONFIG", "SET", "maxmemory-policy", "noeviction"});
  Redis({"CONFIG", "SET", "maxmemory", "1"});
  EXPECT_EQ(Report(*store_, a, "lost-key-3-xxxxxxxxxx", 30).status, ReportStatus::Ranked)
      << "PostgreSQL took it: the report counts";
  Redis({"CONFIG", "SET", "maxmemory", "0"});
  EXPECT_EQ(Page(*store_, a).me->rank, 1);
  ASSERT_TRUE(WaitFor(CacheComplete));
  EXPECT_EQ(Redis({"ZREVRANK", "swipelegion:ranks", std::to_string(a)}), "0");
}

// A rebuild on one server is not marked complete when another server lost a
// write meanwhile (its invalidation came between the rebuild's start and end).
TEST_F(PgStoreTest, RebuildMarkedStaleMeanwhileIsNotComplete) {
  store_.reset();  // its own rebuild is over once it is closed
  std::string error;
  auto one = RedisRanks::Open(redis_, error), two = RedisRanks::Open(redis_, error);
  ASSERT_TRUE(one && two) << error;
  std::string token;
  ASSERT_TRUE(one->BeginRebuild(token));
  ASSERT_TRUE(one->AddBatch(token, {{1, 10, 0}}));
  ASSERT_TRUE(two->Invalidate());
  EXPECT_FALSE(one->FinishRebuild(token));
  EXPECT_FALSE(one->Ready());
  EXPECT_EQ(Redis({"EXISTS", "swipelegion:ranks:rebuilding"}), "0") << "the lock is let go";
  ASSERT_TRUE(one->BeginRebuild(token));
  EXPECT_TRUE(one->FinishRebuild(token));
  EXPECT_TRUE(two->Ready());
}

// Options of a server killed right after committing a new best: no rank
// write, no repair of its own.
PgStoreOptions KilledAfterCommit() {
  PgStoreOptions o;
  o.repairEveryMs = 0;
  o.skipRankWrite = true;
  return o;
}

// A server dies between a score's COMMIT and its rank write. Another server
// (on its timer, or when it starts) finds the note and the rank is exact
// again, without rebuilding the whole set.
TEST_F(PgStoreTest, RankLostAtACrashIsRepaired) {
  struct Case {
    const char* what;
    int repairEveryMs, repairAfterMs;
  };
  const Case cases[] = {
      {"a running server's timer", 100, 300},
      {"a server starting up", 600000, 0},
  };
  int64_t a = NewPlayer(*store_, "crash-a"), b = NewPlayer(*store_, "crash-b");
  Report(*store_, b, "crash-key-b-xxxxxxxxxx", 1000);
  int key = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ++key;
    Report(*store_, a, "crash-key-" + std::to_string(key) + "-xxxxxxxxx", 10 * key);
    ASSERT_TRUE(WaitFor(CacheComplete));
    const std::string marker = Redis({"GET", "swipelegion:ranks:complete"});
    const std::string staleCount = Redis({"GET", "swipelegion:ranks:stale"});
    const std::string before = CachedScore(a);
    {
      auto killed = Open(KilledAfterCommit());
      ++key;
      Report(*killed, a, "crash-key-" + std::to_string(key) + "-xxxxxxxxx", 2000 + key);
    }
    // The fault itself: the cache still holds the old score, and says so only in its note.
    ASSERT_EQ(CachedScore(a), before);
    ASSERT_NE(CachedScore(a), ExactScore(a));
    EXPECT_EQ(PendingCount(), "1");

    PgStoreOptions o;
    o.repairEveryMs = c.repairEveryMs;
    o.repairAfterMs = c.repairAfterMs;
    auto repairer = Open(o);
    ASSERT_TRUE(WaitFor([&] { return PendingCount() == "0"; }));
    EXPECT_EQ(CachedScore(a), ExactScore(a));
    EXPECT_EQ(Page(*repairer, a).me->rank, 1);
    EXPECT_EQ(Redis({"GET", "swipelegion:ranks:complete"}), marker) << "the set was rebuilt";
    EXPECT_EQ(Redis({"GET", "swipelegion:ranks:stale"}), staleCount) << "the set was marked stale";
  }
}

// The repair of a note whose transaction has not committed yet waits for it
// and writes what it committed; two servers repairing at once, while others
// write and die, leave every rank exact.
TEST_F(PgStoreTest, RacingRepairsStayExact) {
  PgStoreOptions eager;
  eager.repairEveryMs = 10;
  eager.repairAfterMs = 0;
  auto r1 = Open(eager), r2 = Open(eager);
  ASSERT_TRUE(r1 && r2);

  {
    // Slow to commit, then killed: the repairers see its note at once.
    int64_t slow = NewPlayer(*store_, "race-slow");
    Report(*store_, slow, "race-slow-1-xxxxxxxxxx", 5);
    PgStoreOptions o = KilledAfterCommit();
    o.beforeCommit = [] { std::this_thread::sleep_for(std::chrono::milliseconds(500)); };
    auto killed = Open(o);
    Report(*killed, slow, "race-slow-2-xxxxxxxxxx", 900);
    ASSERT_TRUE(WaitFor([&] { return PendingCount() == "0"; }));
    EXPECT_EQ(CachedScore(slow), ExactScore(slow)) << "a repair read the row before its commit";
  }

  constexpr int kPlayers = 24, kReports = 15;
  std::vector<int64_t> p;
  for (int i = 0; i < kPlayers; ++i) p.push_back(NewPlayer(*store_, "race-" + std::to_string(i)));
  ASSERT_TRUE(WaitFor(CacheComplete));
  const std::string marker = Redis({"GET", "swipelegion:ranks:complete"});
  auto killed = Open(KilledAfterCommit());
  Store* writers[] = {killed.get(), store_.get(), r1.get()};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kReports; ++r) {
        for (int i = t; i < kPlayers; i += 4) {
          std::vector<ReportOutcome> out;
          StoreStatus st = writers[(i + r) % 3]->ReportScores(
              p[i], {{"race-" + std::to_string(i) + "-" + std::to_string(r) + "-xxxxxx", r * 10 + i % 3, 1000, 2000}},
              Check, out);
          EXPECT_TRUE(st.ok()) << st.message;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  ASSERT_TRUE(WaitFor([&] { return PendingCount() == "0"; }));
  for (int i = 0; i < kPlayers; ++i) EXPECT_EQ(CachedScore(p[i]), ExactScore(p[i])) << "player " << i;
  EXPECT_EQ(Redis({"GET", "swipelegion:ranks:complete"}), marker) << "the set was rebuilt";
  // Each player's cached rank is the one PostgreSQL gives.
  LeaderboardPage cached = Page(*r2, p[0], 100, 0);
  Redis({"DEL", "swipelegion:ranks:complete"});
  EXPECT_EQ(Describe(Page(*r2, p[0], 100, 0)), Describe(cached));
}

// A note that cannot be written marks the set stale: with the server killed
// before its rank write, ranks come from PostgreSQL until the set is rebuilt.
TEST_F(PgStoreTest, LostNoteMarksTheSetStale) {
  int64_t a = NewPlayer(*store_, "note-a"), b = NewPlayer(*store_, "note-b");
  Report(*store_, a, "note-key-1-xxxxxxxxxx", 10);
  Report(*store_, b, "note-key-2-xxxxxxxxxx", 20);
  ASSERT_TRUE(WaitFor(CacheComplete));
  PgStoreOptions o = KilledAfterCommit();
  o.beforeCommit = [] { Redis({"CONFIG", "SET", "maxmemory", "0"}); };
  auto killed = Open(o);
  Redis({"CONFIG", "SET", "maxmemory-policy", "noeviction"});
  Redis({"CONFIG", "SET", "maxmemory", "1"});
  EXPECT_EQ(Report(*killed, a, "note-key-3-xxxxxxxxxx", 30).status, ReportStatus::Ranked);
  Redis({"CONFIG", "SET", "maxmemory", "0"});
  EXPECT_EQ(PendingCount(), "0") << "the note was refused";
  EXPECT_EQ(Page(*killed, a).me->rank, 1);
  EXPECT_FALSE(CacheComplete() && CachedScore(a) != ExactScore(a)) << "a complete set with a stale rank";
  ASSERT_TRUE(WaitFor([&] { return CacheComplete() && CachedScore(a) == ExactScore(a); }));
}

// With Redis out of reach the store keeps working from PostgreSQL alone.
TEST_F(PgStoreTest, WorksWithoutRedis) {
  auto s = Open("redis://127.0.0.1:18369/0");  // nothing listens there
  ASSERT_TRUE(s);
  int64_t a = NewPlayer(*s, "no-redis-a"), b = NewPlayer(*s, "no-redis-b");
  EXPECT_EQ(Report(*s, a, "no-redis-key-1-xxxxxx", 5).status, ReportStatus::Ranked);
  EXPECT_EQ(Report(*s, b, "no-redis-key-2-xxxxxx", 9).status, ReportStatus::Ranked);
  LeaderboardPage page = Page(*s, a);
  EXPECT_EQ(Describe(page), "players 2 top 1:" + std::to_string(b) + "=9 2:" + std::to_string(a) + "=5 me 2:" +
                                std::to_string(a) + "=Player " + std::to_string(a) + " around 1:" + std::to_string(b) +
                                "=Player " + std::to_string(b) + " 2:" + std::to_string(a) + "=Player " +
                                std::to_string(a));
}

// A Redis that accepts connections but never answers (hung, or a lost
// network) costs one timeout now and then, not one per call.
TEST_F(PgStoreTest, HungRedisIsLeftAloneForAMoment) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener, 64), 0);  // the kernel completes connections nobody reads
  socklen_t len = sizeof addr;
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  auto s = Open("redis://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/0");
  ASSERT_TRUE(s);
  int64_t a = NewPlayer(*s, "hung-a");
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(Report(*s, a, "hung-key-" + std::to_string(i) + "-xxxxxxxxx", i).status, ReportStatus::Ranked);
    EXPECT_EQ(Page(*s, a).me->total, i);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Each call waiting for the 2 s timeout would take 40 s or more.
  EXPECT_LT(seconds, 20) << "every call waited for the hung Redis";
  s.reset();
  close(listener);
}

// A PostgreSQL backend that stops answering (here: stopped with SIGSTOP) is
// given up after a few seconds and the call goes on with a fresh connection.
TEST_F(PgStoreTest, FrozenConnectionIsGivenUp) {
  int64_t a = NewPlayer(*store_, "frozen");
  std::vector<int> pids;
  for (const auto& row : Sql("SELECT pid FROM pg_stat_activity WHERE application_name = 'swipelegion-server'")) {
    pids.push_back(std::atoi(row[0].c_str()));
  }
  ASSERT_FALSE(pids.empty());
  if (kill(pids[0], 0) != 0) GTEST_SKIP() << "cannot signal PostgreSQL's processes (another user)";
  struct Resume {
    std::vector<int>& pids;
    ~Resume() {
      for (int pid : pids) kill(pid, SIGCONT);
    }
  } resume{pids};
  for (int pid : pids) ASSERT_EQ(kill(pid, SIGSTOP), 0);
  // Should the store wait forever, the processes go on after 60 s and the test fails instead of hanging.
  std::atomic<bool> finished{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 600 && !finished; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int pid : pids) kill(pid, SIGCONT);
  });
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Report(*store_, a, "frozen-key-1-xxxxxxxx", 7).status, ReportStatus::Ranked);
  PlayerRow row;
  EXPECT_TRUE(store_->GetPlayer(a, row).ok());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(50)) << "the store waited for the frozen server";
  finished = true;
  watchdog.join();
  EXPECT_EQ(SqlInt("SELECT count(*) FROM score_reports"), 1);
}

// Texts that mean something to SQL, to array literals or to JSON come back
// byte for byte; a NUL byte is refused and stores nothing.
TEST_F(PgStoreTest, HostileTextsRoundTrip) {
  int64_t player = NewPlayer(*store_, "hostile");
  const std::vector<std::string> texts = {
      "'; DROP TABLE players; --", "\"quoted\"", "back\\slash", "{braces,}", "NULL", "", "\\\"}", "é✓ 日本",
      "a,b", "  spaced  ", "$1::bigint", "\n\t"};
  std::vector<EventRow> events;
  for (size_t i = 0; i < texts.size(); ++i) events.push_back({"n" + texts[i], "p" + texts[i], texts[i], int64_t(i), i % 2 == 1});
  bool duplicate = true;
  ASSERT_TRUE(store_->AddEvents(player, "hostile-batch-key-1", events, 5000, duplicate).ok());
  EXPECT_FALSE(duplicate);
  std::vector<StoredEvent> back;
  ASSERT_TRUE(store_->ForEachEvent(0, [&](const StoredEvent& e) { back.push_back(e); }).ok());
  ASSERT_EQ(back.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(back[i].value, texts[i]);
    EXPECT_EQ(back[i].name, "n" + texts[i]);
    EXPECT_EQ(back[i].param, "p" + texts[i]);
    EXPECT_EQ(back[i].clamped, i % 2 == 1);
  }
  StoreStatus st = store_->AddEvents(player, "hostile-batch-key-2", {{"n", "p", std::string("a\0b", 3), 1, false}}, 5000, duplicate);
  EXPECT_EQ(st.code, StoreError::Invalid);
  EXPECT_EQ(SqlInt("SELECT count(*) FROM event_batches"), 1);

  // Backup files are raw bytes: every byte value survives.
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  int64_t version = 0;
  ASSERT_TRUE(store_->SaveBackup(player, 0, false, {{"fakeplayer.dat", bytes}, {"preferences.json", "{}"}}, 6000,
                                 "K7PMQ2XD", 100000, version).ok());
  Backup backup;
  ASSERT_TRUE(store_->Restore("K7PMQ2XD", "hostile-2", 7000, true, backup).ok());
  EXPECT_EQ(backup.files["fakeplayer.dat"], bytes);
  EXPECT_EQ(backup.files["preferences.json"], "{}");
}

// Totals the rank cache cannot order exactly are refused, and nothing of the
// batch is stored.
TEST_F(PgStoreTest, TotalsOutsideTheCacheRangeAreRefused) {
  int64_t player = NewPlayer(*store_, "range");
  for (int64_t total : {int64_t{-1}, RedisRanks::kMaxTotal + 1}) {
    std::vector<ReportOutcome> out;
    StoreStatus st = store_->ReportScores(player, {{"range-key-ok-xxxxxxx", 5, 1000, 2000}, {"range-key-bad-xxxxxx", total, 1000, 2000}},
                                          Check, out);
    EXPECT_EQ(st.code, StoreError::Invalid) << total;
  }
  EXPECT_EQ(SqlInt("SELECT count(*) FROM score_reports"), 0);
  EXPECT_EQ(Report(*store_, player, "range-key-max-xxxxxx", RedisRanks::kMaxTotal).status, ReportStatus::KeptAside);
}

// A database from a newer server is refused and left as it is; a fresh one
// gets the schema, and opening it again changes nothing.
TEST_F(PgStoreTest, SchemaVersions) {
  store_.reset();
  Sql("UPDATE schema_version SET version = 99");
  std::string error;
  EXPECT_FALSE(OpenPgRedisStore(url_, redis_, error));
  EXPECT_NE(error.find("has schema version 99; this server knows up to " + std::to_string(PgLatestSchema()) +
                       ": upgrade the server"),
            std::string::npos)
      << error;
  EXPECT_EQ(error.find("postgres@"), std::string::npos) << "no user in messages";
  EXPECT_EQ(SqlInt("SELECT max(version) FROM schema_version"), 99);

  Sql("DROP SCHEMA public CASCADE; CREATE SCHEMA public");
  for (int i = 0; i < 2; ++i) {
    auto s = Open();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->SchemaVersion(), PgLatestSchema());
    EXPECT_EQ(s->Kind(), "postgresql+redis");
  }
  EXPECT_EQ(SqlInt("SELECT count(*) FROM schema_version"), 1);
}

// Two servers on one database: the same device signs in to one player, and
// concurrent reports through both leave exact, consistent ranks.
TEST_F(PgStoreTest, TwoServersShareOneDatabase) {
  auto other = Open();
  ASSERT_TRUE(other);
  Store* servers[] = {store_.get(), other.get()};
  {
    std::vector<int64_t> ids(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&, t] {
        PlayerRow row;
        EXPECT_TRUE(servers[t % 2]->SignIn("same-device", 1000, row).ok());
        ids[t] = row.id;
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(std::set<int64_t>(ids.begin(), ids.end()).size(), 1u);
  }
  constexpr int kPlayers = 40, kReports = 25;
  std::vector<int64_t> p;
  for (int i = 0; i < kPlayers; ++i) p.push_back(NewPlayer(*store_, "two-" + std::to_string(i)));
  std::vector<std::thread> threads;
  std::vector<int64_t> best(kPlayers, -1);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = t; i < kPlayers; i += 8) {
        for (int r = 0; r < kReports; ++r) {
          int64_t total = (r * 7 + i) % 30;  // many ties
          std::vector<ReportOutcome> out;
          StoreStatus st = servers[r % 2]->ReportScores(
              p[i], {{"two-key-" + std::to_string(i) + "-" + std::to_string(r) + "-xxxx", total, 1000, 2000}}, Check, out);
          EXPECT_TRUE(st.ok()) << st.message;
          best[i] = std::max(best[i], total);
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  ASSERT_TRUE(WaitFor(CacheComplete));
  LeaderboardPage top = Page(*other, p[0], 100, 0);
  ASSERT_EQ(top.players, kPlayers);
  ASSERT_EQ(top.top.size(), static_cast<size_t>(kPlayers));
  std::map<int64_t, int64_t> totals;
  for (size_t i = 0; i < top.top.size(); ++i) {
    EXPECT_EQ(top.top[i].rank, static_cast<int64_t>(i) + 1);
    if (i) {
      EXPECT_LE(top.top[i].total, top.top[i - 1].total);
    }
    totals[top.top[i].player] = top.top[i].total;
  }
  for (int i = 0; i < kPlayers; ++i) EXPECT_EQ(totals[p[i]], best[i]);
  // Every player's own rank matches its place in the full list, from either server.
  for (int i = 0; i < kPlayers; ++i) {
    LeaderboardPage page = Page(*servers[i % 2], p[i], 1, 0);
    ASSERT_TRUE(page.me);
    EXPECT_EQ(top.top[page.me->rank - 1].player, p[i]);
  }
  // And PostgreSQL agrees with the cache on the tie order.
  Redis({"DEL", "swipelegion:ranks:complete"});
  EXPECT_EQ(Describe(Page(*store_, p[0], 100, 0)), Describe(top));
}

// Writers keep going while every connection of the store is cut (as a
// PostgreSQL restart does): calls fail as Unavailable, the store reconnects
// by itself, and every acknowledged report is stored exactly once.
TEST_F(PgStoreTest, ReconnectsAfterLostConnections) {
  constexpr int kThreads = 4, kReports = 60;
  std::vector<int64_t> p;
  for (int i = 0; i < kThreads; ++i) p.push_back(NewPlayer(*store_, "cut-" + std::to_string(i)));
  std::atomic<int> unavailable{0}, acknowledged{0}, cut{0};
  std::atomic<bool> done{false};
  std::thread cutter([&] {
    while (!done) {
      cut += static_cast<int>(SqlInt(
          "SELECT count(*) FILTER (WHERE pg_terminate_backend(pid)) FROM pg_stat_activity "
          "WHERE application_name = 'swipelegion-server'"));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      for (int r = 0; r < kReports; ++r) {
        // As a client does: the same key until an answer that is not "unavailable".
        std::string key = "cut-key-" + std::to_string(t) + "-" + std::to_string(r) + "-xxxxx";
        for (int attempt = 0; attempt < 200; ++attempt) {
          std::vector<ReportOutcome> out;
          StoreStatus st = store_->ReportScores(p[t], {{key, r, 1000, 2000}}, Check, out);
          if (st.ok()) {
            ++acknowledged;
            break;
          }
          EXPECT_EQ(st.code, StoreError::Unavailable) << st.message;
          ++unavailable;
        }
      }
    });
  }
  for (auto& w : writers) w.join();
  done = true;
  cutter.join();
  EXPECT_EQ(acknowledged, kThreads * kReports);
  EXPECT_GT(cut, 0) << "no connection was cut: the test proves nothing";
  EXPECT_EQ(SqlInt("SELECT count(*) FROM score_reports"), kThreads * kReports);
  EXPECT_EQ(SqlInt("SELECT count(DISTINCT (player, key)) FROM score_reports"), kThreads * kReports);
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(Page(*store_, p[t]).me->total, kReports - 1);
  std::cout << "cut " << cut << " connections: " << unavailable << " calls answered unavailable, all retried\n";
}

// A real restart of PostgreSQL and of Redis under load, when the test script
// says how (SWIPELEGION_TEST_BACKENDS: the path of scripts/backends.sh).
TEST_F(PgStoreTest, SurvivesBackendRestarts) {
  const std::string script = Env("SWIPELEGION_TEST_BACKENDS");
  if (script.empty()) GTEST_SKIP() << "set SWIPELEGION_TEST_BACKENDS to scripts/backends.sh to restart the servers";
  constexpr int kThreads = 4;
  std::vector<int64_t> p;
  for (int i = 0; i < kThreads; ++i) p.push_back(NewPlayer(*store_, "restart-" + std::to_string(i)));
  std::atomic<bool> done{false};
  std::atomic<int> unavailable{0};
  std::vector<int> acknowledged(kThreads, 0);
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      for (int r = 0; !done; ++r) {
        std::string key = "restart-key-" + std::to_string(t) + "-" + std::to_string(r) + "-xxx";
        for (;;) {
          std::vector<ReportOutcome> out;
          StoreStatus st = store_->ReportScores(p[t], {{key, r, 1000, 2000}}, Check, out);
          if (st.ok()) break;
          EXPECT_EQ(st.code, StoreError::Unavailable) << st.message;
          ++unavailable;
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        acknowledged[t] = r + 1;
        LeaderboardPage page;
        if (store_->Leaderboard(p[t], 10, 2, page).ok() && page.me) {
          EXPECT_EQ(page.me->total, r);
        }
      }
    });
  }
  for (const char* what : {"restart-postgres", "restart-redis"}) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(std::system(("bash " + script + " " + what + " >/dev/null").c_str()), 0) << what;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  done = true;
  for (auto& w : writers) w.join();
  int64_t total = 0;
  for (int t = 0; t < kThreads; ++t) {
    total += acknowledged[t];
    EXPECT_EQ(SqlInt("SELECT count(*) FROM score_reports WHERE player = " + std::to_string(p[t])), acknowledged[t]);
  }
  EXPECT_EQ(SqlInt("SELECT count(*) FROM score_reports"), SqlInt("SELECT count(DISTINCT (player, key)) FROM score_reports"));
  ASSERT_TRUE(WaitFor(CacheComplete));
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(Page(*store_, p[t]).me->total, acknowledged[t] - 1);
  std::cout << "restarts: " << total << " reports acknowledged, " << unavailable << " answered unavailable\n";
}

}  // namespace
}  // namespace sls
