/*
 * Keeps players, scores, events and backups in PostgreSQL and reads leaderboard pages from a Redis
 * rank cache, going back to SQL when the cache cannot answer. Opening migrates the schema,
 * compares the cache with the database and starts a repair thread. Store calls go through Run,
 * which borrows a pooled connection, adds a transaction where asked and repeats work lost to a
 * race or a broken connection. Exec and Simple send SQL, Await collects the answer and Failure
 * turns an error into a StoreStatus. A new best is noted in Redis, committed in PostgreSQL and
 * only then raised in the cache, so the repair can finish what a crash interrupts. A rebuild
 * thread refills the whole cache from best_scores on a connection of its own.
 */
#include "server/store/PgStore.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/store/RedisRanks.h"

namespace sls {

namespace {

// ---------------------------------------------------------------- schema

struct PgMigration {
  int version;
  const char* sql;
};

// Version 1: the SQLite store's tables, plus total_reached: how many players
// have reached each total so far. best_scores.tie is a player's place among
// them (0 first), so (best DESC, tie ASC) is the leaderboard order here and
// in the Redis scores. seq is the id of the report that reached the best.
constexpr const char* kSchema1 = R"sql(
CREATE TABLE schema_version (
  version integer NOT NULL
);
CREATE TABLE players (
  id bigserial PRIMARY KEY,
  name text NOT NULL,
  created_ms bigint NOT NULL
);
CREATE TABLE devices (
  hash text PRIMARY KEY,
  player bigint NOT NULL REFERENCES players(id),
  joined_ms bigint NOT NULL
);
CREATE INDEX devices_player ON devices(player);
CREATE TABLE score_reports (
  id bigserial PRIMARY KEY,
  player bigint NOT NULL REFERENCES players(id),
  key text NOT NULL,
  total bigint NOT NULL,
  client_ms bigint NOT NULL,
  received_ms bigint NOT NULL,
  status text NOT NULL CHECK (status IN ('ranked', 'kept_aside')),
  reason text NOT NULL DEFAULT '',
  UNIQUE (player, key)
);
CREATE INDEX score_reports_last_ranked ON score_reports(player, id) WHERE status = 'ranked';
CREATE INDEX score_reports_kept_aside ON score_reports(id) WHERE status = 'kept_aside';
CREATE TABLE best_scores (
  player bigint PRIMARY KEY REFERENCES players(id),
  best bigint NOT NULL,
  seq bigint NOT NULL,
  tie bigint NOT NULL
);
CREATE INDEX best_scores_rank ON best_scores(best DESC, tie ASC);
CREATE TABLE total_reached (
  total bigint PRIMARY KEY,
  reached bigint NOT NULL
);
CREATE TABLE event_batches (
  id bigserial PRIMARY KEY,
  player bigint NOT NULL REFERENCES players(id),
  key text NOT NULL,
  received_ms bigint NOT NULL,
  events integer NOT NULL,
  UNIQUE (player, key)
);
CREATE TABLE events (
  id bigserial PRIMARY KEY,
  batch bigint NOT NULL REFERENCES event_batches(id),
  player bigint NOT NULL,
  name text NOT NULL,
  param text NOT NULL,
  value text NOT NULL,
  client_ms bigint NOT NULL,
  received_ms bigint NOT NULL,
  clamped boolean NOT NULL
);
CREATE INDEX events_received ON events(received_ms, id);
CREATE TABLE backups (
  player bigint PRIMARY KEY REFERENCES players(id),
  version bigint NOT NULL,
  saved_ms bigint NOT NULL
);
CREATE TABLE backup_files (
  player bigint NOT NULL REFERENCES backups(player),
  name text NOT NULL,
  data bytea NOT NULL,
  PRIMARY KEY (player, name)
);
CREATE TABLE transfer_codes (
  code text PRIMARY KEY,
  player bigint NOT NULL UNIQUE REFERENCES players(id),
  version bigint NOT NULL,
  expires_ms bigint NOT NULL
);
)sql";

// Steps must stay in ascending order: Migrate runs them as listed, skips those up to the stored
// version and takes the last one's version as the latest.
const std::vector<PgMigration>& Migrations() {
  static const std::vector<PgMigration> steps = {{1, kSchema1}};
  return steps;
}

// Every statement the store runs, prepared on each connection. Values only
// ever travel as parameters.
struct Statement {
  const char* name;
  const char* sql;
};

// Exec finds these by name. The casts give each parameter its type, since PrepareAll passes none.
// Row counts carry meaning: an insert with ON CONFLICT DO NOTHING RETURNING gives no row when the
// key is already there, and the callers read that as a duplicate or a lost race. Column order
// matters too, because results are read by position.
const Statement kStatements[] = {
    {"ping", "SELECT 1"},
    {"device_player",
     "SELECT p.id, p.name, p.created_ms FROM devices d JOIN players p ON p.id = d.player WHERE d.hash = $1::text"},
    {"new_player",
     "INSERT INTO players (id, name, created_ms) SELECT n, 'Player ' || n, $1::bigint "
     "FROM (SELECT nextval('players_id_seq') AS n) s RETURNING id, name, created_ms"},
    {"new_device",
     "INSERT INTO devices (hash, player, joined_ms) VALUES ($1::text, $2::bigint, $3::bigint) "
     "ON CONFLICT (hash) DO NOTHING RETURNING player"},
    {"join_device",
     "INSERT INTO devices (hash, player, joined_ms) VALUES ($1::text, $2::bigint, $3::bigint) "
     "ON CONFLICT (hash) DO UPDATE SET player = EXCLUDED.player, joined_ms = EXCLUDED.joined_ms"},
    {"get_player", "SELECT id, name, created_ms FROM players WHERE id = $1::bigint"},
    {"lock_player", "SELECT id FROM players WHERE id = $1::bigint FOR UPDATE"},
    {"last_ranked",
     "SELECT total, client_ms FROM score_reports WHERE player = $1::bigint AND status = 'ranked' "
     "ORDER BY id DESC LIMIT 1"},
    {"get_best", "SELECT best FROM best_scores WHERE player = $1::bigint"},
    {"report_seen", "SELECT reason FROM score_reports WHERE player = $1::bigint AND key = $2::text"},
    {"add_report",
     "INSERT INTO score_reports (player, key, total, client_ms, received_ms, status, reason) "
     "VALUES ($1::bigint, $2::text, $3::bigint, $4::bigint, $5::bigint, $6::text, $7::text) "
     "ON CONFLICT (player, key) DO NOTHING RETURNING id"},
    {"reach_total",
     "INSERT INTO total_reached (total, reached) VALUES ($1::bigint, 1) "
     "ON CONFLICT (total) DO UPDATE SET reached = total_reached.reached + 1 RETURNING reached - 1"},
    {"set_best",
     "INSERT INTO best_scores (player, best, seq, tie) VALUES ($1::bigint, $2::bigint, $3::bigint, $4::bigint) "
     "ON CONFLICT (player) DO UPDATE SET best = EXCLUDED.best, seq = EXCLUDED.seq, tie = EXCLUDED.tie"},
    {"ranked_count", "SELECT count(*) FROM best_scores"},
    {"rank_top",
     "SELECT b.player, p.name, b.best FROM best_scores b JOIN players p ON p.id = b.player "
     "ORDER BY b.best DESC, b.tie ASC LIMIT $1::bigint"},
    {"rank_me", "SELECT best, tie FROM best_scores WHERE player = $1::bigint"},
    // Repair: waits for any score transaction still open on these players,
    // then (a new snapshot) reads what they committed.
    {"pending_lock", "SELECT id FROM players WHERE id = ANY($1::bigint[]) ORDER BY id FOR SHARE"},
    {"pending_best", "SELECT player, best, tie FROM best_scores WHERE player = ANY($1::bigint[])"},
    {"rank_ahead",
     "SELECT (SELECT count(*) FROM best_scores WHERE best > $1::bigint) + "
     "(SELECT count(*) FROM best_scores WHERE best = $1::bigint AND tie < $2::bigint)"},
    {"rank_above",
     "SELECT player, name, best FROM ("
     "(SELECT b.player, p.name, b.best, b.tie FROM best_scores b JOIN players p ON p.id = b.player "
     " WHERE b.best = $1::bigint AND b.tie < $2::bigint ORDER BY b.tie DESC LIMIT $3::bigint) "
     "UNION ALL "
     "(SELECT b.player, p.name, b.best, b.tie FROM best_scores b JOIN players p ON p.id = b.player "
     " WHERE b.best > $1::bigint ORDER BY b.best ASC, b.tie DESC LIMIT $3::bigint)) a "
     "ORDER BY best ASC, tie DESC LIMIT $3::bigint"},
    {"rank_below",
     "SELECT player, name, best FROM ("
     "(SELECT b.player, p.name, b.best, b.tie FROM best_scores b JOIN players p ON p.id = b.player "
     " WHERE b.best = $1::bigint AND b.tie > $2::bigint ORDER BY b.tie ASC LIMIT $3::bigint) "
     "UNION ALL "
     "(SELECT b.player, p.name, b.best, b.tie FROM best_scores b JOIN players p ON p.id = b.player "
     " WHERE b.best < $1::bigint ORDER BY b.best DESC, b.tie ASC LIMIT $3::bigint)) a "
     "ORDER BY best DESC, tie ASC LIMIT $3::bigint"},
    {"names", "SELECT id, name FROM players WHERE id = ANY($1::bigint[])"},
    {"rank_page",
     "SELECT player, best, tie FROM best_scores WHERE player > $1::bigint ORDER BY player LIMIT $2::bigint"},
    {"new_batch",
     "INSERT INTO event_batches (player, key, received_ms, events) VALUES ($1::bigint, $2::text, $3::bigint, "
     "$4::integer) ON CONFLICT (player, key) DO NOTHING RETURNING id"},
    {"add_events",
     "INSERT INTO events (batch, player, name, param, value, client_ms, received_ms, clamped) "
     "SELECT $1::bigint, $2::bigint, n, p, v, c, $3::bigint, k "
     "FROM unnest($4::text[], $5::text[], $6::text[], $7::bigint[], $8::boolean[]) AS t(n, p, v, c, k)"},
    {"events_page",
     "SELECT id, player, name, param, value, client_ms, received_ms, clamped FROM events "
     "WHERE (received_ms, id) > ($1::bigint, $2::bigint) ORDER BY received_ms, id LIMIT $3::bigint"},
    {"kept_aside",
     "SELECT player, key, total, client_ms, received_ms, reason FROM score_reports WHERE status = 'kept_aside' "
     "ORDER BY id DESC LIMIT $1::bigint"},
    {"count_players", "SELECT count(*) FROM players"},
    {"backup_version", "SELECT version, saved_ms FROM backups WHERE player = $1::bigint"},
    {"put_backup",
     "INSERT INTO backups (player, version, saved_ms) VALUES ($1::bigint, $2::bigint, $3::bigint) "
     "ON CONFLICT (player) DO UPDATE SET version = EXCLUDED.version, saved_ms = EXCLUDED.saved_ms"},
    {"drop_files", "DELETE FROM backup_files WHERE player = $1::bigint"},
    {"put_file", "INSERT INTO backup_files (player, name, data) VALUES ($1::bigint, $2::text, $3::bytea)"},
    {"get_files", "SELECT name, data FROM backup_files WHERE player = $1::bigint ORDER BY name"},
    {"drop_code", "DELETE FROM transfer_codes WHERE player = $1::bigint"},
    {"put_code",
     "INSERT INTO transfer_codes (code, player, version, expires_ms) "
     "VALUES ($1::text, $2::bigint, $3::bigint, $4::bigint) "
     "ON CONFLICT (code) DO UPDATE SET player = EXCLUDED.player, version = EXCLUDED.version, "
     "expires_ms = EXCLUDED.expires_ms WHERE transfer_codes.expires_ms <= $5::bigint RETURNING code"},
    // Seeding: new players with no device, reaching their totals before
    // everyone already ranked (a negative tie, renumbered from 0 after).
    {"seed_players",
     "INSERT INTO players (id, name, created_ms) SELECT n, 'Player ' || n, $2::bigint "
     "FROM (SELECT nextval('players_id_seq') AS n FROM generate_series(1, $1::bigint)) s"},
    {"seed_best",
     "INSERT INTO best_scores (player, best, seq, tie) "
     "SELECT id, (hashint8extended(id, $1::bigint) % ($2::bigint + 1) + $2::bigint + 1) % ($2::bigint + 1), 0, "
     "id - (SELECT max(id) FROM players) - 1 "
     "FROM players p WHERE id > (SELECT max(id) FROM players) - $3::bigint "
     "AND NOT EXISTS (SELECT 1 FROM best_scores b WHERE b.player = p.id)"},
    {"seed_ties",
     "UPDATE best_scores b SET tie = t.n FROM (SELECT player, row_number() OVER "
     "(PARTITION BY best ORDER BY tie, player) - 1 AS n FROM best_scores) t "
     "WHERE t.player = b.player AND b.tie <> t.n"},
    {"seed_reached",
     "INSERT INTO total_reached (total, reached) SELECT best, count(*) FROM best_scores GROUP BY best "
     "ON CONFLICT (total) DO UPDATE SET reached = EXCLUDED.reached"},
    {"find_code",
     "SELECT player, version FROM transfer_codes WHERE code = $1::text AND expires_ms > $2::bigint"},
};

// ---------------------------------------------------------------- libpq helpers

struct Result {
  // Owned by this struct and cleared exactly once; null after a move or when no answer came.
  // Rows() accepts null, but Text, Int and Bool need an existing row, so check the status and the
  // row count first.
  PGresult* r = nullptr;
  Result() = default;
  explicit Result(PGresult* p) : r(p) {}
  Result(Result&& o) noexcept : r(o.r) { o.r = nullptr; }
  // Callers pass the same Result to one Exec after another; the assignment frees the previous
  // rows, so values needed later must be copied out before the next statement.
  Result& operator=(Result&& o) noexcept {
    if (this != &o) {
      if (r) PQclear(r);
      r = o.r;
      o.r = nullptr;
    }
    return *this;
  }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  ~Result() {
    if (r) PQclear(r);
  }
  int Rows() const { return r ? PQntuples(r) : 0; }
  std::string Text(int row, int col) const {
    return std::string(PQgetvalue(r, row, col), static_cast<size_t>(PQgetlength(r, row, col)));
  }
  int64_t Int(int row, int col) const { return std::strtoll(PQgetvalue(r, row, col), nullptr, 10); }
  // Results are requested in text format, where PostgreSQL writes a boolean as "t" or "f".
  bool Bool(int row, int col) const { return PQgetvalue(r, row, col)[0] == 't'; }
};

struct Conn {
  PGconn* pg = nullptr;
  // Set when an answer is overdue or the connection is lost. Such a connection may still have an
  // old answer on its way, so it cannot carry another statement: Pool::Put closes it and Run drops
  // the idle ones with it.
  bool broken = false;
  ~Conn() {
    if (pg) PQfinish(pg);
  }
};

// A serialization failure or a deadlock: PostgreSQL has undone the transaction, and the same work
// may succeed when run again.
bool Retryable(const std::string& state) { return state == "40001" || state == "40P01"; }

// What a failed statement means for the caller.
StoreStatus Failure(Conn& c, PGresult* r, const char* what) {
  // Stays empty when the server sent no error code, for instance when libpq itself reports a lost
  // connection; the test below treats that as a broken connection.
  std::string state;
  if (r) {
    const char* s = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    if (s) state = s;
  }
  // Without a result the text can only come from the connection. Either message may end in a line
  // break, which is trimmed so that it fits into one line.
  std::string detail = r ? PQresultErrorMessage(r) : PQerrorMessage(c.pg);
  while (!detail.empty() && (detail.back() == '\n' || detail.back() == ' ')) detail.pop_back();
  StoreStatus st;
  st.message = std::string(what) + ": " + (detail.empty() ? "no answer from PostgreSQL" : detail);
  if (PQstatus(c.pg) != CONNECTION_OK || state.empty() || state.rfind("08", 0) == 0 ||
      state.rfind("57P", 0) == 0 || state.rfind("53", 0) == 0 || state.rfind("58", 0) == 0 || state == "25006") {
    // The order of the tests matters. Codes with the prefix "57P" end the connection here, while
    // "57014", a cancelled statement, fails that prefix test and falls to the next branch, which
    // keeps the connection. Both are Unavailable, and the flag tells Run which way to retry.
    c.broken = true;
    st.code = StoreError::Unavailable;
  } else if (Retryable(state) || state == "57014" || state == "55P03") {
    // A race lost, or a statement cancelled for taking too long: try later.
    st.code = StoreError::Unavailable;
  } else if (state.rfind("22", 0) == 0) {
    st.code = StoreError::Invalid;
  } else if (state == "23503") {
    // A foreign key without its target, tested before the general class "23" that would make it a
    // Conflict. This is how AddEvents reports an unknown player: event_batches.player refers to
    // players.
    st.code = StoreError::NotFound;
  } else if (state.rfind("23", 0) == 0) {
    st.code = StoreError::Conflict;
  } else {
    st.code = StoreError::Invalid;
  }
  return st;
}

// How long a statement may take: PostgreSQL cancels it after kStatementMs,
// and a server that does not answer at all (frozen, or a lost network) is
// given up after kAnswerMs. 0: no limit (migrations, bulk loads).
constexpr int kStatementMs = 5000;
// Longer than kStatementMs on purpose: PostgreSQL's own cancel at 5000 ms normally arrives first
// and leaves the connection usable, whereas giving up here at 6000 ms costs the connection.
constexpr int kAnswerMs = 6000;

// Collects the answer of a query sent with PQsend*: the first error, else
// the last result. False when the server did not answer in time; the
// connection is then broken.
bool Await(Conn& c, int timeoutMs, Result& out) {
  // Fixed once, so the limit covers the whole answer and not each wait. With a timeout of 0 it is
  // not used, and poll waits with -1, that is without a limit.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  out = Result();
  for (;;) {
    while (PQisBusy(c.pg)) {
      int wait = -1;
      if (timeoutMs > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
          c.broken = true;
          return false;
        }
        wait = static_cast<int>(left.count());
      }
      pollfd p{PQsocket(c.pg), POLLIN, 0};
      // A return of 0 or an interrupted call goes round the loop again, where the time left is
      // worked out afresh; a wait that ran out is caught there and marks the connection broken.
      int n = poll(&p, 1, wait);
      if (n < 0 && errno != EINTR) break;
      if (n > 0 && !PQconsumeInput(c.pg)) break;  // lost: PQgetResult reports it
    }
    PGresult* r = PQgetResult(c.pg);
    // Null marks the end of the answer. libpq accepts no new query on the connection before this
    // has been read, so the loop goes on even after an error has been seen.
    if (!r) return true;
    ExecStatusType s = PQresultStatus(r);
    bool failed = s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK;
    // One Simple call may hold several statements and so give several results. A success that
    // follows a failure is thrown away, so the caller still sees the failure.
    bool keptFailure = out.r && PQresultStatus(out.r) != PGRES_COMMAND_OK && PQresultStatus(out.r) != PGRES_TUPLES_OK;
    if (keptFailure && !failed) {
      PQclear(r);
    } else {
      out = Result(r);
    }
    // Returns true although the connection is gone: the failed result is in `out`, and the caller
    // passes it to Failure, which marks the connection broken. False is kept for running out of
    // time.
    if (PQstatus(c.pg) == CONNECTION_BAD) return true;
  }
}

StoreStatus NoAnswer(const char* what) {
  return StoreStatus{StoreError::Unavailable, std::string(what) + ": PostgreSQL did not answer in time"};
}

// One prepared statement. `binary` marks parameters passed as raw bytes.
StoreStatus Exec(Conn& c, const char* name, const std::vector<std::string>& params, Result& out,
                 const std::vector<bool>& binary = {}, int timeoutMs = kAnswerMs) {
  // These point into `params`, which must stay unchanged until the statement has been sent.
  std::vector<const char*> values;
  std::vector<int> lengths, formats;
  values.reserve(params.size());
  for (size_t i = 0; i < params.size(); ++i) {
    values.push_back(params[i].c_str());
    // libpq uses the length only for binary parameters; a text one is read up to its first NUL.
    // That is why file contents are sent as binary and why texts are checked with HasNul
    // beforehand.
    lengths.push_back(static_cast<int>(params[i].size()));
    // `binary` may be shorter than `params`; parameters beyond its end are text. SaveBackup's
    // {false, false, true} marks just the third one, the file's data.
    formats.push_back(i < binary.size() && binary[i] ? 1 : 0);
  }
  if (!PQsendQueryPrepared(c.pg, name, static_cast<int>(params.size()), values.data(), lengths.data(),
                           formats.data(), 0)) {
    // Drops the rows of an earlier statement, which the caller could otherwise take for this
    // one's.
    out = Result();
    return Failure(c, nullptr, name);
  }
  if (!Await(c, timeoutMs, out)) return NoAnswer(name);
  ExecStatusType s = out.r ? PQresultStatus(out.r) : PGRES_FATAL_ERROR;
  if (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK) return {};
  return Failure(c, out.r, name);
}

// Fixed text only (transactions, migrations): never a value from outside.
StoreStatus Simple(Conn& c, const char* sql, const char* what, int timeoutMs = kAnswerMs) {
  Result r;
  // An unprepared query may hold several statements in one string, which the migration scripts
  // need and a prepared statement does not allow. Any rows are discarded; only success or failure
  // comes back.
  if (!PQsendQuery(c.pg, sql)) return Failure(c, nullptr, what);
  if (!Await(c, timeoutMs, r)) return NoAnswer(what);
  ExecStatusType s = r.r ? PQresultStatus(r.r) : PGRES_FATAL_ERROR;
  if (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK) return {};
  return Failure(c, r.r, what);
}

StoreStatus Fail(StoreError code, std::string message) { return StoreStatus{code, std::move(message)}; }

// A text parameter ends at its first NUL, so a key such as "a", NUL, "b" would be stored as "a"
// and could collide with another key. The store's methods refuse such text before they open a
// transaction.
bool HasNul(const std::string& s) { return s.find('\0') != std::string::npos; }

// Codes are compared without dashes and case: "k7pm-q2xd" names "K7PMQ2XD".
std::string NormaliseCode(const std::string& code) {
  // SaveBackup and Restore both use this, so a code is stored and looked up in the same form. A
  // code of dashes alone becomes empty, which SaveBackup refuses.
  std::string out;
  for (char c : code) {
    if (c != '-') out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  return out;
}

// A PostgreSQL array literal of texts, passed as one parameter.
std::string TextArray(const std::vector<const std::string*>& items) {
  // Each item is quoted, so commas, braces, empty texts and the word NULL stay plain text; quotes
  // and backslashes inside get a backslash. The items a"b and c become {"a\"b","c"}.
  std::string out = "{";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    out += '"';
    for (char ch : *items[i]) {
      if (ch == '"' || ch == '\\') out += '\\';
      out += ch;
    }
    out += '"';
  }
  out += '}';
  return out;
}

// Gives "{3,7}" for 3 and 7. No items give "{}", which = ANY(...) matches with no row, so callers
// need no special case for an empty list.
std::string IntArray(const std::vector<int64_t>& items) {
  std::string out = "{";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(items[i]);
  }
  out += '}';
  return out;
}

std::string S(int64_t v) { return std::to_string(v); }

// Where a database is, for messages: host, port and name, never the user or password.
std::string Where(PGconn* pg) {
  std::string host = PQhost(pg) ? PQhost(pg) : "";
  std::string port = PQport(pg) ? PQport(pg) : "";
  std::string db = PQdb(pg) ? PQdb(pg) : "";
  return host + ":" + port + "/" + db;
}

// Opens one connection with every statement prepared.
std::unique_ptr<Conn> Connect(const std::string& url, std::string& error) {
  // The URL's own settings win over these defaults (they come after).
  const char* keys[] = {"connect_timeout", "keepalives", "keepalives_idle", "application_name", "dbname", nullptr};
  const char* values[] = {"3", "1", "10", "swipelegion-server", url.c_str(), nullptr};
  auto c = std::make_unique<Conn>();
  // The 1 makes libpq read dbname as a whole connection URL. The two arrays are matched by
  // position and both must end with nullptr.
  c->pg = PQconnectdbParams(keys, values, 1);
  if (!c->pg || PQstatus(c->pg) != CONNECTION_OK) {
    error = std::string("cannot connect to PostgreSQL: ") + (c->pg ? PQerrorMessage(c->pg) : "out of memory");
    while (!error.empty() && error.back() == '\n') error.pop_back();
    return nullptr;
  }
  // A statement that hangs (a lost network) must not hold a request forever.
  const std::string timeout = "SET statement_timeout = " + std::to_string(kStatementMs);
  StoreStatus st = Simple(*c, timeout.c_str(), "settings");
  if (!st.ok()) {
    error = st.message;
    return nullptr;
  }
  return c;
}

// Kept apart from Connect because preparing needs the tables to exist: opening the store runs
// Migrate on a connection that has prepared nothing. Pool::Get and FillCache call both, as they
// run the named statements.
bool PrepareAll(Conn& c, std::string& error) {
  for (const auto& s : kStatements) {
    Result r(PQprepare(c.pg, s.name, s.sql, 0, nullptr));
    if (!r.r || PQresultStatus(r.r) != PGRES_COMMAND_OK) {
      error = std::string("cannot prepare ") + s.name + ": " + (r.r ? PQresultErrorMessage(r.r) : "no answer");
      while (!error.empty() && error.back() == '\n') error.pop_back();
      return false;
    }
  }
  return true;
}

// Runs the migrations after the database's version, all in one transaction
// under an advisory lock (several servers may start at once).
bool Migrate(Conn& c, int& version, std::string& error) {
  // Copies the message first and ignores the outcome of the ROLLBACK, so the caller hears of the
  // failure that stopped the migration and not of one that followed from it.
  auto fail = [&](const StoreStatus& st) {
    error = st.message;
    Simple(c, "ROLLBACK", "rollback");
    return false;
  };
  StoreStatus st = Simple(c, "BEGIN", "begin");
  if (!st.ok()) return fail(st);
  st = Simple(c, "SET LOCAL statement_timeout = 0", "migration settings");
  if (!st.ok()) return fail(st);
  // The lock lasts until COMMIT or ROLLBACK. A second server starting at the same time waits here,
  // without a limit, and then reads the version the first one wrote, so it finds nothing left to
  // run. Reading the version before taking the lock would break this.
  st = Simple(c, "SELECT pg_advisory_xact_lock(7461726979)", "migration lock", 0);
  if (!st.ok()) return fail(st);
  // to_regclass gives NULL for a missing table. Selecting from the table directly would raise an
  // error on a new database, and that would abort the transaction.
  Result r(PQexec(c.pg, "SELECT to_regclass('schema_version') IS NOT NULL"));
  if (!r.r || PQresultStatus(r.r) != PGRES_TUPLES_OK) return fail(Failure(c, r.r, "schema check"));
  int current = 0;
  if (r.Bool(0, 0)) {
    Result v(PQexec(c.pg, "SELECT max(version) FROM schema_version"));
    if (!v.r || PQresultStatus(v.r) != PGRES_TUPLES_OK) return fail(Failure(c, v.r, "schema version"));
    current = PQgetisnull(v.r, 0, 0) ? 0 : static_cast<int>(v.Int(0, 0));
  }
  const int latest = Migrations().back().version;
  if (current > latest) {
    Simple(c, "ROLLBACK", "rollback");
    error = "the database at " + Where(c.pg) + " has schema version " + std::to_string(current) +
            "; this server knows up to " + std::to_string(latest) + ": upgrade the server";
    return false;
  }
  for (const auto& m : Migrations()) {
    // On a new database `current` is 0 and step 1 runs; with version 1 stored it is skipped. A
    // step must therefore not be changed once databases have run it; a later change needs a step
    // of its own.
    if (m.version <= current) continue;
    st = Simple(c, m.sql, "migration", 0);
    if (!st.ok()) return fail(st);
  }
  if (current < latest) {
    // Delete and insert keep a single row in the table. On a new database the table exists by now,
    // because step 1 creates it.
    st = Simple(c, "DELETE FROM schema_version", "schema version");
    if (!st.ok()) return fail(st);
    // The version is a constant of this program, not outside input.
    std::string sql = "INSERT INTO schema_version (version) VALUES (" + std::to_string(latest) + ")";
    st = Simple(c, sql.c_str(), "schema version");
    if (!st.ok()) return fail(st);
  }
  st = Simple(c, "COMMIT", "commit");
  if (!st.ok()) return fail(st);
  // Set only once the COMMIT has succeeded.
  version = latest;
  return true;
}

// ---------------------------------------------------------------- the pool

class Pool {
 public:
  Pool(std::string url, size_t max) : url_(std::move(url)), max_(max) {}

  // A ready connection, or nullptr with `error` (Unavailable) when none can be made.
  std::unique_ptr<Conn> Get(StoreStatus& error) {
    // The mutex guards the idle list and the count, not the connections: a connection that was
    // handed out belongs to its caller alone until Put.
    std::unique_lock<std::mutex> lock(mutex_);
    if (!cv_.wait_for(lock, std::chrono::seconds(5), [&] { return !idle_.empty() || open_ < max_; })) {
      error = Fail(StoreError::Unavailable, "every PostgreSQL connection is busy");
      return nullptr;
    }
    if (!idle_.empty()) {
      auto c = std::move(idle_.back());
      idle_.pop_back();
      return c;
    }
    // The place is taken before the mutex is released, so other threads cannot go past max_ while
    // this one connects. Connecting may take seconds and must not block Put. On failure the place
    // is given back and one waiter is woken to try it.
    ++open_;
    lock.unlock();
    std::string why;
    auto c = Connect(url_, why);
    if (c && !PrepareAll(*c, why)) c.reset();
    if (!c) {
      lock.lock();
      --open_;
      cv_.notify_one();
      error = Fail(StoreError::Unavailable, why);
    }
    return c;
  }

  // Each connection from Get must come back here exactly once; otherwise open_ stays too high and
  // the pool runs short.
  void Put(std::unique_ptr<Conn> c) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A connection still inside a transaction, for instance after a failed ROLLBACK, is closed
    // too: the next caller's statements would otherwise join that transaction.
    if (c->broken || PQstatus(c->pg) != CONNECTION_OK || PQtransactionStatus(c->pg) != PQTRANS_IDLE) {
      c.reset();
      --open_;
    } else {
      idle_.push_back(std::move(c));
    }
    cv_.notify_one();
  }

  // Drops the idle connections: after one broke, the others (to the same
  // restarted server) are likely broken too.
  void DropIdle() {
    // Declared before the lock, so it is destroyed after the lock: the connections are closed once
    // the mutex is free again.
    std::vector<std::unique_ptr<Conn>> drop;
    std::lock_guard<std::mutex> lock(mutex_);
    open_ -= idle_.size();
    drop.swap(idle_);
    cv_.notify_all();
  }

 private:
  std::string url_;
  size_t max_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::unique_ptr<Conn>> idle_;
  // Counts idle connections, those handed out and those being opened, and stays at or below max_.
  // Hence DropIdle subtracts just the idle ones, and the others are subtracted when they come back
  // broken.
  size_t open_ = 0;
};

// ---------------------------------------------------------------- the store

class PgRedisStore final : public Store {
 public:
  PgRedisStore(std::string url, std::unique_ptr<RedisRanks> ranks, int schema, PgStoreOptions options)
      : url_(std::move(url)),
        pool_(url_, 32),
        ranks_(std::move(ranks)),
        schema_(schema),
        options_(std::move(options)) {}

  ~PgRedisStore() override {
    {
      // Set under the repair thread's mutex, so the change cannot fall between that thread's test
      // of the flag and its wait, where the wake-up would be missed.
      std::lock_guard<std::mutex> lock(repairMutex_);
      stopping_ = true;
    }
    repairWake_.notify_all();
    if (repair_.joinable()) repair_.join();
    // The rebuild thread does not take this mutex, so joining it while holding the mutex cannot
    // deadlock. It looks at stopping_ before each page and therefore ends after the page in hand.
    std::lock_guard<std::mutex> lock(rebuildMutex_);
    if (rebuild_.joinable()) rebuild_.join();
  }

  // Repairs pending ranks now and then every repairEveryMs.
  void StartRepair() {
    if (options_.repairEveryMs <= 0) return;
    repair_ = std::thread([this] {
      std::unique_lock<std::mutex> lock(repairMutex_);
      while (!stopping_) {
        // Released during the repair, so the destructor can set stopping_ meanwhile. A failed pass
        // needs no handling here: the next one starts over after repairEveryMs.
        lock.unlock();
        RepairPending();
        lock.lock();
        repairWake_.wait_for(lock, std::chrono::milliseconds(options_.repairEveryMs), [&] { return stopping_.load(); });
      }
    });
  }

  // Writes the ranks of notes older than repairAfterMs from PostgreSQL, in
  // batches. Racing servers write the same committed values (ZADD GT), and a
  // note is only dropped with the rank read after it. False when a backend failed.
  bool RepairPending() {
    for (;;) {
      if (stopping_) return true;
      std::vector<RedisRanks::Pending> due;
      // Takes up to 500 notes a round. A full batch means there may be more, so the loop goes
      // round again; a smaller one ends the pass.
      if (!ranks_->DuePending(options_.repairAfterMs, 500, due)) return false;
      if (due.empty()) return true;
      std::vector<int64_t> players;
      std::vector<std::string> done;
      for (const auto& p : due) {
        // A note without a usable player id adds nothing to look up but still goes into `done`, so
        // it does not come back in each pass.
        if (p.player > 0) players.push_back(p.player);
        done.push_back(p.member);
      }
      // Several notes may name the same player, who needs to be read only once.
      std::sort(players.begin(), players.end());
      players.erase(std::unique(players.begin(), players.end()), players.end());
      std::vector<RedisRanks::Entry> entries;
      StoreStatus st = Run(Mode::Transaction, [&](Conn& c) {
        // Run may call this function again after a race or a broken connection, so it starts from
        // an empty list.
        entries.clear();
        Result r;
        StoreStatus s = Exec(c, "pending_lock", {IntArray(players)}, r);
        if (!s.ok()) return s;
        s = Exec(c, "pending_best", {IntArray(players)}, r);
        if (!s.ok()) return s;
        // A player whose score transaction was rolled back and who has no earlier best gives no
        // row. The note is then handed over as done without any rank.
        for (int i = 0; i < r.Rows(); ++i) entries.push_back({r.Int(i, 0), r.Int(i, 1), r.Int(i, 2)});
        return s;
      });
      if (!st.ok() || !ranks_->Repair(entries, done)) return false;
      if (due.size() < 500) return true;
    }
  }

  std::string Kind() const override { return "postgresql+redis"; }
  int SchemaVersion() const override { return schema_; }

  StoreStatus Ping() override {
    // Asks PostgreSQL only. Redis does not count here, as leaderboard pages can be answered from
    // the database.
    return Run(Mode::Read, [&](Conn& c) {
      Result r;
      return Exec(c, "ping", {}, r);
    });
  }

  StoreStatus SignIn(const std::string& deviceHash, int64_t nowMs, PlayerRow& out) override {
    if (HasNul(deviceHash)) return Fail(StoreError::Invalid, "the device hash holds a NUL byte");
    // When another server inserts the same device first, the Conflict below makes Run roll back,
    // which also removes the player just created. The next attempt then finds the other server's
    // player through device_player.
    for (int attempt = 0; attempt < 3; ++attempt) {
      bool raced = false;
      StoreStatus st = Run(Mode::Transaction, [&](Conn& c) {
        Result r;
        StoreStatus s = Exec(c, "device_player", {deviceHash}, r);
        if (!s.ok()) return s;
        if (r.Rows() == 1) {
          out = Row(r, 0);
          return s;
        }
        // The id is drawn first so that the name can contain it: id 42 becomes "Player 42". A
        // rolled back attempt leaves a gap in the ids, as sequences do not go back.
        s = Exec(c, "new_player", {S(nowMs)}, r);
        if (!s.ok()) return s;
        out = Row(r, 0);
        Result d;
        s = Exec(c, "new_device", {deviceHash, S(out.id), S(nowMs)}, d);
        if (!s.ok()) return s;
        if (d.Rows() == 0) {
          // Another server signed this device in first: take its player.
          raced = true;
          return Fail(StoreError::Conflict, "device signed in concurrently");
        }
        return s;
      });
      if (!raced) return st;
    }
    return Fail(StoreError::Unavailable, "sign-in kept racing with another server");
  }

  StoreStatus GetPlayer(int64_t player, PlayerRow& out) override {
    return Run(Mode::Read, [&](Conn& c) {
      Result r;
      StoreStatus s = Exec(c, "get_player", {S(player)}, r);
      if (!s.ok()) return s;
      if (r.Rows() == 0) return Fail(StoreError::NotFound, "no player " + S(player));
      out = Row(r, 0);
      return s;
    });
  }

  StoreStatus ReportScores(int64_t player, const std::vector<ScoreReport>& reports, const PlausibilityCheck& check,
                           std::vector<ReportOutcome>& outcomes) override {
    // The whole batch is checked before the transaction, so one bad report refuses all of them and
    // nothing is written.
    for (const auto& rep : reports) {
      if (rep.key.empty()) return Fail(StoreError::Invalid, "a score report without a key");
      if (HasNul(rep.key)) return Fail(StoreError::Invalid, "a report key holds a NUL byte");
      // The rank cache packs totals into a double's exact range.
      if (rep.total < 0 || rep.total > RedisRanks::kMaxTotal) {
        return Fail(StoreError::Invalid, "a total outside 0.." + S(RedisRanks::kMaxTotal));
      }
    }
    std::optional<RedisRanks::Entry> raised;
    // Not cleared when Run repeats the function: an earlier attempt may have left its note in
    // Redis, and Raise is handed all of them.
    std::vector<std::string> notes;
    StoreStatus st = Run(Mode::Transaction, [&](Conn& c) {
      outcomes.clear();
      raised.reset();
      Result r;
      // Holds the player's row until the transaction ends. Reports of one player from several
      // servers thus go one after another, and the last report and the best read below cannot
      // change before they are used.
      StoreStatus s = Exec(c, "lock_player", {S(player)}, r);
      if (!s.ok()) return s;
      if (r.Rows() == 0) return Fail(StoreError::NotFound, "no player " + S(player));
      std::optional<LastReport> last;
      s = Exec(c, "last_ranked", {S(player)}, r);
      if (!s.ok()) return s;
      if (r.Rows() == 1) last = LastReport{r.Int(0, 0), r.Int(0, 1)};
      s = Exec(c, "get_best", {S(player)}, r);
      if (!s.ok()) return s;
      std::optional<int64_t> best;
      if (r.Rows() == 1) best = r.Int(0, 0);
      bool improved = false;
      int64_t bestSeq = 0;
      for (const auto& rep : reports) {
        ReportOutcome outcome;
        // Sees the rows this transaction has added as well, so a key that occurs twice in one
        // batch is a duplicate the second time. The outcome carries the reason stored with the
        // first report.
        s = Exec(c, "report_seen", {S(player), rep.key}, r);
        if (!s.ok()) return s;
        if (r.Rows() == 1) {
          outcome.status = ReportStatus::Duplicate;
          outcome.reason = r.Text(0, 0);
          outcomes.push_back(outcome);
          continue;
        }
        // The check gets the last ranked report, or null when there is none yet. An empty reason
        // means ranked, any other text keeps the report aside; without a check every new report is
        // ranked.
        std::string reason = check ? check(last ? &*last : nullptr, rep) : std::string();
        if (HasNul(reason)) reason.erase(std::remove(reason.begin(), reason.end(), '\0'), reason.end());
        outcome.status = reason.empty() ? ReportStatus::Ranked : ReportStatus::KeptAside;
        outcome.reason = reason;
        s = Exec(c, "add_report",
                 {S(player), rep.key, S(rep.total), S(rep.clientMs), S(rep.receivedMs),
                  reason.empty() ? "ranked" : "kept_aside", reason},
                 r);
        if (!s.ok()) return s;
        if (r.Rows() == 0) {
          outcome.status = ReportStatus::Duplicate;
          outcome.reason.clear();
          outcomes.push_back(outcome);
          continue;
        }
        if (reason.empty()) {
          // Only ranked reports move this on, so one kept aside does not become the measure for
          // the next. With a best of 500 and ranked totals 600, 550 and 700, the 550 still becomes
          // `last`, while the best goes to 600 and then 700.
          last = LastReport{rep.total, rep.clientMs};
          // Strictly greater: reaching the same total again keeps the player's earlier, better
          // place in the tie.
          if (!best || rep.total > *best) {
            best = rep.total;
            bestSeq = r.Int(0, 0);
            improved = true;
          }
        }
        outcomes.push_back(outcome);
      }
      if (improved) {
        // One reach per batch: the batch's best is what the player holds.
        s = Exec(c, "reach_total", {S(*best)}, r);
        if (!s.ok()) return s;
        // The number of players who reached this total before. If two did, the counter goes from 2
        // to 3 and the tie is 2, third in the tie. The counter does not fall when a player moves
        // on to a higher total, so places may have gaps but are not given out twice. Its row stays
        // locked until the COMMIT, which makes simultaneous arrivals take turns.
        int64_t tie = r.Int(0, 0);
        s = Exec(c, "set_best", {S(player), S(*best), S(bestSeq), S(tie)}, r);
        if (!s.ok()) return s;
        raised = RedisRanks::Entry{player, *best, tie};
        // Noted before the COMMIT: should this server die before the rank
        // is written, another one finds the note and repairs the rank. A
        // note that cannot be written marks the whole set stale instead.
        std::string note;
        if (ranks_->MarkPending(player, note)) notes.push_back(note);
        if (options_.beforeCommit) options_.beforeCommit();
      }
      return s;
    });
    // Only after the COMMIT, so the cache is not given a total the database may yet lose. What
    // Raise returns is not looked at: the scores are kept either way, and the client's answer
    // stays the same.
    if (st.ok() && raised && !options_.skipRankWrite) ranks_->Raise(*raised, notes);
    // A failed COMMIT may still have been kept: its notes stay for the repair.
    return st;
  }

  StoreStatus Leaderboard(int64_t player, int top, int around, LeaderboardPage& out) override {
    if (top < 0 || around < 0) return Fail(StoreError::Invalid, "negative leaderboard size");
    RedisRanks::Page page;
    RedisRanks::Read read = ranks_->Leaderboard(player, top, around, page);
    if (read == RedisRanks::Read::Ok) {
      StoreStatus st = FromCache(page, player, out);
      // Names answers Invalid for a cached player without a database row; only that case goes on
      // to the database. Other failures, such as Unavailable, came from PostgreSQL itself, so
      // asking it again would hardly help.
      if (st.ok() || st.code != StoreError::Invalid) return st;
      // The cache names a player PostgreSQL does not know: it is stale.
      ranks_->Invalidate();
    }
    // The rebuild runs in the background; this request does not wait for it and takes its page
    // from SQL.
    if (read == RedisRanks::Read::NotReady) StartRebuild();
    return FromDatabase(player, top, around, out);
  }

  StoreStatus AddEvents(int64_t player, const std::string& key, const std::vector<EventRow>& events,
                        int64_t receivedMs, bool& duplicate) override {
    if (key.empty()) return Fail(StoreError::Invalid, "an event batch without a key");
    if (HasNul(key)) return Fail(StoreError::Invalid, "the batch key holds a NUL byte");
    std::vector<const std::string*> names, params, values;
    std::vector<int64_t> times;
    // A PostgreSQL boolean array such as {t,f,t}, built in step with the four other lists. The
    // statement's unnest joins them by position, so each event must add one item to every list.
    std::string clamped = "{";
    for (const auto& e : events) {
      if (HasNul(e.name) || HasNul(e.param) || HasNul(e.value)) {
        return Fail(StoreError::Invalid, "an event holds a NUL byte");
      }
      // Pointers avoid copying the texts; they stay valid because `events` outlives the call.
      names.push_back(&e.name);
      params.push_back(&e.param);
      values.push_back(&e.value);
      times.push_back(e.clientMs);
      if (clamped.size() > 1) clamped += ',';
      clamped += e.clamped ? 't' : 'f';
    }
    clamped += '}';
    return Run(Mode::Transaction, [&](Conn& c) {
      duplicate = false;
      Result r;
      StoreStatus s = Exec(c, "new_batch", {S(player), key, S(receivedMs), S(static_cast<int64_t>(events.size()))}, r);
      if (!s.ok()) return s;
      // A key seen before counts as success with `duplicate` set and adds no events, so a client
      // that missed the first answer can send the batch again.
      if (r.Rows() == 0) {
        duplicate = true;
        return s;
      }
      int64_t batch = r.Int(0, 0);
      // An empty batch still leaves its key behind, so a repeat of it is recognised as well.
      if (events.empty()) return s;
      return Exec(c, "add_events",
                  {S(batch), S(player), S(receivedMs), TextArray(names), TextArray(params), TextArray(values),
                   IntArray(times), clamped},
                  r);
    });
  }

  StoreStatus SaveBackup(int64_t player, int64_t base, bool force, const std::map<std::string, std::string>& files,
                         int64_t nowMs, const std::string& code, int64_t codeExpiresMs, int64_t& version) override {
    const std::string normalised = NormaliseCode(code);
    if (normalised.empty()) return Fail(StoreError::Invalid, "a backup without a transfer code");
    if (HasNul(normalised)) return Fail(StoreError::Invalid, "the code holds a NUL byte");
    for (const auto& [name, data] : files) {
      if (HasNul(name)) return Fail(StoreError::Invalid, "a file name holds a NUL byte");
    }
    return Run(Mode::Transaction, [&](Conn& c) {
      Result r;
      // Two saves for one player go one after the other; without the lock both could read the same
      // version and one would silently overwrite the other.
      StoreStatus s = Exec(c, "lock_player", {S(player)}, r);
      if (!s.ok()) return s;
      if (r.Rows() == 0) return Fail(StoreError::NotFound, "no player " + S(player));
      s = Exec(c, "backup_version", {S(player)}, r);
      if (!s.ok()) return s;
      int64_t stored = r.Rows() == 1 ? r.Int(0, 0) : 0;
      // With version 3 stored, a base of 2 is refused and the caller gets 3 back in `version`; a
      // base of 3 is saved as 4. With `force` the base of 2 is saved as 4 too, so versions keep
      // rising. No backup counts as version 0.
      if (base < stored && !force) {
        version = stored;
        return Fail(StoreError::Conflict, "the stored backup is newer than the base");
      }
      int64_t next = stored + 1;
      s = Exec(c, "put_backup", {S(player), S(next), S(nowMs)}, r);
      if (!s.ok()) return s;
      // The new files replace the whole set, so a file missing from `files` does not survive from
      // the older backup.
      s = Exec(c, "drop_files", {S(player)}, r);
      if (!s.ok()) return s;
      for (const auto& [name, data] : files) {
        s = Exec(c, "put_file", {S(player), name, data}, r, {false, false, true});
        if (!s.ok()) return s;
      }
      // Must come before the new code: a player may have one code only, and put_code's ON CONFLICT
      // covers a clash of codes, not a second row for the same player.
      s = Exec(c, "drop_code", {S(player)}, r);
      if (!s.ok()) return s;
      s = Exec(c, "put_code", {normalised, S(player), S(next), S(codeExpiresMs), S(nowMs)}, r);
      if (!s.ok()) return s;
      // put_code takes over an existing code only if that one has expired. No row means it is
      // still live, and the failure rolls back the new version and its files as well.
      if (r.Rows() == 0) return Fail(StoreError::Invalid, "the transfer code is in use: make another");
      version = next;
      return s;
    });
  }

  StoreStatus Restore(const std::string& code, const std::string& deviceHash, int64_t nowMs, bool join,
                      Backup& out) override {
    if (join && deviceHash.empty()) return Fail(StoreError::Invalid, "a restore without a device");
    if (HasNul(deviceHash)) return Fail(StoreError::Invalid, "the device hash holds a NUL byte");
    const std::string normalised = NormaliseCode(code);
    // No stored code can hold a NUL, so the answer is the same as for an unknown code.
    if (HasNul(normalised)) return Fail(StoreError::NotFound, "no live transfer code");
    return Run(Mode::Transaction, [&](Conn& c) {
      Result r;
      StoreStatus s = Exec(c, "find_code", {normalised, S(nowMs)}, r);
      if (!s.ok()) return s;
      if (r.Rows() == 0) return Fail(StoreError::NotFound, "no live transfer code");
      out = Backup();
      out.player = r.Int(0, 0);
      int64_t version = r.Int(0, 1);
      s = Exec(c, "backup_version", {S(out.player)}, r);
      if (!s.ok()) return s;
      // The code names the version it was made for. If the backup has moved on since, nothing is
      // restored instead of files the code was not given out for.
      if (r.Rows() == 0 || r.Int(0, 0) != version) return Fail(StoreError::NotFound, "the code's backup was replaced");
      out.version = version;
      out.savedMs = r.Int(0, 1);
      s = Exec(c, "get_files", {S(out.player)}, r);
      if (!s.ok()) return s;
      for (int i = 0; i < r.Rows(); ++i) out.files[r.Text(i, 0)] = Unescape(r, i, 1);
      // Without `join` the call only reads. With it, the device's row is pointed at the backup's
      // player, replacing the player it had. In both cases the code stays and works again until it
      // expires or is replaced.
      if (!join) return s;
      return Exec(c, "join_device", {deviceHash, S(out.player), S(nowMs)}, r);
    });
  }

  StoreStatus ForEachEvent(int64_t fromMs, const std::function<void(const StoredEvent&)>& fn) override {
    // The position is the last event read, as time and id together, because several events can
    // share a time. After (1000, 7) the next page may start with (1000, 9); the time alone would
    // skip that event or repeat earlier ones.
    int64_t afterMs = fromMs, afterId = -1;
    for (;;) {
      std::vector<StoredEvent> page;
      StoreStatus st = Run(Mode::Read, [&](Conn& c) {
        page.clear();
        Result r;
        // The first page starts at fromMs itself: (fromMs, -1) sorts before every id.
        StoreStatus s = Exec(c, "events_page", {S(afterMs), S(afterId), "5000"}, r);
        if (!s.ok()) return s;
        for (int i = 0; i < r.Rows(); ++i) {
          StoredEvent e;
          afterId = r.Int(i, 0);
          e.player = r.Int(i, 1);
          e.name = r.Text(i, 2);
          e.param = r.Text(i, 3);
          e.value = r.Text(i, 4);
          e.clientMs = r.Int(i, 5);
          e.receivedMs = r.Int(i, 6);
          e.clamped = r.Bool(i, 7);
          afterMs = e.receivedMs;
          page.push_back(std::move(e));
        }
        return s;
      });
      if (!st.ok()) return st;
      // Called after Run has given the connection back, so a slow `fn` does not hold one up, and a
      // page that had to be read again is not reported twice.
      for (const auto& e : page) fn(e);
      // A page that is not full is the last. If exactly 5000 events remain, one more query returns
      // an empty page and ends the loop.
      if (page.size() < 5000) return {};
    }
  }

  StoreStatus KeptAside(int limit, std::vector<KeptAsideRow>& out) override {
    return Run(Mode::Read, [&](Conn& c) {
      out.clear();
      Result r;
      // PostgreSQL rejects a negative LIMIT, so such a limit becomes 0 and gives an empty list.
      StoreStatus s = Exec(c, "kept_aside", {S(std::max(limit, 0))}, r);
      if (!s.ok()) return s;
      for (int i = 0; i < r.Rows(); ++i) {
        out.push_back({r.Int(i, 0), r.Text(i, 1), r.Int(i, 2), r.Int(i, 3), r.Int(i, 4), r.Text(i, 5)});
      }
      return s;
    });
  }

  StoreStatus CountPlayers(int64_t& players) override {
    return Run(Mode::Read, [&](Conn& c) {
      Result r;
      StoreStatus s = Exec(c, "count_players", {}, r);
      if (s.ok()) players = r.Int(0, 0);
      return s;
    });
  }

  // Called once after opening: a cache whose size disagrees with the
  // database (an old snapshot, another database) is rebuilt.
  void CheckCache() {
    int64_t cached = ranks_->Count();
    if (cached < 0) return;
    // Stays -1 when the count cannot be read; the cache is then left alone, since nothing is known
    // against it.
    int64_t ranked = -1;
    Run(Mode::Read, [&](Conn& c) {
      Result r;
      StoreStatus s = Exec(c, "ranked_count", {}, r);
      if (s.ok()) ranked = r.Int(0, 0);
      return s;
    });
    if (ranked < 0) return;
    if (cached != ranked || !ranks_->Ready()) {
      // A cache of the right size that is not ready is only rebuilt; one of the wrong size is also
      // invalidated, so its pages are not served in the meantime.
      if (cached != ranked) ranks_->Invalidate();
      StartRebuild();
    }
  }

  // Bulk load: see SeedPgPlayers.
  StoreStatus Seed(int64_t count, int64_t maxTotal, uint64_t seed, int64_t nowMs) {
    // seed_best takes hash values modulo maxTotal + 1, so a maxTotal of 0 or more keeps the
    // divisor above zero. A remainder may be negative and is shifted: for a maxTotal of 100, -7
    // becomes (-7 + 101) % 101 = 94.
    if (count < 0 || maxTotal < 0) return Fail(StoreError::Invalid, "negative seed size");
    StoreStatus st = Run(Mode::Transaction, [&](Conn& c) {
      Result r;
      StoreStatus s = Simple(c, "SET LOCAL statement_timeout = 0", "seed settings");
      if (!s.ok()) return s;
      // The final 0 lifts the client's waiting time, just as the SET LOCAL above lifts the
      // server's; a bulk load needs both.
      s = Exec(c, "seed_players", {S(count), S(nowMs)}, r, {}, 0);
      if (!s.ok()) return s;
      // Totals from a hash of (id, seed): the same seed gives the same rows.
      s = Exec(c, "seed_best", {S(static_cast<int64_t>(seed & 0x7fffffffffffffff)), S(maxTotal), S(count)}, r, {}, 0);
      if (!s.ok()) return s;
      // New rows arrive with negative ties: for three players with 10 as the highest id, ids 8, 9
      // and 10 get -3, -2 and -1. They sort ahead of the existing ties, and renumbering each total
      // from 0 keeps that order.
      s = Exec(c, "seed_ties", {}, r, {}, 0);
      if (!s.ok()) return s;
      // Sets each total's counter to its number of players. Three players hold ties 0 to 2, so the
      // next one to reach that total gets 3. This must follow the renumbering.
      return Exec(c, "seed_reached", {}, r, {}, 0);
    });
    if (st.ok()) {
      // Seeding writes best_scores without raising any rank and may renumber existing ties, so the
      // cache no longer matches and is filled afresh.
      ranks_->Invalidate();
      StartRebuild();
    }
    return st;
  }

 private:
  // Relies on the columns id, name, created_ms in this order, which device_player, new_player and
  // get_player share.
  static PlayerRow Row(const Result& r, int i) { return PlayerRow{r.Int(i, 0), r.Text(i, 1), r.Int(i, 2)}; }

  static std::string Unescape(const Result& r, int row, int col) {
    size_t n = 0;
    // bytea arrives in its escaped text form, as results are requested as text. libpq allocates
    // the decoded copy, hence PQfreemem; the length is needed because the data may contain NUL
    // bytes.
    unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(r.r, row, col)), &n);
    if (!raw) return {};
    std::string out(reinterpret_cast<char*>(raw), n);
    PQfreemem(raw);
    return out;
  }

  enum class Mode { Read, Transaction };

  // Runs `fn` on one pooled connection, alone or inside a transaction. A
  // connection found broken before COMMIT was sent is replaced and `fn` run
  // once more (nothing of it was kept); a transaction that lost a
  // serialization or deadlock race is run again. A break during COMMIT is
  // answered Unavailable: the client's retry with the same key settles it.
  template <typename Fn>
  StoreStatus Run(Mode mode, Fn&& fn) {
    StoreStatus st;
    bool freshTried = false;
    // `fn` may run up to four times, so it must reset or overwrite what it writes outside itself.
    for (int attempt = 0; attempt < 4; ++attempt) {
      auto conn = pool_.Get(st);
      if (!conn) return st;
      bool committing = false, raced = false;
      if (mode == Mode::Read) {
        st = fn(*conn);
      } else {
        st = Simple(*conn, "BEGIN", "begin");
        if (st.ok()) st = fn(*conn);
        if (st.ok()) {
          committing = true;
          st = Simple(*conn, "COMMIT", "commit");
        } else if (!conn->broken) {
          Simple(*conn, "ROLLBACK", "rollback");
        }
        // Unavailable on a working connection means a lost race, a cancelled statement or a lock
        // not obtained, and earns another attempt. In Read mode this stays false, so a read that
        // was cancelled is not repeated.
        raced = !st.ok() && st.code == StoreError::Unavailable && !conn->broken;
      }
      // Read before Put takes the connection away.
      bool broken = conn->broken;
      pool_.Put(std::move(conn));
      if (broken) {
        // The others idle to the same (restarted) server are likely broken too.
        pool_.DropIdle();
        if (committing || freshTried) return st;
        freshTried = true;
        continue;
      }
      // Success and settled answers such as NotFound or Conflict end the loop here. After four
      // lost races the last Unavailable is returned.
      if (!raced) return st;
    }
    return st;
  }

  // Names for the cached ranks' players, from a small cache of names that
  // never change.
  StoreStatus Names(const std::vector<int64_t>& ids, std::unordered_map<int64_t, std::string>& names) {
    // The mutex is held for the lookup only: the query may take seconds, and its function takes
    // the same mutex again to store what it found.
    std::vector<int64_t> missing;
    {
      std::lock_guard<std::mutex> lock(namesMutex_);
      for (int64_t id : ids) {
        auto it = names_.find(id);
        if (it != names_.end()) {
          names[id] = it->second;
        } else {
          missing.push_back(id);
        }
      }
    }
    if (missing.empty()) return {};
    StoreStatus st = Run(Mode::Read, [&](Conn& c) {
      Result r;
      StoreStatus s = Exec(c, "names", {IntArray(missing)}, r);
      if (!s.ok()) return s;
      std::lock_guard<std::mutex> lock(namesMutex_);
      // Emptying the whole cache keeps its size bounded without tracking use. Names already copied
      // into `names` are not affected.
      if (names_.size() > 100000) names_.clear();
      for (int i = 0; i < r.Rows(); ++i) {
        names[r.Int(i, 0)] = r.Text(i, 1);
        names_[r.Int(i, 0)] = r.Text(i, 1);
      }
      return s;
    });
    if (!st.ok()) return st;
    for (int64_t id : missing) {
      // Invalid is the sign Leaderboard waits for to treat the cache as stale.
      if (!names.count(id)) return Fail(StoreError::Invalid, "ranked player " + S(id) + " is not in the database");
    }
    return {};
  }

  StoreStatus FromCache(const RedisRanks::Page& page, int64_t player, LeaderboardPage& out) {
    std::vector<int64_t> ids;
    for (const auto& r : page.top) ids.push_back(r.player);
    for (const auto& r : page.around) ids.push_back(r.player);
    std::unordered_map<int64_t, std::string> names;
    StoreStatus st = Names(ids, names);
    if (!st.ok()) return st;
    // Filled only once all names are known, so a failure leaves the caller's page as it was.
    out = LeaderboardPage();
    out.players = page.players;
    for (size_t i = 0; i < page.top.size(); ++i) {
      out.top.push_back({static_cast<int64_t>(i) + 1, page.top[i].player, names[page.top[i].player], page.top[i].total});
    }
    for (size_t i = 0; i < page.around.size(); ++i) {
      // Ranks count up from the first row's: with aroundFirstRank 41 the rows get 41, 42, 43. The
      // player's own entry is recognised in this list only.
      RankRow row{page.aroundFirstRank + static_cast<int64_t>(i), page.around[i].player, names[page.around[i].player],
                  page.around[i].total};
      if (row.player == player) out.me = row;
      out.around.push_back(row);
    }
    return {};
  }

  StoreStatus FromDatabase(int64_t player, int top, int around, LeaderboardPage& out) {
    return Run(Mode::Transaction, [&](Conn& c) {
      out = LeaderboardPage();
      // Must be the first statement after BEGIN, as PostgreSQL refuses to change the isolation
      // level after a query. All queries below then see one snapshot, so counts, rank and
      // neighbours agree even while scores arrive.
      StoreStatus s = Simple(c, "SET TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY", "snapshot");
      if (!s.ok()) return s;
      Result r;
      s = Exec(c, "ranked_count", {}, r);
      if (!s.ok()) return s;
      out.players = r.Int(0, 0);
      if (top > 0) {
        s = Exec(c, "rank_top", {S(top)}, r);
        if (!s.ok()) return s;
        for (int i = 0; i < r.Rows(); ++i) out.top.push_back({i + 1, r.Int(i, 0), r.Text(i, 1), r.Int(i, 2)});
      }
      s = Exec(c, "rank_me", {S(player)}, r);
      // A player without a best still gets the number of players and the top rows, but no entry of
      // their own.
      if (!s.ok() || r.Rows() == 0) return s;
      int64_t best = r.Int(0, 0), tie = r.Int(0, 1);
      s = Exec(c, "rank_ahead", {S(best), S(tie)}, r);
      if (!s.ok()) return s;
      // With 40 players ahead, by a higher total or an earlier tie, the rank is 41.
      int64_t rank = r.Int(0, 0) + 1;
      Result who;
      s = Exec(c, "get_player", {S(player)}, who);
      if (!s.ok()) return s;
      RankRow me{rank, player, who.Rows() ? who.Text(0, 1) : std::string(), best};
      out.me = me;
      if (around > 0) {
        s = Exec(c, "rank_above", {S(best), S(tie), S(around)}, r);
        if (!s.ok()) return s;
        // rank_above returns the nearest player first, so the rows are read backwards to list the
        // better rank first. For rank 41 and two rows, i = 1 gives 39 and i = 0 gives 40.
        for (int i = r.Rows() - 1; i >= 0; --i) {
          out.around.push_back({rank - 1 - i, r.Int(i, 0), r.Text(i, 1), r.Int(i, 2)});
        }
      }
      out.around.push_back(me);
      if (around > 0) {
        s = Exec(c, "rank_below", {S(best), S(tie), S(around)}, r);
        if (!s.ok()) return s;
        for (int i = 0; i < r.Rows(); ++i) out.around.push_back({rank + 1 + i, r.Int(i, 0), r.Text(i, 1), r.Int(i, 2)});
      }
      return s;
    });
  }

  void StartRebuild() {
    // Does not wait: if another request is just starting a rebuild, this one has nothing to add.
    std::unique_lock<std::mutex> lock(rebuildMutex_, std::try_to_lock);
    if (!lock.owns_lock() || rebuilding_ || stopping_) return;
    // A finished thread must still be joined, as assigning over a joinable std::thread ends the
    // program. The wait is short, because rebuilding_ is cleared as that thread's last step.
    if (rebuild_.joinable()) rebuild_.join();
    // Set before the thread starts; set afterwards, it could overwrite the false of a thread that
    // had already finished and block later rebuilds.
    rebuilding_ = true;
    rebuild_ = std::thread([this] {
      Rebuild();
      rebuilding_ = false;
    });
  }

  // Refills the rank cache from best_scores, in pages by player id. Scores
  // raised meanwhile go in as well (ZADD GT keeps the higher one), so the
  // set is complete when the last page is in.
  void Rebuild() {
    std::string token;
    if (!ranks_->BeginRebuild(token)) return;
    if (!FillCache(token)) {
      // The token ties the later calls to the rebuild that BeginRebuild started. A fill that
      // stopped halfway is aborted and must not be finished, as players would be missing from the
      // ranks.
      ranks_->AbortRebuild(token);
      return;
    }
    ranks_->FinishRebuild(token);
  }

  bool FillCache(const std::string& token) {
    std::string error;
    // A connection outside the pool, so a long fill does not take one of the 32 from requests. It
    // closes on each way out of this function.
    auto conn = Connect(url_, error);
    if (!conn || !PrepareAll(*conn, error)) return false;
    // Ids come from a sequence starting at 1, so 0 lies before the first player.
    int64_t after = 0;
    std::vector<RedisRanks::Entry> batch;
    for (;;) {
      if (stopping_) return false;
      Result r;
      if (!Exec(*conn, "rank_page", {S(after), "20000"}, r).ok()) return false;
      batch.clear();
      for (int i = 0; i < r.Rows(); ++i) batch.push_back({r.Int(i, 0), r.Int(i, 1), r.Int(i, 2)});
      if (!ranks_->AddBatch(token, batch)) return false;
      // Comes before batch.back(), which needs at least one row. With exactly 20000 players left,
      // one more page is read, comes back empty and ends the fill.
      if (r.Rows() < 20000) return true;
      after = batch.back().player;
    }
  }

  // Must be declared before pool_, which the constructor builds from it.
  std::string url_;
  Pool pool_;
  std::unique_ptr<RedisRanks> ranks_;
  int schema_;
  std::mutex namesMutex_;
  std::unordered_map<int64_t, std::string> names_;
  std::mutex rebuildMutex_;
  std::thread rebuild_;
  // Atomic because the rebuild thread clears it without holding rebuildMutex_.
  std::atomic<bool> rebuilding_{false};
  std::atomic<bool> stopping_{false};
  PgStoreOptions options_;
  std::mutex repairMutex_;
  std::condition_variable repairWake_;
  std::thread repair_;
};

}  // namespace

int PgLatestSchema() { return Migrations().back().version; }

std::unique_ptr<Store> OpenPgRedisStore(const std::string& url, const std::string& redisUrl, std::string& error,
                                        const PgStoreOptions& options) {
  if (url.rfind("postgresql://", 0) != 0 && url.rfind("postgres://", 0) != 0) {
    error = "a PostgreSQL URL starts with postgresql://";
    return nullptr;
  }
  if (redisUrl.empty()) {
    error = "the PostgreSQL store keeps its ranks in Redis: give a redis://HOST:PORT[/DB] URL too";
    return nullptr;
  }
  auto ranks = RedisRanks::Open(redisUrl, error);
  if (!ranks) return nullptr;
  // Used for the migration only and closed on return; the pool opens its own connections when they
  // are first needed, with the tables already in place.
  auto conn = Connect(url, error);
  if (!conn) return nullptr;
  int version = 0;
  if (!Migrate(*conn, version, error)) return nullptr;
  auto store = std::make_unique<PgRedisStore>(url, std::move(ranks), version, options);
  store->CheckCache();
  store->StartRepair();
  return store;
}

bool ResetPgRedisStore(const std::string& url, const std::string& redisUrl, std::string& error) {
  auto ranks = RedisRanks::Open(redisUrl, error);
  if (!ranks) return false;
  auto conn = Connect(url, error);
  if (!conn) return false;
  // schema_version is not in the list, so the schema still counts as migrated. The sequences
  // restart, so the next player has id 1 again. Redis is cleared only after the tables have been
  // emptied.
  StoreStatus st = Simple(*conn,
                          "TRUNCATE players, devices, score_reports, best_scores, total_reached, event_batches, "
                          "events, backups, backup_files, transfer_codes RESTART IDENTITY CASCADE",
                          "reset");
  if (!st.ok()) {
    error = st.message;
    return false;
  }
  return ranks->Clear(error);
}

bool SeedPgPlayers(Store& store, int64_t count, int64_t maxTotal, uint64_t seed, int64_t nowMs,
                   StoreStatus& status) {
  // False means the store is not of this kind, and `status` is left untouched. True only means
  // that seeding was tried; whether it worked is in `status`.
  auto* pg = dynamic_cast<PgRedisStore*>(&store);
  if (!pg) return false;
  status = pg->Seed(count, maxTotal, seed, nowMs);
  return true;
}

}  // namespace sls
