#include "server/store/Migrations.h"

namespace sls {

namespace {

// Version 1: every table of the service.
//  - best_scores.seq is the id of the report that first reached `best`, so
//    (best DESC, seq ASC) is the leaderboard order and a rank is a count over
//    a range of best_scores_rank.
//  - Each player keeps one backup (the latest) and at most one transfer code.
constexpr const char* kSchema1 = R"sql(
CREATE TABLE schema_version (
  version INTEGER NOT NULL
);
CREATE TABLE players (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  created_ms INTEGER NOT NULL
);
CREATE TABLE devices (
  hash TEXT PRIMARY KEY,
  player INTEGER NOT NULL REFERENCES players(id),
  joined_ms INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX devices_player ON devices(player);
CREATE TABLE score_reports (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  player INTEGER NOT NULL REFERENCES players(id),
  key TEXT NOT NULL,
  total INTEGER NOT NULL,
  client_ms INTEGER NOT NULL,
  received_ms INTEGER NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('ranked', 'kept_aside')),
  reason TEXT NOT NULL DEFAULT '',
  UNIQUE (player, key)
);
CREATE INDEX score_reports_last_ranked ON score_reports(player, id) WHERE status = 'ranked';
CREATE INDEX score_reports_kept_aside ON score_reports(id) WHERE status = 'kept_aside';
CREATE TABLE best_scores (
  player INTEGER PRIMARY KEY REFERENCES players(id),
  best INTEGER NOT NULL,
  seq INTEGER NOT NULL UNIQUE
);
CREATE INDEX best_scores_rank ON best_scores(best DESC, seq ASC);
CREATE TABLE event_batches (
  id INTEGER PRIMARY KEY,
  player INTEGER NOT NULL REFERENCES players(id),
  key TEXT NOT NULL,
  received_ms INTEGER NOT NULL,
  events INTEGER NOT NULL,
  UNIQUE (player, key)
);
CREATE TABLE events (
  id INTEGER PRIMARY KEY,
  batch INTEGER NOT NULL REFERENCES event_batches(id),
  player INTEGER NOT NULL,
  name TEXT NOT NULL,
  param TEXT NOT NULL,
  value TEXT NOT NULL,
  client_ms INTEGER NOT NULL,
  received_ms INTEGER NOT NULL,
  clamped INTEGER NOT NULL
);
CREATE INDEX events_received ON events(received_ms, id);
CREATE TABLE backups (
  player INTEGER PRIMARY KEY REFERENCES players(id),
  version INTEGER NOT NULL,
  saved_ms INTEGER NOT NULL
);
CREATE TABLE backup_files (
  id INTEGER PRIMARY KEY,
  player INTEGER NOT NULL REFERENCES backups(player),
  name TEXT NOT NULL,
  data BLOB NOT NULL,
  UNIQUE (player, name)
);
CREATE TABLE transfer_codes (
  code TEXT PRIMARY KEY,
  player INTEGER NOT NULL UNIQUE REFERENCES players(id),
  version INTEGER NOT NULL,
  expires_ms INTEGER NOT NULL
) WITHOUT ROWID;
)sql";

// Version 2: counts of best totals as a Fenwick tree over the totals
// 0 .. 2^31-1 (node i covers the totals i-(i&-i) .. i-1), so a rank costs 31
// lookups instead of counting every row ahead. Node 2^31 holds the number of
// ranked players.
constexpr const char* kSchema2 = R"sql(
CREATE TABLE rank_counts (
  node INTEGER PRIMARY KEY,
  n INTEGER NOT NULL
);
INSERT INTO rank_counts(node, n)
  WITH RECURSIVE path(node) AS (
    SELECT best + 1 FROM best_scores
    UNION ALL
    SELECT node + (node & -node) FROM path WHERE node + (node & -node) <= 2147483648
  )
  SELECT node, count(*) FROM path GROUP BY node;
)sql";

// Version 3: the place inside a tie without counting rows. best_scores.slot
// numbers the players on one total in the order they reached it (a newcomer
// gets the highest slot there, so slot order is seq order), and tie_counts
// is a Fenwick tree per total over the slots.
constexpr const char* kSchema3 = R"sql(
ALTER TABLE best_scores ADD COLUMN slot INTEGER NOT NULL DEFAULT 0;
UPDATE best_scores SET slot = ordered.slot
  FROM (SELECT player, row_number() OVER (PARTITION BY best ORDER BY seq) AS slot FROM best_scores) AS ordered
  WHERE ordered.player = best_scores.player;
DROP INDEX best_scores_rank;
CREATE INDEX best_scores_rank ON best_scores(best DESC, slot ASC);
CREATE TABLE tie_counts (
  total INTEGER NOT NULL,
  node INTEGER NOT NULL,
  n INTEGER NOT NULL,
  PRIMARY KEY (total, node)
) WITHOUT ROWID;
INSERT INTO tie_counts(total, node, n)
  WITH RECURSIVE path(total, node) AS (
    SELECT best, slot FROM best_scores
    UNION ALL
    SELECT total, node + (node & -node) FROM path WHERE node + (node & -node) <= 2147483648
  )
  SELECT total, node, count(*) FROM path GROUP BY total, node;
)sql";

}  // namespace

const std::vector<Migration>& SqliteMigrations() {
  static const std::vector<Migration> steps = {
      {1, kSchema1},
      {2, kSchema2},
      {3, kSchema3},
  };
  return steps;
}

int SqliteLatestSchema() { return SqliteMigrations().back().version; }

}  // namespace sls
