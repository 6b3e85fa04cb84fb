/*
 * Stores players, scores, events, backups and transfer codes in one SQLite file. Reads run on the
 * caller's thread through a pooled reader (Lease); RunWrite queues a write for the single writer
 * thread, which puts several into one transaction and answers them after the COMMIT. Helpers throw
 * SqlFailure or StatusFailure, and Guard turns these into a StoreStatus. Ranks are counted from
 * two Fenwick trees kept in tables, which must change in the same transaction as best_scores. Open
 * finishes its schema work before the writer thread starts.
 */
#include "server/store/SqliteStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "server/store/Migrations.h"
#include "server/store/PgStore.h"

namespace sls {

namespace {

// Thrown by the helpers below, turned into a StoreStatus at each method's edge.
struct SqlFailure {
  int code;
  std::string message;
};

struct StatusFailure {
  StoreStatus status;
};

[[noreturn]] void Fail(StoreError code, std::string message) { throw StatusFailure{{code, std::move(message)}}; }

// Extended result codes are switched on, so the low byte is taken to get the primary code:
// SQLITE_IOERR_READ, 266, becomes 10, SQLITE_IOERR. The listed codes say that the database cannot
// serve now; others, such as a broken constraint, count against the request.
StoreError MapCode(int code) {
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL:
    case SQLITE_NOMEM:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_READONLY:
      return StoreError::Unavailable;
    default:
      return StoreError::Invalid;
  }
}

// Used both when a code is saved and when it is looked up, so "ab-12" and "AB12" are the same
// code. The cast is needed because toupper is undefined for a negative char.
std::string NormaliseCode(const std::string& code) {
  std::string out;
  out.reserve(code.size());
  for (char c : code) {
    if (c == '-') continue;
    out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  return out;
}

std::string PlayerName(int64_t id) { return "Player " + std::to_string(id); }

// The Fenwick tree of rank_counts: totals 0 .. kRankSlots-1 in nodes 1 .. kRankSlots.
constexpr int64_t kRankSlots = int64_t{1} << 31;

}  // namespace

// One connection with its statements prepared once and kept.
class SqliteStore::Db {
 public:
  explicit Db(sqlite3* db) : mDb(db) {}
  ~Db() {
    for (auto& [sql, stmt] : mCache) sqlite3_finalize(stmt);
    sqlite3_close_v2(mDb);
  }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  sqlite3* raw() { return mDb; }

  // A statement from the cache, reset and unbound when it goes out of scope.
  class Stmt {
   public:
    Stmt(Db& db, sqlite3_stmt* stmt) : mDb(db), mStmt(stmt) {}
    // A cached statement left in the middle of its rows would keep its read open, and with it the
    // snapshot. Clearing the bindings keeps one call's values out of the next use.
    ~Stmt() {
      sqlite3_reset(mStmt);
      sqlite3_clear_bindings(mStmt);
    }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    Stmt& Bind(int i, int64_t v) {
      Check(sqlite3_bind_int64(mStmt, i, v));
      return *this;
    }
    Stmt& Bind(int i, const std::string& v) {
      Check(sqlite3_bind_text64(mStmt, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
      return *this;
    }
    // An empty string is bound as an empty blob, not as NULL, because data() of a std::string is
    // never null. SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary may be passed.
    Stmt& BindBlob(int i, const std::string& v) {
      Check(sqlite3_bind_blob64(mStmt, i, v.data(), v.size(), SQLITE_TRANSIENT));
      return *this;
    }
    // True while there is a row.
    bool Step() {
      int rc = sqlite3_step(mStmt);
      if (rc == SQLITE_ROW) return true;
      if (rc == SQLITE_DONE) return false;
      Check(rc);
      return false;
    }
    void Run() {
      while (Step()) {
      }
    }
    int64_t Int(int c) { return sqlite3_column_int64(mStmt, c); }
    // Reads text and blobs alike as bytes, so zero bytes inside survive. NULL and an empty blob
    // both give a null pointer here and so an empty string.
    std::string Text(int c) {
      const void* p = sqlite3_column_blob(mStmt, c);
      int n = sqlite3_column_bytes(mStmt, c);
      return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
    }

   private:
    void Check(int rc) {
      if (rc != SQLITE_OK) throw SqlFailure{rc, sqlite3_errmsg(mDb.raw())};
    }
    Db& mDb;
    sqlite3_stmt* mStmt;
  };

  // The cache key is the address of the text, not its content, so `sql` must be a literal or live
  // as long as the connection. Two Stmt objects for one literal share a single sqlite3_stmt: the
  // first must be out of scope before the second is made.
  Stmt Prepare(const char* sql) {
    auto it = mCache.find(sql);
    if (it == mCache.end()) {
      sqlite3_stmt* stmt = nullptr;
      int rc = sqlite3_prepare_v3(mDb, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
      if (rc != SQLITE_OK) throw SqlFailure{rc, sqlite3_errmsg(mDb)};
      it = mCache.emplace(sql, stmt).first;
    }
    return Stmt(*this, it->second);
  }

  // Runs fixed text of one or more statements (schema steps, pragmas).
  void RunScript(const char* sql) {
    const char* rest = sql;
    while (rest && *rest) {
      sqlite3_stmt* stmt = nullptr;
      const char* tail = nullptr;
      int rc = sqlite3_prepare_v2(mDb, rest, -1, &stmt, &tail);
      if (rc != SQLITE_OK) throw SqlFailure{rc, sqlite3_errmsg(mDb)};
      rest = tail;
      if (!stmt) continue;  // whitespace or a comment
      while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      }
      sqlite3_finalize(stmt);
      if (rc != SQLITE_DONE) throw SqlFailure{rc, sqlite3_errmsg(mDb)};
    }
  }

  int64_t LastId() { return sqlite3_last_insert_rowid(mDb); }
  int Changes() { return sqlite3_changes(mDb); }

 private:
  sqlite3* mDb;
  std::unordered_map<const char*, sqlite3_stmt*> mCache;  // keyed by the literal's address
};

using Db = SqliteStore::Db;

namespace {

// BEGIN on construction, ROLLBACK unless committed.
class Transaction {
 public:
  // IMMEDIATE takes SQLite's write lock at once, so what is read inside cannot be changed by
  // another writer before the COMMIT. DEFERRED only opens the transaction; the first read fixes
  // its snapshot.
  Transaction(Db& db, bool write) : mDb(db) {
    mDb.Prepare(write ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED").Run();
  }
  // SQLite rolls back by itself on some errors, such as a full disk; autocommit is then on again
  // and a ROLLBACK would fail. A destructor must not throw, so a failure here is dropped. Read
  // transactions end this way too, with nothing to undo.
  ~Transaction() {
    if (mOpen && sqlite3_get_autocommit(mDb.raw()) == 0) {
      try {
        mDb.Prepare("ROLLBACK").Run();
      } catch (const SqlFailure&) {
      }
    }
  }
  void Commit() {
    mDb.Prepare("COMMIT").Run();
    mOpen = false;
  }

 private:
  Db& mDb;
  bool mOpen = true;
};

// The border between exceptions and statuses: a StatusFailure passes its status through unchanged,
// an SqlFailure goes through MapCode, and another std::exception becomes Invalid. `what` starts
// the message in the last two cases.
template <class F>
StoreStatus Guard(const char* what, F&& body) {
  try {
    body();
    return {};
  } catch (const StatusFailure& f) {
    return f.status;
  } catch (const SqlFailure& f) {
    return {MapCode(f.code), std::string(what) + ": " + f.message};
  } catch (const std::exception& e) {
    return {StoreError::Invalid, std::string(what) + ": " + e.what()};
  }
}

void RequirePlayer(Db& db, int64_t player) {
  auto s = db.Prepare("SELECT 1 FROM players WHERE id = ?1");
  s.Bind(1, player);
  if (!s.Step()) Fail(StoreError::NotFound, "no player " + std::to_string(player));
}

// Adds `delta` players at `total` to the rank counts.
void AddRankCount(Db& db, int64_t total, int64_t delta) {
  // node & -node is the lowest set bit, which is also how many totals the node covers. Total 5
  // starts at node 6 and goes on to 8, 16 and so on up to 2^31, so one change costs at most 32
  // updates however many players there are.
  for (int64_t node = total + 1; node <= kRankSlots; node += node & -node) {
    db.Prepare("INSERT INTO rank_counts(node, n) VALUES (?1, ?2) ON CONFLICT(node) DO UPDATE SET n = n + excluded.n")
        .Bind(1, node)
        .Bind(2, delta)
        .Run();
  }
}

int64_t RankCountNode(Db& db, int64_t node) {
  auto s = db.Prepare("SELECT n FROM rank_counts WHERE node = ?1");
  s.Bind(1, node);
  return s.Step() ? s.Int(0) : 0;
}

// Ranked players whose best is `total` or lower.
int64_t CountAtMost(Db& db, int64_t total) {
  int64_t sum = 0;
  // For total 5 this adds node 6 (totals 4 and 5) and node 4 (totals 0 to 3), then reaches 0 and
  // stops. A node without a row counts as 0.
  for (int64_t node = total + 1; node > 0; node -= node & -node) sum += RankCountNode(db, node);
  return sum;
}

// The last node covers the whole range of totals, so its count is the number of ranked players:
// one row read instead of a count over the table.
int64_t RankedPlayers(Db& db) { return RankCountNode(db, kRankSlots); }

// The same per total, over the slots 1 .. kRankSlots of the players on it.
void AddTieCount(Db& db, int64_t total, int64_t slot, int64_t delta) {
  // Slot 0 would loop for ever, as it has no lowest bit to add.
  if (slot < 1) Fail(StoreError::Invalid, "a best total without a slot");
  for (int64_t node = slot; node <= kRankSlots; node += node & -node) {
    db.Prepare(
          "INSERT INTO tie_counts(total, node, n) VALUES (?1, ?2, ?3) "
          "ON CONFLICT(total, node) DO UPDATE SET n = n + excluded.n")
        .Bind(1, total)
        .Bind(2, node)
        .Bind(3, delta)
        .Run();
  }
}

// Players on `total` who reached it before the one in `slot`.
int64_t CountTieAhead(Db& db, int64_t total, int64_t slot) {
  int64_t sum = 0;
  // Starts one below the player's slot, so the player is not counted: slot 7 adds node 6 (slots 5
  // and 6) and node 4 (slots 1 to 4). Slot 1 gives 0.
  for (int64_t node = slot - 1; node > 0; node -= node & -node) {
    auto s = db.Prepare("SELECT n FROM tie_counts WHERE total = ?1 AND node = ?2");
    s.Bind(1, total).Bind(2, node);
    if (s.Step()) sum += s.Int(0);
  }
  return sum;
}

// The slot a player reaching `total` now takes: after everyone on it.
int64_t NextSlot(Db& db, int64_t total) {
  // Takes the highest slot in use plus one, not the number of players: when someone in the middle
  // has moved on, the gap stays and the others keep their order. With slots 1 and 3 taken the next
  // is 4; on an empty total it is 1.
  auto s = db.Prepare("SELECT coalesce(max(slot), 0) + 1 FROM best_scores WHERE best = ?1");
  s.Bind(1, total);
  s.Step();
  int64_t slot = s.Int(0);
  if (slot > kRankSlots) Fail(StoreError::Invalid, "too many players on one total");
  return slot;
}

// Moves `player` from `from` (its total and slot; none: not ranked yet) to `total`.
void PlaceBest(Db& db, int64_t player, std::optional<std::pair<int64_t, int64_t>> from, int64_t total, int64_t seq) {
  // Must run inside a write transaction: best_scores and both trees change together, or the ranks
  // go wrong. The caller passes a total above the old best, so the player's own row is not among
  // those NextSlot looks at.
  int64_t slot = NextSlot(db, total);
  if (from) {
    db.Prepare("UPDATE best_scores SET best = ?2, seq = ?3, slot = ?4 WHERE player = ?1")
        .Bind(1, player)
        .Bind(2, total)
        .Bind(3, seq)
        .Bind(4, slot)
        .Run();
    // The old place leaves both trees under the total and slot it was added with; other values
    // would leave counts behind.
    AddRankCount(db, from->first, -1);
    AddTieCount(db, from->first, from->second, -1);
  } else {
    db.Prepare("INSERT INTO best_scores(player, best, seq, slot) VALUES (?1, ?2, ?3, ?4)")
        .Bind(1, player)
        .Bind(2, total)
        .Bind(3, seq)
        .Bind(4, slot)
        .Run();
  }
  AddRankCount(db, total, 1);
  AddTieCount(db, total, slot, 1);
}

int ReadSchemaVersion(Db& db, bool& hasTables) {
  hasTables = false;
  {
    auto s = db.Prepare("SELECT count(*) FROM sqlite_master WHERE type = 'table'");
    if (s.Step()) hasTables = s.Int(0) > 0;
  }
  {
    auto s = db.Prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'schema_version'");
    if (!s.Step()) return 0;
  }
  auto s = db.Prepare("SELECT coalesce(max(version), 0) FROM schema_version");
  return s.Step() ? static_cast<int>(s.Int(0)) : 0;
}

std::string NewerSchemaMessage(const std::string& path, int found) {
  return "the database at " + path + " has schema version " + std::to_string(found) +
         "; this server knows up to " + std::to_string(SqliteLatestSchema()) + ": upgrade the server";
}

}  // namespace

SqliteStore::SqliteStore(std::string path, SqliteOptions options) : mPath(std::move(path)), mOptions(options) {}

SqliteStore::~SqliteStore() {
  // The thread exists only once Open has got through, hence the test. mStopping is set under the
  // queue lock so that the writer cannot miss it between its check and its wait. The join comes
  // before the connections are closed, because the thread still answers what is queued.
  if (mWriterThread.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mQueueLock);
      mStopping = true;
    }
    mQueueChanged.notify_one();
    mWriterThread.join();
  }
  mIdle.clear();
  mWriter.reset();  // the last connection to close checkpoints the WAL
}

std::unique_ptr<Db> SqliteStore::OpenConnection(bool reader, std::string& error) const {
  sqlite3* raw = nullptr;
  // NOMUTEX leaves out SQLite's own lock on the connection, so only one thread at a time may use
  // it: a Lease has its reader to itself, and the writer connection belongs to the writer thread.
  // A reader does not create a missing file.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (reader ? 0 : SQLITE_OPEN_CREATE);
  int rc = sqlite3_open_v2(mPath.c_str(), &raw, flags, nullptr);
  auto db = std::make_unique<Db>(raw);  // closes `raw` even when the open failed
  if (rc != SQLITE_OK) {
    error = "cannot open the database at " + mPath + ": " + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
    return nullptr;
  }
  sqlite3_busy_timeout(raw, mOptions.busyTimeoutMs);
  sqlite3_extended_result_codes(raw, 1);
  return db;
}

std::unique_ptr<SqliteStore> SqliteStore::Open(const std::string& path, std::string& error,
                                               const SqliteOptions& options) {
  if (path.empty()) {
    error = "the SQLite store needs a file path (sqlite:PATH)";
    return nullptr;
  }
  if (sqlite3_threadsafe() == 0) {
    error = "this SQLite library was built without thread support";
    return nullptr;
  }
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) {
    std::filesystem::create_directories(parent, ec);
    if (ec) {
      error = "cannot create the folder " + parent.string() + ": " + ec.message();
      return nullptr;
    }
  }
  std::unique_ptr<SqliteStore> store(new SqliteStore(path, options));
  store->mWriter = store->OpenConnection(false, error);
  if (!store->mWriter) return nullptr;
  Db& db = *store->mWriter;

  // Look before writing anything: a foreign or newer file stays as it is.
  bool hasTables = false;
  int found = 0;
  try {
    found = ReadSchemaVersion(db, hasTables);
  } catch (const SqlFailure& f) {
    if ((f.code & 0xff) == SQLITE_NOTADB) {
      error = "the file at " + path + " is not a SQLite database; it was left as it is";
    } else {
      error = "cannot read the database at " + path + ": " + f.message;
    }
    return nullptr;
  }
  if (found > SqliteLatestSchema()) {
    error = NewerSchemaMessage(path, found);
    return nullptr;
  }
  if (found == 0 && hasTables) {
    error = "the database at " + path + " has tables but no schema version: it belongs to another program";
    return nullptr;
  }

  int step = 0;
  try {
    {
      auto s = db.Prepare("PRAGMA journal_mode = WAL");
      if (!s.Step() || s.Text(0) != "wal") {
        error = "cannot switch the database at " + path + " to WAL mode";
        return nullptr;
      }
    }
    // Set before the transaction below, because SQLite ignores foreign_keys inside one and refuses
    // a change of synchronous there. NORMAL may lose the last commits in a power cut but keeps the
    // database consistent; FULL syncs the WAL at each commit.
    db.RunScript(options.fullSync ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL");
    db.RunScript("PRAGMA foreign_keys = ON");
    db.RunScript("PRAGMA journal_size_limit = 67108864");  // a WAL grown by a burst shrinks back

    Transaction tx(db, true);
    found = ReadSchemaVersion(db, hasTables);  // another process may have migrated meanwhile
    if (found > SqliteLatestSchema()) {
      error = NewerSchemaMessage(path, found);
      return nullptr;
    }
    // The steps and the new version number share one transaction, so a failing step leaves the
    // database at its old version. The list must run upwards, since the last step run is the
    // number stored: a database at 2 with steps 1 to 4 runs 3 and 4 and stores 4.
    for (const Migration& m : SqliteMigrations()) {
      if (m.version <= found) continue;
      step = m.version;
      db.RunScript(m.sql);
    }
    if (step != 0) {
      db.Prepare("DELETE FROM schema_version").Run();
      db.Prepare("INSERT INTO schema_version(version) VALUES (?1)").Bind(1, step).Run();
    }
    tx.Commit();
    store->mSchema = SqliteLatestSchema();
    // From here on the writer connection is used by this thread alone, so it starts only after the
    // COMMIT. The raw pointer stays valid when the unique_ptr is returned, and the destructor
    // joins the thread.
    store->mWriterThread = std::thread([s = store.get()] { s->WriterLoop(); });
  } catch (const SqlFailure& f) {
    error = step ? "schema step " + std::to_string(step) + " failed on " + path + ": " + f.message
                 : "cannot prepare the database at " + path + ": " + f.message;
    return nullptr;
  }
  return store;
}

SqliteStore::Lease::Lease(SqliteStore& store) : mStore(store) {
  {
    std::lock_guard<std::mutex> lock(store.mPoolLock);
    if (!store.mIdle.empty()) {
      mDb = std::move(store.mIdle.back());
      store.mIdle.pop_back();
      return;
    }
  }
  std::string error;
  mDb = store.OpenConnection(true, error);
  if (!mDb) throw StatusFailure{{StoreError::Unavailable, error}};
  try {
    // With query_only SQLite refuses a write on this connection, which would otherwise go round
    // the writer thread's queue.
    mDb->RunScript("PRAGMA query_only = ON");
  } catch (const SqlFailure& f) {
    throw StatusFailure{{StoreError::Unavailable, "cannot set up a reader: " + f.message}};
  }
}

SqliteStore::Lease::~Lease() {
  if (!mDb) return;
  if (sqlite3_get_autocommit(mDb->raw()) == 0) return;  // left inside a transaction: drop it
  std::lock_guard<std::mutex> lock(mStore.mPoolLock);
  mStore.mIdle.push_back(std::move(mDb));
}

StoreStatus SqliteStore::Ping() {
  return Guard("ping", [&] {
    Lease lease(*this);
    lease.db().Prepare("SELECT 1").Run();
  });
}

// One queued write, living on the stack of the thread that waits in RunWrite. `body` points to
// that caller's function, so the writer must not touch either once `done` is set and the queue
// lock is free.
struct SqliteStore::PendingWrite {
  const char* what;
  const std::function<void(Db&)>* body;
  StoreStatus status;
  bool done = false;                 // set under mQueueLock by the writer thread
  std::condition_variable answered;  // notified under mQueueLock: the waiter may return at once
};

// Blocks until the group with this write has committed or failed. `body` runs on the writer thread
// and may use the caller's locals by reference, because the caller is waiting. It must not call
// RunWrite itself: the writer thread would then wait for itself for ever.
StoreStatus SqliteStore::RunWrite(const char* what, const std::function<void(Db&)>& body) {
  PendingWrite write{what, &body, {}, false, {}};
  std::unique_lock<std::mutex> lock(mQueueLock);
  mQueue.push_back(&write);
  mQueueChanged.notify_one();
  write.answered.wait(lock, [&] { return write.done; });
  return write.status;
}

void SqliteStore::WriterLoop() {
  std::unique_lock<std::mutex> lock(mQueueLock);
  for (;;) {
    mQueueChanged.wait(lock, [&] { return mStopping || !mQueue.empty(); });
    if (mQueue.empty()) return;  // stopping, every write answered
    lock.unlock();
    RunGroup();
    lock.lock();
  }
}

void SqliteStore::RunGroup() {
  // Returns the oldest write, or null at once: a group takes in what is already queued and does
  // not wait for more. The queue lock is held only for this, so other threads can queue writes
  // while a group runs.
  auto next = [&]() -> PendingWrite* {
    std::lock_guard<std::mutex> lock(mQueueLock);
    if (mQueue.empty()) return nullptr;
    PendingWrite* w = mQueue.front();
    mQueue.pop_front();
    return w;
  };
  std::vector<PendingWrite*> group;
  if (PendingWrite* first = next()) group.push_back(first);
  if (group.empty()) return;

  Db& db = *mWriter;
  StoreStatus failed;  // set: nothing of the group is stored, every write gets it
  try {
    db.Prepare("BEGIN IMMEDIATE").Run();
    auto start = std::chrono::steady_clock::now();
    auto budget = std::chrono::microseconds(mOptions.groupMaxMicros);
    for (size_t i = 0;; ++i) {
      PendingWrite& w = *group[i];
      // A savepoint for each write lets a failed one be undone without touching the others of its
      // group.
      db.Prepare("SAVEPOINT one_write").Run();
      w.status = Guard(w.what, [&] { (*w.body)(db); });
      if (sqlite3_get_autocommit(db.raw()) != 0) {
        // SQLite dropped the whole transaction (disk full, I/O error): the
        // writes before this one went with it.
        failed = w.status.ok() ? StoreStatus{StoreError::Unavailable, "the transaction was lost"}
                               : StoreStatus{w.status.code, "the transaction was lost: " + w.status.message};
        break;
      }
      // ROLLBACK TO undoes the write but keeps the savepoint open, so RELEASE follows in both
      // cases.
      if (!w.status.ok()) db.Prepare("ROLLBACK TO one_write").Run();
      db.Prepare("RELEASE one_write").Run();
      // Both limits are looked at after a write has run, so even a budget of zero stores one write
      // per commit.
      if (static_cast<int>(group.size()) >= mOptions.groupMaxWrites) break;
      if (std::chrono::steady_clock::now() - start >= budget) break;
      PendingWrite* more = next();
      if (!more) break;
      group.push_back(more);
    }
    // No caller has seen its status yet. If the COMMIT fails, `failed` replaces the status of each
    // write in the group, including those whose own body went well.
    if (failed.ok()) db.Prepare("COMMIT").Run();
  } catch (const SqlFailure& f) {
    failed = {MapCode(f.code), f.message};
  } catch (const std::exception& e) {  // out of memory: answer the group rather than leave it waiting
    failed = {StoreError::Unavailable, e.what()};
  }
  if (!failed.ok() && sqlite3_get_autocommit(db.raw()) == 0) {
    try {
      db.Prepare("ROLLBACK").Run();
    } catch (const SqlFailure&) {
    }
  }
  {
    std::lock_guard<std::mutex> lock(mQueueLock);
    if (failed.ok()) {
      ++mCounts.commits;
      for (PendingWrite* w : group) mCounts.writes += w->status.ok() ? 1 : 0;
    }
    for (PendingWrite* w : group) {
      if (!failed.ok()) w->status = {failed.code, std::string(w->what) + ": " + failed.message};
      w->done = true;
      w->answered.notify_one();
    }
  }
}

SqliteStore::WriteCounts SqliteStore::Counts() const {
  std::lock_guard<std::mutex> lock(mQueueLock);
  return mCounts;
}

StoreStatus SqliteStore::SignIn(const std::string& deviceHash, int64_t nowMs, PlayerRow& out) {
  if (deviceHash.empty()) return {StoreError::Invalid, "sign-in without a device"};
  // Looked up twice: first on a reader, so that a known device need not wait for the writer, then
  // again inside the write, since another request with the same device may have signed in
  // meanwhile.
  auto findExisting = [&](Db& db) {
    auto s = db.Prepare(
        "SELECT p.id, p.name, p.created_ms FROM devices d JOIN players p ON p.id = d.player WHERE d.hash = ?1");
    s.Bind(1, deviceHash);
    if (!s.Step()) return false;
    out = PlayerRow{s.Int(0), s.Text(1), s.Int(2)};
    return true;
  };
  bool found = false;
  StoreStatus read = Guard("sign-in", [&] {
    Lease lease(*this);
    Transaction tx(lease.db(), false);
    found = findExisting(lease.db());
  });
  if (!read.ok() || found) return read;
  return RunWrite("sign-in", [&](Db& db) {
    if (findExisting(db)) return;  // signed in meanwhile
    db.Prepare("INSERT INTO players(name, created_ms) VALUES ('', ?1)").Bind(1, nowMs).Run();
    int64_t id = db.LastId();
    std::string name = PlayerName(id);
    db.Prepare("UPDATE players SET name = ?1 WHERE id = ?2").Bind(1, name).Bind(2, id).Run();
    db.Prepare("INSERT INTO devices(hash, player, joined_ms) VALUES (?1, ?2, ?3)")
        .Bind(1, deviceHash)
        .Bind(2, id)
        .Bind(3, nowMs)
        .Run();
    out = PlayerRow{id, name, nowMs};
  });
}

StoreStatus SqliteStore::GetPlayer(int64_t player, PlayerRow& out) {
  return Guard("player", [&] {
    Lease lease(*this);
    auto s = lease.db().Prepare("SELECT id, name, created_ms FROM players WHERE id = ?1");
    s.Bind(1, player);
    if (!s.Step()) Fail(StoreError::NotFound, "no player " + std::to_string(player));
    out = PlayerRow{s.Int(0), s.Text(1), s.Int(2)};
  });
}

StoreStatus SqliteStore::ReportScores(int64_t player, const std::vector<ScoreReport>& reports,
                                      const PlausibilityCheck& check, std::vector<ReportOutcome>& outcomes) {
  // The reports form one write: a Fail on one of them undoes those before it. The results are
  // gathered here, in the order of the reports, and handed over only after the COMMIT, so on
  // failure `outcomes` stays as it was.
  std::vector<ReportOutcome> result;
  StoreStatus status = RunWrite("score reports", [&](Db& db) {
    RequirePlayer(db, player);
    for (const ScoreReport& r : reports) {
      if (r.key.empty()) Fail(StoreError::Invalid, "a score report without a key");
      if (r.total < 0 || r.total >= kRankSlots) Fail(StoreError::Invalid, "a total out of range");
      {
        // Also finds a key stored earlier in this same call, so a report listed twice is stored
        // once. The stored reason goes back with the duplicate: empty if the report was ranked,
        // else why it was kept aside.
        auto s = db.Prepare("SELECT reason FROM score_reports WHERE player = ?1 AND key = ?2");
        s.Bind(1, player).Bind(2, r.key);
        if (s.Step()) {
          result.push_back({ReportStatus::Duplicate, s.Text(0)});
          continue;
        }
      }
      std::string reason;
      // The new report is compared with the player's last ranked one, so a report kept aside does
      // not become the measure for the next. Without a check the report is ranked.
      if (check) {
        std::optional<LastReport> previous;
        auto s = db.Prepare(
            "SELECT total, client_ms FROM score_reports WHERE player = ?1 AND status = 'ranked' "
            "ORDER BY id DESC LIMIT 1");
        s.Bind(1, player);
        if (s.Step()) previous = LastReport{s.Int(0), s.Int(1)};
        reason = check(previous ? &*previous : nullptr, r);
      }
      bool ranked = reason.empty();
      db.Prepare(
            "INSERT INTO score_reports(player, key, total, client_ms, received_ms, status, reason) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
          .Bind(1, player)
          .Bind(2, r.key)
          .Bind(3, r.total)
          .Bind(4, r.clientMs)
          .Bind(5, r.receivedMs)
          .Bind(6, std::string(ranked ? "ranked" : "kept_aside"))
          .Bind(7, reason)
          .Run();
      if (ranked) {
        int64_t seq = db.LastId();
        std::optional<std::pair<int64_t, int64_t>> best;  // total, slot
        {
          auto s = db.Prepare("SELECT best, slot FROM best_scores WHERE player = ?1");
          s.Bind(1, player);
          if (s.Step()) best = std::make_pair(s.Int(0), s.Int(1));
        }
        // Only a higher total moves the player. Reporting an equal one again keeps the earlier
        // slot, so a player does not fall behind others who reached the same total later.
        if (!best || r.total > best->first) PlaceBest(db, player, best, r.total, seq);
        result.push_back({ReportStatus::Ranked, ""});
      } else {
        result.push_back({ReportStatus::KeptAside, reason});
      }
    }
  });
  if (status.ok()) outcomes = std::move(result);
  return status;
}

StoreStatus SqliteStore::Leaderboard(int64_t player, int top, int around, LeaderboardPage& out) {
  if (top < 0 || around < 0) return {StoreError::Invalid, "negative leaderboard size"};
  LeaderboardPage page;
  StoreStatus status = Guard("leaderboard", [&] {
    Lease lease(*this);
    Db& db = lease.db();
    Transaction tx(db, false);  // one snapshot for every part of the page
    page.players = RankedPlayers(db);
    {
      auto s = db.Prepare(
          "SELECT b.player, p.name, b.best FROM best_scores b JOIN players p ON p.id = b.player "
          "ORDER BY b.best DESC, b.slot ASC LIMIT ?1");
      s.Bind(1, top);
      int64_t rank = 0;
      while (s.Step()) page.top.push_back(RankRow{++rank, s.Int(0), s.Text(1), s.Int(2)});
    }
    int64_t best = 0, slot = 0;
    {
      auto s = db.Prepare("SELECT b.best, b.slot, p.name FROM best_scores b JOIN players p ON p.id = b.player "
                          "WHERE b.player = ?1");
      s.Bind(1, player);
      if (!s.Step()) return;  // not ranked: no row, nothing around
      best = s.Int(0);
      slot = s.Int(1);
      page.me = RankRow{0, player, s.Text(2), best};
    }
    // One, plus everyone with a higher total, plus those who reached the same total earlier. With
    // 10 players, 7 of them at or below this best and 2 ahead on it, the rank is 1 + (10 - 7) + 2
    // = 6.
    page.me->rank = 1 + (page.players - CountAtMost(db, best)) + CountTieAhead(db, best, slot);
    // Ahead of me, nearest first: the same total reached earlier, then higher totals.
    std::vector<RankRow> ahead;
    // Appends rows until there are `around` of them, so the second call for a side only fills what
    // the first left open. The rank follows from the position: for a player at rank 6, firstRank 5
    // and step -1 give 5, 4, 3.
    auto collect = [&](const char* sql, std::vector<RankRow>& rows, int64_t firstRank, int64_t step) {
      if (static_cast<int>(rows.size()) >= around) return;
      auto s = db.Prepare(sql);
      // The statements that name ?1 and ?3 but not ?2 accept this too, since SQLite counts
      // parameters up to the highest number named.
      s.Bind(1, best).Bind(2, slot).Bind(3, around - static_cast<int64_t>(rows.size()));
      while (s.Step()) {
        int64_t rank = firstRank + step * static_cast<int64_t>(rows.size());
        rows.push_back(RankRow{rank, s.Int(0), s.Text(1), s.Int(2)});
      }
    };
    int64_t me = page.me->rank;
    collect(
        "SELECT b.player, p.name, b.best FROM best_scores b JOIN players p ON p.id = b.player "
        "WHERE b.best = ?1 AND b.slot < ?2 ORDER BY b.slot DESC LIMIT ?3",
        ahead, me - 1, -1);
    collect(
        "SELECT b.player, p.name, b.best FROM best_scores b JOIN players p ON p.id = b.player "
        "WHERE b.best > ?1 ORDER BY b.best ASC, b.slot DESC LIMIT ?3",
        ahead, me - 1, -1);
    std::vector<RankRow> behind;
    collect(
        "SELECT b.player, p.name, b.best FROM best_scores b JOIN players p ON p.id = b.player "
        "WHERE b.best = ?1 AND b.slot > ?2 ORDER BY b.slot ASC LIMIT ?3",
        behind, me + 1, 1);
    collect(
        "SELECT b.player, p.name, b.best FROM best_scores b JOIN players p ON p.id = b.player "
        "WHERE b.best < ?1 ORDER BY b.best DESC, b.slot ASC LIMIT ?3",
        behind, me + 1, 1);
    // `ahead` was gathered nearest first, so it is reversed to make the page run from better to
    // worse ranks.
    page.around.assign(ahead.rbegin(), ahead.rend());
    page.around.push_back(*page.me);
    page.around.insert(page.around.end(), behind.begin(), behind.end());
  });
  if (status.ok()) out = std::move(page);
  return status;
}

StoreStatus SqliteStore::AddEvents(int64_t player, const std::string& key, const std::vector<EventRow>& events,
                                   int64_t receivedMs, bool& duplicate) {
  if (key.empty()) return {StoreError::Invalid, "an event batch without a key"};
  bool dup = false;
  StoreStatus status = RunWrite("events", [&](Db& db) {
    RequirePlayer(db, player);
    db.Prepare(
          "INSERT INTO event_batches(player, key, received_ms, events) VALUES (?1, ?2, ?3, ?4) "
          "ON CONFLICT(player, key) DO NOTHING")
        .Bind(1, player)
        .Bind(2, key)
        .Bind(3, receivedMs)
        .Bind(4, static_cast<int64_t>(events.size()))
        .Run();
    // No changed row means that a batch with this player and key is already stored, so the clause
    // did nothing. LastId would then not name a new batch, hence the return before it is read.
    if (db.Changes() == 0) {
      dup = true;
      return;  // stored before: nothing to add
    }
    // Taken before the loop, as each event insert changes the last id.
    int64_t batch = db.LastId();
    for (const EventRow& e : events) {
      db.Prepare(
            "INSERT INTO events(batch, player, name, param, value, client_ms, received_ms, clamped) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
          .Bind(1, batch)
          .Bind(2, player)
          .Bind(3, e.name)
          .Bind(4, e.param)
          .Bind(5, e.value)
          .Bind(6, e.clientMs)
          .Bind(7, receivedMs)
          .Bind(8, static_cast<int64_t>(e.clamped ? 1 : 0))
          .Run();
    }
  });
  if (status.ok()) duplicate = dup;
  return status;
}

StoreStatus SqliteStore::SaveBackup(int64_t player, int64_t base, bool force,
                                    const std::map<std::string, std::string>& files, int64_t nowMs,
                                    const std::string& code, int64_t codeExpiresMs, int64_t& version) {
  std::string normalised = NormaliseCode(code);
  if (normalised.empty()) return {StoreError::Invalid, "a backup without a transfer code"};
  return RunWrite("backup", [&](Db& db) {
    RequirePlayer(db, player);
    int64_t stored = 0;
    {
      auto s = db.Prepare("SELECT version FROM backups WHERE player = ?1");
      s.Bind(1, player);
      if (s.Step()) stored = s.Int(0);
    }
    // With 4 stored, base 3 is a conflict and base 4 is saved as 5; `force` saves 5 in both cases.
    // On a conflict the caller finds the stored version in `version`. A player without a backup
    // counts as version 0.
    if (base < stored && !force) {
      version = stored;
      Fail(StoreError::Conflict, "backup version " + std::to_string(stored) + " is newer than base " +
                                     std::to_string(base));
    }
    int64_t next = stored + 1;
    db.Prepare(
          "INSERT INTO backups(player, version, saved_ms) VALUES (?1, ?2, ?3) "
          "ON CONFLICT(player) DO UPDATE SET version = excluded.version, saved_ms = excluded.saved_ms")
        .Bind(1, player)
        .Bind(2, next)
        .Bind(3, nowMs)
        .Run();
    // The old files go first, so a file that is missing from the new backup does not live on from
    // the former one.
    db.Prepare("DELETE FROM backup_files WHERE player = ?1").Bind(1, player).Run();
    for (const auto& [name, data] : files) {
      db.Prepare("INSERT INTO backup_files(player, name, data) VALUES (?1, ?2, ?3)")
          .Bind(1, player)
          .Bind(2, name)
          .BindBlob(3, data)
          .Run();
    }
    // The player's former codes end with the backup they were made for. An expired code of another
    // player may be taken over; a live one makes the save fail below, and that undoes the new
    // backup as well.
    db.Prepare("DELETE FROM transfer_codes WHERE player = ?1 OR (code = ?2 AND expires_ms <= ?3)")
        .Bind(1, player)
        .Bind(2, normalised)
        .Bind(3, nowMs)
        .Run();
    {
      auto s = db.Prepare("SELECT 1 FROM transfer_codes WHERE code = ?1");
      s.Bind(1, normalised);
      if (s.Step()) Fail(StoreError::Invalid, "the transfer code is in use: make another");
    }
    db.Prepare("INSERT INTO transfer_codes(code, player, version, expires_ms) VALUES (?1, ?2, ?3, ?4)")
        .Bind(1, normalised)
        .Bind(2, player)
        .Bind(3, next)
        .Bind(4, codeExpiresMs)
        .Run();
    version = next;
  });
}

StoreStatus SqliteStore::Restore(const std::string& code, const std::string& deviceHash, int64_t nowMs, bool join,
                                 Backup& out) {
  if (join && deviceHash.empty()) return {StoreError::Invalid, "a restore without a device"};
  std::string normalised = NormaliseCode(code);
  Backup backup;
  StoreStatus status = RunWrite("restore", [&](Db& db) {
    {
      // A code is live while expires_ms lies after now, the exact opposite of the test by which
      // SaveBackup clears another player's code, so a code is never live and free at the same
      // moment.
      auto s = db.Prepare("SELECT player, version FROM transfer_codes WHERE code = ?1 AND expires_ms > ?2");
      s.Bind(1, normalised).Bind(2, nowMs);
      if (!s.Step()) Fail(StoreError::NotFound, "no live transfer code");
      backup.player = s.Int(0);
      backup.version = s.Int(1);
    }
    {
      // Only the newest backup of a player is kept, so the code's version must still be the stored
      // one; otherwise the files read below would belong to another version.
      auto s = db.Prepare("SELECT saved_ms FROM backups WHERE player = ?1 AND version = ?2");
      s.Bind(1, backup.player).Bind(2, backup.version);
      if (!s.Step()) Fail(StoreError::NotFound, "the code's backup was replaced");
      backup.savedMs = s.Int(0);
    }
    {
      auto s = db.Prepare("SELECT name, data FROM backup_files WHERE player = ?1");
      s.Bind(1, backup.player);
      while (s.Step()) backup.files.emplace(s.Text(0), s.Text(1));
    }
    if (!join) return;
    // Joining moves a device that is already known: its row is pointed at the backup's player, so
    // one device hash belongs to one player at a time.
    db.Prepare(
          "INSERT INTO devices(hash, player, joined_ms) VALUES (?1, ?2, ?3) "
          "ON CONFLICT(hash) DO UPDATE SET player = excluded.player, joined_ms = excluded.joined_ms")
        .Bind(1, deviceHash)
        .Bind(2, backup.player)
        .Bind(3, nowMs)
        .Run();
  });
  if (status.ok()) out = std::move(backup);
  return status;
}

StoreStatus SqliteStore::ForEachEvent(int64_t fromMs, const std::function<void(const StoredEvent&)>& fn) {
  return Guard("events read", [&] {
    Lease lease(*this);
    Db& db = lease.db();
    Transaction tx(db, false);
    auto s = db.Prepare(
        "SELECT player, name, param, value, client_ms, received_ms, clamped FROM events "
        "WHERE received_ms >= ?1 ORDER BY received_ms, id");
    s.Bind(1, fromMs);
    // One row object serves the whole walk, so `fn` must copy what it wants to keep. The read
    // transaction stays open while `fn` runs: the rows come from one snapshot, but a long walk
    // keeps the WAL from being reset.
    StoredEvent e;
    while (s.Step()) {
      e.player = s.Int(0);
      e.name = s.Text(1);
      e.param = s.Text(2);
      e.value = s.Text(3);
      e.clientMs = s.Int(4);
      e.receivedMs = s.Int(5);
      e.clamped = s.Int(6) != 0;
      fn(e);
    }
  });
}

StoreStatus SqliteStore::KeptAside(int limit, std::vector<KeptAsideRow>& out) {
  std::vector<KeptAsideRow> rows;
  StoreStatus status = Guard("kept aside", [&] {
    Lease lease(*this);
    auto s = lease.db().Prepare(
        "SELECT player, key, total, client_ms, received_ms, reason FROM score_reports "
        "WHERE status = 'kept_aside' ORDER BY id DESC LIMIT ?1");
    s.Bind(1, static_cast<int64_t>(limit));
    while (s.Step()) rows.push_back(KeptAsideRow{s.Int(0), s.Text(1), s.Int(2), s.Int(3), s.Int(4), s.Text(5)});
  });
  if (status.ok()) out = std::move(rows);
  return status;
}

StoreStatus SqliteStore::CountPlayers(int64_t& players) {
  return Guard("player count", [&] {
    Lease lease(*this);
    auto s = lease.db().Prepare("SELECT count(*) FROM players");
    s.Step();
    players = s.Int(0);
  });
}

StoreStatus SqliteStore::SeedPlayers(int64_t count, int64_t maxTotal, uint64_t seed, int64_t nowMs) {
  if (count < 0 || maxTotal < 0 || maxTotal >= kRankSlots) return {StoreError::Invalid, "seed size out of range"};
  return RunWrite("seed", [&](Db& db) {
    // Seeded players reach their totals now, in seed order: their order
    // numbers are taken from the report ids, which then continue above them.
    int64_t base = 0;
    bool hasSequence = false;
    {
      // SQLite keeps the last id of an AUTOINCREMENT table here and has no row for it before the
      // first insert. With base 100 and 3 seeded players the order numbers are 101 to 103, and the
      // next report gets 104.
      auto s = db.Prepare("SELECT seq FROM sqlite_sequence WHERE name = 'score_reports'");
      if (s.Step()) {
        base = s.Int(0);
        hasSequence = true;
      }
    }
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<int64_t> totals(0, maxTotal);
    // A player touches up to 32 nodes in each tree, and the high nodes are shared by many players.
    // Summing in memory first means that a node is written once, not once per player.
    std::unordered_map<int64_t, int64_t> rankNodes;  // rank_counts node -> players added
    std::map<std::pair<int64_t, int64_t>, int64_t> tieNodes;  // (total, node) -> players added
    std::unordered_map<int64_t, int64_t> nextSlot;
    for (int64_t i = 0; i < count; ++i) {
      db.Prepare("INSERT INTO players(name, created_ms) VALUES ('', ?1)").Bind(1, nowMs).Run();
      int64_t id = db.LastId();
      int64_t total = totals(rng);
      // The database is asked for the next slot once per total; after that the number is counted
      // up here.
      auto [it, fresh] = nextSlot.try_emplace(total, 0);
      if (fresh) it->second = NextSlot(db, total);
      int64_t slot = it->second++;
      db.Prepare("UPDATE players SET name = ?1 WHERE id = ?2").Bind(1, PlayerName(id)).Bind(2, id).Run();
      db.Prepare("INSERT INTO best_scores(player, best, seq, slot) VALUES (?1, ?2, ?3, ?4)")
          .Bind(1, id)
          .Bind(2, total)
          .Bind(3, base + 1 + i)
          .Bind(4, slot)
          .Run();
      for (int64_t node = total + 1; node <= kRankSlots; node += node & -node) ++rankNodes[node];
      for (int64_t node = slot; node <= kRankSlots; node += node & -node) ++tieNodes[{total, node}];
    }
    for (auto [node, n] : rankNodes) {
      db.Prepare("INSERT INTO rank_counts(node, n) VALUES (?1, ?2) ON CONFLICT(node) DO UPDATE SET n = n + excluded.n")
          .Bind(1, node)
          .Bind(2, n)
          .Run();
    }
    for (const auto& [at, n] : tieNodes) {
      db.Prepare(
            "INSERT INTO tie_counts(total, node, n) VALUES (?1, ?2, ?3) "
            "ON CONFLICT(total, node) DO UPDATE SET n = n + excluded.n")
          .Bind(1, at.first)
          .Bind(2, at.second)
          .Bind(3, n)
          .Run();
    }
    if (hasSequence) {
      db.Prepare("UPDATE sqlite_sequence SET seq = ?1 WHERE name = 'score_reports'").Bind(1, base + count).Run();
    } else {
      db.Prepare("INSERT INTO sqlite_sequence(name, seq) VALUES ('score_reports', ?1)").Bind(1, base + count).Run();
    }
  });
}

// Tries the direct load for SQLite, then the one for PostgreSQL, which returns false for another
// kind of store. What remains goes through SignIn and ReportScores as a client's calls would,
// without a plausibility check, and stops at the first failure.
StoreStatus SeedPlayers(Store& store, int64_t count, int64_t maxTotal, uint64_t seed, int64_t nowMs) {
  if (auto* sqlite = dynamic_cast<SqliteStore*>(&store)) return sqlite->SeedPlayers(count, maxTotal, seed, nowMs);
  if (StoreStatus pg; SeedPgPlayers(store, count, maxTotal, seed, nowMs, pg)) return pg;
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<int64_t> totals(0, maxTotal);
  for (int64_t i = 0; i < count; ++i) {
    PlayerRow row;
    std::string device = "seed-" + std::to_string(seed) + "-" + std::to_string(i);
    StoreStatus st = store.SignIn(device, nowMs, row);
    if (!st.ok()) return st;
    std::vector<ReportOutcome> outcomes;
    st = store.ReportScores(row.id, {ScoreReport{"seed-" + std::to_string(i), totals(rng), nowMs, nowMs}}, nullptr,
                            outcomes);
    if (!st.ok()) return st;
  }
  return {};
}

}  // namespace sls
