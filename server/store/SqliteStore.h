// The embedded store: one SQLite file in WAL mode. Writes go through one
// connection (SQLite serialises writers anyway); reads use a small pool of
// connections that run beside the writer.
//
// Group commit: writes from concurrent callers queue up for one writer
// thread, which runs every queued write (up to a bound) in one transaction
// with one fsync. Each write sits in its own savepoint, so one
// that fails rolls back alone and only its caller sees the error. A caller is
// answered only after the COMMIT holding its write returned; a failed COMMIT
// answers every write of its group with the error.
//
// Every acknowledged write is on disk (synchronous=FULL): a SIGKILL or a
// power cut after a method returned cannot lose it.
//
// A rank is read from two Fenwick trees kept beside the best totals (how many
// players are on each total, and inside each total who reached it first), so
// Leaderboard() costs about 60 row lookups whatever the board's size.
//
// Choices every backend shares:
//  - The plausibility check sees the player's last *ranked* report: a report
//    kept aside never becomes the base the next one is measured from.
//  - A duplicate report's outcome carries the reason the first one got.
//  - ForEachEvent gives the events received at or after `fromMs`, in the
//    order they were stored.
//  - Transfer codes are compared without dashes and case ("k7pm-q2xd" names
//    "K7PMQ2XD"); a code still live for another player is refused (Invalid),
//    the caller makes a new one.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/store/Store.h"

struct sqlite3;

namespace sls {

struct SqliteOptions {
  // FULL unless a benchmark compares: NORMAL may lose the last commits on a
  // power cut.
  bool fullSync = true;
  int busyTimeoutMs = 5000;
  // One group stops taking queued writes at this many, or once its writes
  // have run this long (the fsync comes after).
  int groupMaxWrites = 64;
  int groupMaxMicros = 2000;
};

class SqliteStore final : public Store {
 public:
  // Opens (creating the file and its folder) and migrates. nullptr with
  // `error` set for a file that is not a SQLite database, a database of
  // another program, or one with a newer schema; such a file is not written.
  static std::unique_ptr<SqliteStore> Open(const std::string& path, std::string& error,
                                           const SqliteOptions& options = {});
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  std::string Kind() const override { return "sqlite"; }
  int SchemaVersion() const override { return mSchema; }
  StoreStatus Ping() override;

  StoreStatus SignIn(const std::string& deviceHash, int64_t nowMs, PlayerRow& out) override;
  StoreStatus GetPlayer(int64_t player, PlayerRow& out) override;
  StoreStatus ReportScores(int64_t player, const std::vector<ScoreReport>& reports, const PlausibilityCheck& check,
                           std::vector<ReportOutcome>& outcomes) override;
  StoreStatus Leaderboard(int64_t player, int top, int around, LeaderboardPage& out) override;
  StoreStatus AddEvents(int64_t player, const std::string& key, const std::vector<EventRow>& events,
                        int64_t receivedMs, bool& duplicate) override;
  StoreStatus SaveBackup(int64_t player, int64_t base, bool force, const std::map<std::string, std::string>& files,
                         int64_t nowMs, const std::string& code, int64_t codeExpiresMs, int64_t& version) override;
  StoreStatus Restore(const std::string& code, const std::string& deviceHash, int64_t nowMs, bool join,
                      Backup& out) override;
  StoreStatus ForEachEvent(int64_t fromMs, const std::function<void(const StoredEvent&)>& fn) override;
  StoreStatus KeptAside(int limit, std::vector<KeptAsideRow>& out) override;
  StoreStatus CountPlayers(int64_t& players) override;

  // Bulk load for benchmarks: `count` new players with best totals drawn
  // evenly from 0..maxTotal (a fixed `seed` gives the same rows), reached
  // now in the order they are made. No devices: nobody can sign in as them.
  // About a second per 150,000 players.
  StoreStatus SeedPlayers(int64_t count, int64_t maxTotal, uint64_t seed, int64_t nowMs);

  const std::string& Path() const { return mPath; }

  // Writes stored so far and the commits that stored them.
  struct WriteCounts {
    int64_t writes = 0;
    int64_t commits = 0;
  };
  WriteCounts Counts() const;

  class Db;  // one connection and its prepared statements

 private:
  SqliteStore(std::string path, SqliteOptions options);
  std::unique_ptr<Db> OpenConnection(bool reader, std::string& error) const;

  // A reader connection for the life of the lease.
  class Lease {
   public:
    explicit Lease(SqliteStore& store);
    ~Lease();
    Db& db() { return *mDb; }

   private:
    SqliteStore& mStore;
    std::unique_ptr<Db> mDb;
  };

  // Queues `body` for the writer connection and waits until its group
  // committed (or failed). `what` prefixes SQLite's messages.
  StoreStatus RunWrite(const char* what, const std::function<void(Db&)>& body);
  struct PendingWrite;
  // The writer thread: runs groups while writes are queued.
  void WriterLoop();
  // Runs queued writes in one transaction.
  void RunGroup();

  std::string mPath;
  SqliteOptions mOptions;
  int mSchema = 0;
  std::unique_ptr<Db> mWriter;  // used only by the writer thread once open
  mutable std::mutex mQueueLock;
  std::condition_variable mQueueChanged;  // a write queued, or stopping
  std::deque<PendingWrite*> mQueue;
  bool mStopping = false;
  WriteCounts mCounts;
  std::thread mWriterThread;
  std::mutex mPoolLock;
  std::vector<std::unique_ptr<Db>> mIdle;
};

// Seeds any store: the fast path for SQLite, else one sign-in and report per
// player (slow; a backend may add its own fast path here).
StoreStatus SeedPlayers(Store& store, int64_t count, int64_t maxTotal, uint64_t seed, int64_t nowMs);

}  // namespace sls
