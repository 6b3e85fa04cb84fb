// The leaderboard's ranks in one Redis sorted set, a cache of the best_scores
// rows that PostgreSQL keeps. Members are player ids; the score packs a
// player's best total and its place among the players who reached that total:
//
//   score = total * 2^26 + (2^26 - 1 - tie)
//
// so a higher total always ranks first and, within one total, whoever reached
// it first (lower `tie`). Exact as long as the score stays below 2^53: totals
// up to 134,217,727 and up to 67,108,864 players per total (later ties share
// the last place and fall back to Redis's member order).
//
// The set counts as complete only while its marker holds the run id of the
// Redis process it was built in: a restarted or emptied Redis, or a score that
// could not be written, makes the marker stale and the owner rebuilds the set
// from PostgreSQL (BeginRebuild / AddBatch / FinishRebuild) while reading
// ranks from PostgreSQL. A rebuild that any server marked stale meanwhile
// does not count as complete. Safe to use from several threads.
//
// A score is written to PostgreSQL first and to the set after its COMMIT. So
// that a server killed (or cut from Redis) in between does not leave a stale
// rank, each such write is first noted in a pending set ("player:token",
// scored by Redis's clock) and the note is dropped with the rank's ZADD. Any
// server re-reads the players of notes older than a few seconds from
// PostgreSQL and writes their ranks (DuePending / Repair). A note that cannot
// be written marks the set stale, as a lost rank write does.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct redisContext;

namespace sls {

class RedisRanks {
 public:
  static constexpr int kTieBits = 26;
  static constexpr int64_t kMaxTotal = (int64_t{1} << (53 - kTieBits)) - 1;
  static constexpr int64_t kMaxTie = (int64_t{1} << kTieBits) - 1;

  // "redis://HOST:PORT[/DB]"; nullptr with `error` when it cannot be parsed.
  // Does not connect yet: a Redis that is down only slows the ranks.
  static std::unique_ptr<RedisRanks> Open(const std::string& url, std::string& error);
  ~RedisRanks();

  static int64_t Score(int64_t total, int64_t tie);
  static int64_t TotalOf(int64_t score) { return score >> kTieBits; }

  struct Entry {
    int64_t player = 0;
    int64_t total = 0;
    int64_t tie = 0;
  };

  // Notes that `player`'s rank is about to change; `member` names the note.
  // False when Redis failed; the set is then marked for a rebuild.
  bool MarkPending(int64_t player, std::string& member);

  // Raises a player's entry (ZADD GT: a lower or equal score changes
  // nothing) and drops its notes `done`, in one step. False when Redis
  // failed; the set is then marked for a rebuild.
  bool Raise(const Entry& entry, const std::vector<std::string>& done = {});

  struct Pending {
    std::string member;
    int64_t player = 0;
  };
  // Up to `limit` notes older than `ageMs`. False when Redis failed.
  bool DuePending(int64_t ageMs, int limit, std::vector<Pending>& out);
  // Raises `entries` (read from PostgreSQL after the notes) and drops the
  // notes `done`, in one step.
  bool Repair(const std::vector<Entry>& entries, const std::vector<std::string>& done);

  enum class Read { Ok, NotReady, Failed };
  struct Row {
    int64_t player = 0;
    int64_t total = 0;
  };
  struct Page {
    int64_t players = 0;
    std::vector<Row> top;
    std::optional<int64_t> meRank;  // 1-based
    int64_t aroundFirstRank = 0;    // the rank of around[0]
    std::vector<Row> around;
  };
  // One atomic read: the count, the top rows and the rows around `player`.
  Read Leaderboard(int64_t player, int top, int around, Page& out);

  // A rebuild: only one caller across all servers holds the lock at a time.
  // Begin empties the set; Finish marks it complete unless a write failed or
  // Redis restarted in between. False: not started / not finished.
  bool BeginRebuild(std::string& token);
  bool AddBatch(const std::string& token, const std::vector<Entry>& entries);
  bool FinishRebuild(const std::string& token);
  void AbortRebuild(const std::string& token);
  // True while a set is marked complete for the running Redis.
  bool Ready();
  // Number of members, -1 when Redis failed.
  int64_t Count();
  // Marks the set incomplete (the next reader rebuilds it).
  bool Invalidate();
  // Drops the set and its marker: for tests.
  bool Clear(std::string& error);

 private:
  struct Conn {
    redisContext* ctx = nullptr;
    std::string runId;
  };
  RedisRanks() = default;
  bool Write(const std::vector<std::string>& command);
  std::unique_ptr<Conn> Acquire();
  std::unique_ptr<Conn> Connect();
  void Release(std::unique_ptr<Conn> conn, bool healthy);

  std::string host_;
  int port_ = 6379;
  int db_ = 0;
  std::string key_, marker_, lock_, stale_, pending_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Conn>> idle_;
  // Bumped whenever a write was lost; a rebuild that saw another value
  // started before the loss and does not mark the set complete.
  std::atomic<int64_t> lost_{0};
  std::atomic<bool> needsInvalidate_{false};
  std::atomic<int64_t> retryAfterMs_{0};  // steady clock: no new connection before

  int64_t lostAtBegin_ = 0;
  std::string staleAtBegin_;  // the shared stale count when this server's rebuild began
};

}  // namespace sls
