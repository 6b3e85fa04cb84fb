// Group commit in the SQLite store: concurrent writes share one transaction,
// each fails alone, and nobody is told a write is stored that is not.
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "server/store/SqliteStore.h"
#include "tests/server/StoreFixture.h"

namespace sls::test {
namespace {

// Holds SQLite's write lock from another connection, so that the store's
// writes queue up behind it and run as one group once it is let go.
class WriteLockHolder {
 public:
  // The constructor checks with EXPECT because ASSERT returns from the function, which a
  // constructor does not allow.
  explicit WriteLockHolder(const std::string& path) {
    EXPECT_EQ(sqlite3_open(path.c_str(), &mDb), SQLITE_OK);
    // IMMEDIATE takes the write lock at once. A plain BEGIN would wait for the first write to take
    // it, and this connection never writes, so nothing would be held up.
    EXPECT_EQ(sqlite3_exec(mDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  ~WriteLockHolder() { Release(); }
  void Release() {
    // Release can run twice, once by hand and again from the destructor. The null handle makes the
    // second call do nothing.
    if (!mDb) return;
    // The transaction wrote nothing, so rolling it back only gives up the lock and leaves the file
    // as it was.
    sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(mDb);
    mDb = nullptr;
  }

 private:
  sqlite3* mDb = nullptr;
};

// Runs every call on its own thread while the write lock is held, then lets
// them through together.
void RunQueuedTogether(const std::string& path, const std::vector<std::function<void()>>& calls) {
  // The lock must be held before the first thread starts, or an early call could commit before the
  // others have queued.
  WriteLockHolder lock(path);
  std::vector<std::thread> threads;
  for (const auto& call : calls) threads.emplace_back(call);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let them reach the queue
  // This has to come before the joins: the threads are waiting for this lock and would not finish
  // while it is held. Joining them all before returning is also what lets the calls capture the
  // caller's locals by reference.
  lock.Release();
  for (auto& t : threads) t.join();
}

// The member order matters. The path is built from the folder, and members are destroyed in
// reverse, so the store goes before the folder it lives in.
struct GroupFixture {
  ScratchDir dir;
  std::string path = dir.file("server.db");
  std::unique_ptr<SqliteStore> store;

  explicit GroupFixture(SqliteOptions options = {}) {
    std::string error;
    store = SqliteStore::Open(path, error, options);
    EXPECT_TRUE(store) << error;
  }
  // A sign-in is itself a counted write, so tests create their players before they take the
  // starting Counts.
  int64_t Player(const std::string& device) {
    PlayerRow row;
    EXPECT_TRUE(store->SignIn(device, 1, row).ok());
    return row.id;
  }
  // Asks whether a report is stored by sending its key and total once more: Duplicate means it was
  // there, Ranked means it was new. A new one is stored by the asking, so only the first probe of
  // a key tells anything. With no outcome it returns KeptAside, which none of the callers expects,
  // so their check fails.
  ReportStatus ReportAgain(int64_t player, const std::string& key, int64_t total) {
    std::vector<ReportOutcome> outcomes;
    EXPECT_TRUE(store->ReportScores(player, {{key, total, 9, 9}}, nullptr, outcomes).ok());
    return outcomes.empty() ? ReportStatus::KeptAside : outcomes[0].status;
  }
};

// No time bound: every write queued behind the lock runs in one group.
SqliteOptions OneGroup() {
  SqliteOptions options;
  // This is 60 seconds in microseconds, far beyond the 300 ms the queue is held.
  options.groupMaxMicros = 60'000'000;
  return options;
}

// Writes of every kind, some of them failing, land in one group: each caller
// gets its own answer, the failures leave nothing behind and the neighbours
// are stored.
TEST(SqliteGroupCommitTest, FailingWritesInAGroupFailAlone) {
  GroupFixture f(OneGroup());
  Store& store = *f.store;
  int64_t reporter = f.Player("reporter"), badTotal = f.Player("bad-total"), withBackup = f.Player("with-backup"),
          fresh = f.Player("fresh"), codeTaker = f.Player("code-taker");
  const std::map<std::string, std::string> files = {{"save.dat", "level 7"}};
  int64_t version = 0;
  // Two saves, on top of versions 0 and 1, bring this player to version 2 under one code. The
  // group below then has a stale version to conflict with and a live code to restore or to try to
  // take.
  ASSERT_TRUE(store.SaveBackup(withBackup, 0, false, files, 1, "AAAA-1111", 1'000'000, version).ok());
  ASSERT_TRUE(store.SaveBackup(withBackup, 1, false, files, 1, "AAAA-1111", 1'000'000, version).ok());
  ASSERT_EQ(version, 2);
  // Taken after the setup, so that its sign-ins and backups stay out of the differences checked
  // below.
  const SqliteStore::WriteCounts before = f.store->Counts();

  struct Case {
    const char* name;
    StoreError want;
    std::function<StoreStatus()> call;
  };
  // Each call writes to variables of its own, since the calls run on different threads with no
  // lock between them.
  int64_t conflictVersion = 0, freshVersion = 0, takenVersion = 0;
  Backup restored, missing;
  PlayerRow signedIn;
  // Starts as true, so that finding it false later shows that AddEvents set it.
  bool duplicate = true;
  std::vector<ReportOutcome> okOutcomes, badOutcomes, ghostOutcomes;
  // Five of these ten succeed and five fail. The bad total comes second in its call, so the good
  // report before it has to be undone. The code "aaaa1111" is refused as the live "AAAA-1111", so
  // neither case nor the dash makes a code different.
  const std::vector<Case> cases = {
      {"a report", StoreError::None,
       [&] { return store.ReportScores(reporter, {{"good-report-0001", 50, 2, 2}}, nullptr, okOutcomes); }},
      {"a bad total after a good one", StoreError::Invalid,
       [&] {
         return store.ReportScores(badTotal, {{"fine-first-00001", 10, 2, 2}, {"bad-total-000001", -1, 3, 3}}, nullptr,
                                   badOutcomes);
       }},
      {"a report of nobody", StoreError::NotFound,
       [&] { return store.ReportScores(987654, {{"ghost-report-001", 5, 2, 2}}, nullptr, ghostOutcomes); }},
      {"events", StoreError::None,
       [&] {
         return store.AddEvents(reporter, "batch-1", {{"level", "level_state", "pass", 2, false}}, 2, duplicate);
       }},
      {"a backup behind the stored one", StoreError::Conflict,
       [&] { return store.SaveBackup(withBackup, 1, false, files, 2, "AAAA-2222", 1'000'000, conflictVersion); }},
      {"a backup taking a live code", StoreError::Invalid,
       [&] { return store.SaveBackup(codeTaker, 0, false, files, 2, "aaaa1111", 1'000'000, takenVersion); }},
      {"a first backup", StoreError::None,
       [&] { return store.SaveBackup(fresh, 0, false, files, 2, "CCCC-3333", 1'000'000, freshVersion); }},
      {"a restore", StoreError::None, [&] { return store.Restore("AAAA-1111", "new-device", 2, true, restored); }},
      {"a restore of no code", StoreError::NotFound,
       [&] { return store.Restore("ZZZZ-9999", "other-device", 2, true, missing); }},
      {"a sign-in", StoreError::None, [&] { return store.SignIn("fresh-device", 2, signedIn); }},
  };
  // Sized before the threads start. Each writes only its own element and the vector never grows,
  // so no lock is needed, and the joins make the results visible here.
  std::vector<StoreStatus> got(cases.size());
  std::vector<std::function<void()>> calls;
  // The index is captured by value because the loop variable changes and is gone by the time the
  // threads run.
  for (size_t i = 0; i < cases.size(); ++i) calls.push_back([&, i] { got[i] = cases[i].call(); });
  RunQueuedTogether(f.path, calls);

  int oks = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(got[i].code, cases[i].want) << cases[i].name << ": " << got[i].message;
    oks += got[i].ok() ? 1 : 0;
  }
  const SqliteStore::WriteCounts after = f.store->Counts();
  // Only writes that succeeded are counted: with the answers wanted above, the count grows by 5,
  // not 10.
  EXPECT_EQ(after.writes - before.writes, oks);
  // Fewer commits than successes is enough, as a write may still land in a group of its own. Five
  // writes in two commits pass, five in five do not.
  EXPECT_LT(after.commits - before.commits, oks) << "the writes were not grouped";

  // What failed left nothing.
  EXPECT_EQ(f.ReportAgain(badTotal, "fine-first-00001", 10), ReportStatus::Ranked)
      << "the report before the bad total was kept";
  // The refused save reports the version that is stored, 2, so the caller learns what it was
  // behind.
  EXPECT_EQ(conflictVersion, 2);
  Backup check;
  ASSERT_TRUE(store.Restore("AAAA-1111", "check-device", 3, true, check).ok()) << "the code taken by nobody still works";
  EXPECT_EQ(check.player, withBackup);
  // The code offered with the conflicting backup must not have become live.
  EXPECT_EQ(store.Restore("AAAA-2222", "check-device", 3, true, check).code, StoreError::NotFound);
  int64_t first = 0;
  ASSERT_TRUE(store.SaveBackup(codeTaker, 0, false, files, 3, "DDDD-4444", 1'000'000, first).ok());
  EXPECT_EQ(first, 1) << "the refused backup used a version";

  // What succeeded is there.
  EXPECT_EQ(f.ReportAgain(reporter, "good-report-0001", 50), ReportStatus::Duplicate);
  EXPECT_FALSE(duplicate);
  EXPECT_EQ(freshVersion, 1);
  EXPECT_EQ(restored.player, withBackup);
  EXPECT_EQ(restored.files, files);
  PlayerRow joined;
  // The restore tied "new-device" to the backup's owner, so signing in with it must find that
  // player instead of making a new one.
  ASSERT_TRUE(store.SignIn("new-device", 3, joined).ok());
  EXPECT_EQ(joined.id, withBackup) << "the restore's join was lost";
  PlayerRow again;
  ASSERT_TRUE(store.SignIn("fresh-device", 3, again).ok());
  EXPECT_EQ(again.id, signedIn.id);
  int events = 0;
  ASSERT_TRUE(store.ForEachEvent(0, [&](const StoredEvent&) { ++events; }).ok());
  EXPECT_EQ(events, 1);
}

// Many writers at once: fewer commits than writes, and every write stored
// exactly once with the right outcome.
TEST(SqliteGroupCommitTest, ConcurrentWritersShareCommits) {
  GroupFixture f;
  constexpr int kWriters = 16, kEach = 25;
  std::vector<int64_t> players;
  // Signed in before the snapshot below, so that the expected count covers only reports and
  // events.
  for (int w = 0; w < kWriters; ++w) players.push_back(f.Player("writer-" + std::to_string(w)));
  const SqliteStore::WriteCounts before = f.store->Counts();
  std::atomic<int> failures{0};
  std::vector<std::function<void()>> calls;
  for (int w = 0; w < kWriters; ++w) {
    calls.push_back([&, w] {
      std::vector<ReportOutcome> outcomes;
      bool duplicate = false;
      for (int i = 0; i < kEach; ++i) {
        // Writer 3 in round 7 uses "w3-7" for both its report and its event batch, with total 307.
        // Totals step by 100 per writer and only 25 rounds are run, so the writers' ranges never
        // overlap and the final ranks are certain.
        std::string key = "w" + std::to_string(w) + "-" + std::to_string(i);
        if (!f.store->ReportScores(players[w], {{key, 100 * w + i, i, i}}, nullptr, outcomes).ok()) ++failures;
        if (!f.store->AddEvents(players[w], key, {{"level", "level_state", "pass", i, false}}, i, duplicate).ok())
          ++failures;
      }
    });
  }
  RunQueuedTogether(f.path, calls);
  ASSERT_EQ(failures.load(), 0);
  const SqliteStore::WriteCounts after = f.store->Counts();
  // 16 writers, 25 rounds and 2 writes a round make 800.
  EXPECT_EQ(after.writes - before.writes, 2 * kWriters * kEach);
  EXPECT_LT(after.commits - before.commits, after.writes - before.writes) << "no write shared a commit";

  for (int w = 0; w < kWriters; ++w) {
    LeaderboardPage page;
    ASSERT_TRUE(f.store->Leaderboard(players[w], 0, 0, page).ok());
    ASSERT_TRUE(page.me);
    // The last round holds the best total. Writer 3 ends at 324 and ranks 13th, behind the 12
    // writers with higher numbers.
    EXPECT_EQ(page.me->total, 100 * w + kEach - 1);
    EXPECT_EQ(page.me->rank, kWriters - w);
  }
  std::map<std::string, int> seen;
  ASSERT_TRUE(f.store->ForEachEvent(0, [&](const StoredEvent& e) {
    ++seen[std::to_string(e.player) + "/" + std::to_string(e.clientMs)];
  }).ok());
  // The size shows that none of the 400 events was lost, and the counts below that none was stored
  // twice.
  EXPECT_EQ(seen.size(), static_cast<size_t>(kWriters * kEach));
  for (const auto& [event, count] : seen) EXPECT_EQ(count, 1) << event;
}

// A COMMIT the disk cannot take fails every write of its group, and none of
// them is stored: retried, each is new.
TEST(SqliteGroupCommitTest, FailedCommitFailsTheWholeGroup) {
  GroupFixture f(OneGroup());
  constexpr int kSmall = 8;
  int64_t big = f.Player("big");
  std::vector<int64_t> players;
  for (int i = 0; i < kSmall; ++i) players.push_back(f.Player("small-" + std::to_string(i)));
  // Held in the page cache until COMMIT writes it to the log.
  const std::map<std::string, std::string> bigFiles = {{"save.dat", std::string(1 << 20, 'x')}};

  // The small writes use slots 0 to 7 and the big one the last slot.
  std::vector<StoreStatus> got(kSmall + 1);
  std::vector<std::function<void()>> calls;
  int64_t version = 0;
  calls.push_back([&] { got[kSmall] = f.store->SaveBackup(big, 0, false, bigFiles, 1, "BIGG-0001", 1000, version); });
  for (int i = 0; i < kSmall; ++i) {
    calls.push_back([&, i] {
      std::vector<ReportOutcome> outcomes;
      got[i] = f.store->ReportScores(players[i], {{"small-" + std::to_string(i), i, 1, 1}}, nullptr, outcomes);
    });
  }
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  // Going over the file size limit raises SIGXFSZ, which by default ends the process. Ignored, it
  // lets the write fail with an error that SQLite can report. It must be in place before the limit
  // is lowered.
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  rlimit tight = before;
  // The limit is 256 KiB against a backup of 1 MiB. Only the soft limit is lowered, because a
  // process without privileges could not raise the hard one again.
  tight.rlim_cur = 256 * 1024;
  setrlimit(RLIMIT_FSIZE, &tight);
  RunQueuedTogether(f.path, calls);
  // Both settings hold for the whole process, so they are put back before any check: the probes
  // below have to write, and a failed ASSERT would leave the test early.
  setrlimit(RLIMIT_FSIZE, &before);
  sigaction(SIGXFSZ, &old, nullptr);

  EXPECT_EQ(got[kSmall].code, StoreError::Unavailable) << got[kSmall].message;
  int failedNeighbours = 0;
  for (int i = 0; i < kSmall; ++i) {
    SCOPED_TRACE("small write " + std::to_string(i));
    // Whatever its group, a write is stored exactly when it was acknowledged.
    ReportStatus again = f.ReportAgain(players[i], "small-" + std::to_string(i), i);
    // A small write may have committed in a group without the big one, so either answer is
    // allowed, as long as it matches what is stored.
    if (got[i].ok()) {
      EXPECT_EQ(again, ReportStatus::Duplicate) << "acknowledged but not stored";
    } else {
      EXPECT_EQ(got[i].code, StoreError::Unavailable) << got[i].message;
      EXPECT_EQ(again, ReportStatus::Ranked) << "failed but stored";
      ++failedNeighbours;
    }
  }
  EXPECT_GT(failedNeighbours, 0) << "the big write committed alone: the group failure was not exercised";
  // The same base version and code are accepted again, so the failed commit kept neither.
  ASSERT_TRUE(f.store->SaveBackup(big, 0, false, bigFiles, 2, "BIGG-0001", 1000, version).ok());
  EXPECT_EQ(version, 1);
}

}  // namespace
}  // namespace sls::test
