// What only the SQLite store does: files it refuses, and upgrading an older schema.
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "server/store/Migrations.h"
#include "server/store/SqliteStore.h"
#include "tests/server/StoreFixture.h"

namespace sls::test {
namespace {

// Reads the raw bytes, so that two readings can be compared exactly. A file that cannot be opened
// gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // anyone opens the file.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Runs fixed SQL on a file behind the store's back.
void RunSql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  // Runs all the statements in the string in order and stops at the first that fails.
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  // The message belongs to SQLite, so it is copied before it is freed. It is null when nothing
  // failed, which sqlite3_free accepts.
  std::string text = message ? message : "";
  sqlite3_free(message);
  sqlite3_close(db);
  // Checked last, so that the connection is closed even when the script fails. ASSERT only leaves
  // this helper; the calling test goes on.
  ASSERT_EQ(rc, SQLITE_OK) << text;
}

TEST(SqliteStoreTest, RefusesFilesItDoesNotOwnAndLeavesThemAlone) {
  struct Case {
    const char* name;
    std::string bytes;       // written first; empty: a database made by `sql`
    std::string sql;         // run on a fresh database when set
    std::string errorStart;  // after "... at PATH"
  };
  // The padding makes the text longer than the 100-byte header of a SQLite file, so it is refused
  // for its content and not for being short. The second file is a valid database with a table the
  // store did not make.
  const std::vector<Case> cases = {
      {"a text file", "{\"not\": \"a database\"}\n" + std::string(600, 'x'), "", " is not a SQLite database"},
      {"another program's database", "", "CREATE TABLE notes(id INTEGER, body TEXT); INSERT INTO notes VALUES (1, 'x');",
       " has tables but no schema version"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    std::string path = dir.file("server.db");
    if (!c.sql.empty()) {
      RunSql(path, c.sql);
    } else {
      WriteFile(path, c.bytes);
    }
    // Read once the file is complete, to show below that a refusal does not change a single byte.
    std::string before = ReadFile(path);
    std::string error;
    EXPECT_FALSE(OpenStore("sqlite:" + path, "", error));
    // The message must have the path directly followed by the reason, as in "server.db is not a
    // SQLite database".
    EXPECT_NE(error.find(path + c.errorStart), std::string::npos) << error;
    EXPECT_EQ(ReadFile(path), before);
  }
}

TEST(SqliteStoreTest, CreatesItsFolderAndNamesBadUrls) {
  ScratchDir dir;
  std::string error;
  // Neither "a" nor "b" has been made, so opening has to create both levels.
  auto store = OpenStore("sqlite:" + dir.file("a/b/server.db"), "", error);
  ASSERT_TRUE(store) << error;
  EXPECT_EQ(store->Kind(), "sqlite");
  EXPECT_TRUE(store->Ping().ok());
  EXPECT_EQ(store->SchemaVersion(), SqliteLatestSchema());

  // A scheme with no path, a scheme the store does not know, and no URL at all.
  for (const char* url : {"sqlite:", "mysql://localhost/x", ""}) {
    // Cleared each time, so that the message for one URL cannot pass for the next.
    error.clear();
    EXPECT_FALSE(OpenStore(url, "", error)) << url;
    EXPECT_FALSE(error.empty()) << url;
  }
}

// A database left at each older version upgrades on open and ranks as before.
TEST(SqliteStoreTest, OlderSchemaUpgradesInPlace) {
  for (const Migration& last : SqliteMigrations()) {
    // The newest version has nothing to upgrade. Stopping here relies on the migrations being
    // listed in ascending order.
    if (last.version == SqliteLatestSchema()) break;
    SCOPED_TRACE("from version " + std::to_string(last.version));
    ScratchDir dir;
    std::string path = dir.file("server.db");
    // Three ranked players as the first schema held them: 20 first, then 30,
    // then 20 again; the later steps up to `last` derive what they add from them.
    std::string script = SqliteMigrations().front().sql;
    // The seq column settles ties: players 1 and 3 both have 20, and player 1 got there first.
    script +=
        "INSERT INTO players(id, name, created_ms) VALUES (1, 'Player 1', 0), (2, 'Player 2', 0), (3, 'Player 3', 0);"
        "INSERT INTO score_reports(id, player, key, total, client_ms, received_ms, status) VALUES "
        "(1, 1, 'old-key-00000001', 20, 0, 0, 'ranked'), (2, 2, 'old-key-00000002', 30, 0, 0, 'ranked'), "
        "(3, 3, 'old-key-00000003', 20, 0, 0, 'ranked');"
        "INSERT INTO best_scores(player, best, seq) VALUES (1, 20, 1), (2, 30, 2), (3, 20, 3);";
    // The first step is already in the script, so only steps 2 to `last` are added; for version 1
    // there are none. They run after the inserts because they have to carry existing rows over, as
    // in a database that was in use.
    for (const Migration& m : SqliteMigrations()) {
      if (m.version > 1 && m.version <= last.version) script += m.sql;
    }
    // This must name the last step really applied, since the store goes by it when it opens the
    // file.
    script += "INSERT INTO schema_version VALUES (" + std::to_string(last.version) + ");";
    RunSql(path, script);

    std::string error;
    auto store = OpenStore("sqlite:" + path, "", error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(store->SchemaVersion(), SqliteLatestSchema());
    // Player 2 leads with 30, then player 1 with the earlier 20, then player 3.
    const std::vector<std::pair<int64_t, int64_t>> ranks = {{2, 1}, {1, 2}, {3, 3}};
    for (auto [player, rank] : ranks) {
      LeaderboardPage page;
      ASSERT_TRUE(store->Leaderboard(player, 10, 1, page).ok());
      EXPECT_EQ(page.players, 3);
      ASSERT_TRUE(page.me);
      EXPECT_EQ(page.me->rank, rank) << "player " << player;
    }
    // Counts carried over keep up with new reports: 1 leaves the tie at 20, a
    // newcomer joins it behind 3.
    std::vector<ReportOutcome> outcomes;
    ASSERT_TRUE(store->ReportScores(1, {{"upgrade-key-0001", 40, 1, 1}}, nullptr, outcomes).ok());
    PlayerRow newcomer;
    ASSERT_TRUE(store->SignIn("newcomer", 0, newcomer).ok());
    ASSERT_TRUE(store->ReportScores(newcomer.id, {{"upgrade-key-0002", 20, 1, 1}}, nullptr, outcomes).ok());
    // The totals are now 40, 30, 20 and 20, and the newcomer's 20 is the later one. The id comes
    // from the store, so it is not written out here.
    const std::vector<std::pair<int64_t, int64_t>> after = {{1, 1}, {2, 2}, {3, 3}, {newcomer.id, 4}};
    for (auto [player, rank] : after) {
      LeaderboardPage page;
      ASSERT_TRUE(store->Leaderboard(player, 10, 1, page).ok());
      ASSERT_TRUE(page.me);
      EXPECT_EQ(page.me->rank, rank) << "player " << player;
    }
  }
}

// Two processes on one file (a server and `report`, or two servers): writers
// wait for each other instead of failing.
TEST(SqliteStoreTest, TwoStoresOnOneFileWaitForEachOther) {
  ScratchDir dir;
  std::string error;
  auto first = SqliteStore::Open(dir.file("server.db"), error);
  ASSERT_TRUE(first) << error;
  // A second store on the same path stands in for another process, with nothing shared in the test
  // but the file.
  auto second = SqliteStore::Open(dir.file("server.db"), error);
  ASSERT_TRUE(second) << error;
  constexpr int kThreads = 4, kReports = 40;
  // Threads only count their failures, and the test checks the sum once they are joined.
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Threads 0 and 2 write through the first store, 1 and 3 through the second, so each store
      // also has two writers of its own.
      Store& store = t % 2 ? *second : *first;
      PlayerRow row;
      if (!store.SignIn("two-stores-" + std::to_string(t), 0, row).ok()) ++failures;
      std::vector<ReportOutcome> outcomes;
      for (int i = 1; i <= kReports; ++i) {
        // All four players send the same keys, so the ranks below need keys to be told apart by
        // player. Thread 2 reports 2001 to 2040, and the ranges of the threads never meet.
        StoreStatus st = store.ReportScores(row.id, {{"two-" + std::to_string(i) + "-padding", t * 1000 + i, i, i}},
                                            nullptr, outcomes);
        if (!st.ok()) ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  for (int t = 0; t < kThreads; ++t) {
    PlayerRow row;
    // Signs in through one store and reads through the other, so each has to see what the other
    // wrote. The best totals are 40, 1040, 2040 and 3040, which puts thread 3 first.
    ASSERT_TRUE(first->SignIn("two-stores-" + std::to_string(t), 0, row).ok());
    LeaderboardPage page;
    ASSERT_TRUE(second->Leaderboard(row.id, 0, 0, page).ok());
    ASSERT_TRUE(page.me);
    EXPECT_EQ(page.me->rank, kThreads - t);
    // Signing in again must not have added a player.
    EXPECT_EQ(page.players, kThreads);
  }
}

// A write the disk cannot take fails as retryable, stores nothing, and the
// store carries on once there is room again.
TEST(SqliteStoreTest, FullDiskFailsTheWriteAndTheStoreRecovers) {
  ScratchDir dir;
  std::string error;
  auto store = SqliteStore::Open(dir.file("server.db"), error);
  ASSERT_TRUE(store) << error;
  PlayerRow row;
  ASSERT_TRUE(store->SignIn("aa", 0, row).ok());
  const std::map<std::string, std::string> big = {{"fakeplayer.dat", std::string(1 << 20, 'x')}};

  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  // With the signal ignored, a write past the limit returns an error. Otherwise the process would
  // be ended.
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  rlimit tight = before;
  tight.rlim_cur = 256 * 1024;  // room for the small rows, not for the backup
  setrlimit(RLIMIT_FSIZE, &tight);
  int64_t version = 0;
  // Results are kept and judged only after the limit is lifted, so that no check can leave the
  // test with it still in force.
  StoreStatus full = store->SaveBackup(row.id, 0, false, big, 1, "K7PM-Q2XD", 1000, version);
  std::vector<ReportOutcome> outcomes;
  // Sent while the limit still holds: it succeeds only if the failed backup was rolled back and
  // left the connection ready for another transaction.
  StoreStatus small = store->ReportScores(row.id, {{"after-full-0001", 5, 1, 1}}, nullptr, outcomes);
  setrlimit(RLIMIT_FSIZE, &before);
  sigaction(SIGXFSZ, &old, nullptr);

  EXPECT_EQ(full.code, StoreError::Unavailable) << full.message;
  EXPECT_TRUE(small.ok()) << "a failed write must not break the next one: " << small.message;
  Backup got;
  EXPECT_EQ(store->Restore("K7PM-Q2XD", "bb", 2, true, got).code, StoreError::NotFound) << "the failed backup left a code";
  // Uses the same base version 0 and the same code as the failed attempt. Had either been kept,
  // this save would be refused or numbered 2.
  ASSERT_TRUE(store->SaveBackup(row.id, 0, false, big, 3, "K7PM-Q2XD", 1000, version).ok());
  EXPECT_EQ(version, 1) << "the failed backup must not have used a version";
  ASSERT_TRUE(store->Restore("K7PM-Q2XD", "bb", 4, true, got).ok());
  // Compares the whole 1 MiB, so a backup stored in part would show.
  EXPECT_EQ(got.files, big);
}

TEST(SqliteStoreTest, TotalsOutsideTheRankedRangeAreRefused) {
  ScratchDir dir;
  std::string error;
  auto store = SqliteStore::Open(dir.file("server.db"), error);
  ASSERT_TRUE(store) << error;
  PlayerRow row;
  ASSERT_TRUE(store->SignIn("aa", 0, row).ok());
  std::vector<ReportOutcome> outcomes;
  // The values just outside both ends: -1 and 2147483648. The shift is done in 64 bits because the
  // result does not fit an int.
  for (int64_t total : {int64_t{-1}, int64_t{1} << 31}) {
    EXPECT_EQ(store->ReportScores(row.id, {{"range-key-000001", total, 1, 1}}, nullptr, outcomes).code,
              StoreError::Invalid)
        << total;
  }
  // The largest total accepted, 2147483647, is sent under the key that was refused twice. The rank
  // below shows that the refusals did not use up the key, as a duplicate would have left the
  // player unranked.
  ASSERT_TRUE(store->ReportScores(row.id, {{"range-key-000001", (int64_t{1} << 31) - 1, 1, 1}}, nullptr, outcomes).ok());
  LeaderboardPage page;
  ASSERT_TRUE(store->Leaderboard(row.id, 1, 0, page).ok());
  ASSERT_TRUE(page.me);
  EXPECT_EQ(page.me->rank, 1);
}

}  // namespace
}  // namespace sls::test
