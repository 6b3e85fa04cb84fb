// The store every contract test runs on: SWIPELEGION_TEST_STORE names it
// ("postgresql://..." with SWIPELEGION_TEST_REDIS), else a fresh SQLite file
// in a temporary folder per test. A backend other than SQLite registers a
// TestBackend maker for its URL prefix (see RegisterTestBackend) that empties
// its database before each test; such a backend is shared, so its tests run
// one at a time (one process, no ctest -j).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "server/store/Store.h"

namespace sls::test {

class TestBackend {
 public:
  virtual ~TestBackend() = default;
  virtual std::string Url() const = 0;
  virtual std::string RedisUrl() const { return ""; }
  // Empties the backend: called with no store open.
  virtual void Reset() = 0;
  // Writes `version` as the schema version behind the store's back (no store
  // open). False: the backend cannot, the test is skipped.
  virtual bool ForceSchemaVersion(int version, std::string& error) = 0;
  virtual bool IsSqlite() const { return false; }
};

using TestBackendMaker = std::function<std::unique_ptr<TestBackend>(const std::string& url, const std::string& redis)>;

struct TestBackendEntry {
  std::string prefix;
  TestBackendMaker make;
};

inline std::vector<TestBackendEntry>& TestBackends() {
  static std::vector<TestBackendEntry> entries;
  return entries;
}

// For a static initialiser in the backend's own test file:
//   static const bool registered = RegisterTestBackend("postgresql://", ...);
inline bool RegisterTestBackend(std::string prefix, TestBackendMaker make) {
  TestBackends().push_back({std::move(prefix), std::move(make)});
  return true;
}

// A temporary folder removed with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "slstore-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    mPath = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(mPath, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return mPath; }
  std::string file(const std::string& name) const { return mPath + "/" + name; }

 private:
  std::string mPath;
};

class SqliteTestBackend final : public TestBackend {
 public:
  std::string Url() const override { return "sqlite:" + File(); }
  void Reset() override {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(File() + suffix, ec);
  }
  bool ForceSchemaVersion(int version, std::string& error) override;
  bool IsSqlite() const override { return true; }
  std::string File() const { return mDir.file("data/server.db"); }
  const ScratchDir& dir() const { return mDir; }

 private:
  ScratchDir mDir;
};

inline bool SqliteTestBackend::ForceSchemaVersion(int version, std::string& error) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(File().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
  sqlite3_stmt* stmt = nullptr;
  ok = ok && sqlite3_prepare_v2(db, "UPDATE schema_version SET version = ?1", -1, &stmt, nullptr) == SQLITE_OK;
  ok = ok && sqlite3_bind_int(stmt, 1, version) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_DONE;
  if (!ok) error = sqlite3_errmsg(db);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return ok;
}

inline std::unique_ptr<TestBackend> MakeTestBackend() {
  const char* url = std::getenv("SWIPELEGION_TEST_STORE");
  const char* redis = std::getenv("SWIPELEGION_TEST_REDIS");
  if (url == nullptr || *url == '\0' || std::string(url).rfind("sqlite", 0) == 0) {
    return std::make_unique<SqliteTestBackend>();
  }
  for (const auto& entry : TestBackends()) {
    if (std::string(url).rfind(entry.prefix, 0) == 0) return entry.make(url, redis ? redis : "");
  }
  return nullptr;
}

// A store opened on the chosen backend, emptied first.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend = MakeTestBackend();
    ASSERT_TRUE(backend) << "no test backend for SWIPELEGION_TEST_STORE";
    backend->Reset();
    Open();
  }
  void TearDown() override { store.reset(); }

  void Open() {
    std::string error;
    store = OpenStore(backend->Url(), backend->RedisUrl(), error);
    ASSERT_TRUE(store) << error;
  }
  void Reopen() {
    store.reset();
    Open();
  }
  // Starts again from an empty backend.
  void Fresh() {
    store.reset();
    backend->Reset();
    Open();
  }

  // A player signed in from a device of its own.
  int64_t NewPlayer(const std::string& device, int64_t nowMs = 1'767'225'600'000) {
    PlayerRow row;
    StoreStatus st = store->SignIn(device, nowMs, row);
    EXPECT_TRUE(st.ok()) << st.message;
    return row.id;
  }

  // One report, ranked unless `check` says otherwise.
  ReportOutcome Report(int64_t player, const std::string& key, int64_t total, int64_t clientMs = 0,
                       const PlausibilityCheck& check = nullptr) {
    std::vector<ReportOutcome> outcomes;
    StoreStatus st = store->ReportScores(player, {ScoreReport{key, total, clientMs, clientMs}}, check, outcomes);
    EXPECT_TRUE(st.ok()) << st.message;
    EXPECT_EQ(outcomes.size(), 1u);
    return outcomes.empty() ? ReportOutcome{} : outcomes[0];
  }

  LeaderboardPage Page(int64_t player, int top = 10, int around = 2) {
    LeaderboardPage page;
    StoreStatus st = store->Leaderboard(player, top, around, page);
    EXPECT_TRUE(st.ok()) << st.message;
    return page;
  }

  std::unique_ptr<TestBackend> backend;
  std::unique_ptr<Store> store;
};

}  // namespace sls::test
