// Where the server keeps its rows: players and their devices, score reports
// and the ranked best totals, analytics events, progress backups and their
// transfer codes. One implementation per backend (SQLite; PostgreSQL with
// Redis ranks); the HTTP layer and the tests see only this interface.
//
// Every method is safe to call from several threads at once. A method that
// returns false sets `error` to a reason for the log (never a secret) and
// stored nothing; `StoreError::Unavailable` means the backend could not be
// reached and the request may be retried.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sls {

enum class StoreError { None, Unavailable, Conflict, NotFound, Invalid };

struct StoreStatus {
  StoreError code = StoreError::None;
  std::string message;
  bool ok() const { return code == StoreError::None; }
};

struct PlayerRow {
  int64_t id = 0;
  std::string name;       // "Player 17"
  int64_t createdMs = 0;  // server time of the first sign-in
};

// One score report as it arrives: the idempotency key, the total and the
// client's time (already clamped by the caller), and the server's receive time.
struct ScoreReport {
  std::string key;
  int64_t total = 0;
  int64_t clientMs = 0;
  int64_t receivedMs = 0;
};

enum class ReportStatus { Ranked, KeptAside, Duplicate };

struct ReportOutcome {
  ReportStatus status = ReportStatus::Ranked;
  std::string reason;  // why it was kept aside
};

// Decides whether a report is believable after the player's previous one
// (nullptr: the first report). Returns an empty string when it is, else the
// reason. Called inside the store's transaction, so reports of one player are
// judged in order.
struct LastReport {
  int64_t total = 0;
  int64_t clientMs = 0;
};
using PlausibilityCheck = std::function<std::string(const LastReport* previous, const ScoreReport& report)>;

struct RankRow {
  int64_t rank = 0;  // 1-based, exact
  int64_t player = 0;
  std::string name;
  int64_t total = 0;
};

struct LeaderboardPage {
  int64_t players = 0;  // ranked players
  std::vector<RankRow> top;
  std::optional<RankRow> me;
  std::vector<RankRow> around;
};

struct EventRow {
  std::string name, param, value;
  int64_t clientMs = 0;
  bool clamped = false;
};

// An event as the operator's report reads it back.
struct StoredEvent {
  int64_t player = 0;
  std::string name, param, value;
  int64_t clientMs = 0;
  int64_t receivedMs = 0;
  bool clamped = false;
};

struct KeptAsideRow {
  int64_t player = 0;
  std::string key;
  int64_t total = 0;
  int64_t clientMs = 0;
  int64_t receivedMs = 0;
  std::string reason;
};

struct Backup {
  int64_t player = 0;
  int64_t version = 0;
  int64_t savedMs = 0;
  std::map<std::string, std::string> files;  // name -> raw bytes
};

class Store {
 public:
  virtual ~Store() = default;

  // "sqlite" or "postgresql+redis".
  virtual std::string Kind() const = 0;
  // The schema version in use.
  virtual int SchemaVersion() const = 0;
  // Cheap round trip to the backend, for /healthz.
  virtual StoreStatus Ping() = 0;

  // The player of a device (by the hash of its id), created on first sight.
  virtual StoreStatus SignIn(const std::string& deviceHash, int64_t nowMs, PlayerRow& out) = 0;
  virtual StoreStatus GetPlayer(int64_t player, PlayerRow& out) = 0;

  // Stores the reports of one player in order, each at most once (by key),
  // ranking the plausible ones: the best total is kept, ties by who reached it
  // first. `outcomes` gets one entry per report.
  virtual StoreStatus ReportScores(int64_t player, const std::vector<ScoreReport>& reports,
                                   const PlausibilityCheck& check, std::vector<ReportOutcome>& outcomes) = 0;
  // The top `top` rows and, when the player is ranked, its row and `around`
  // rows either side of it.
  virtual StoreStatus Leaderboard(int64_t player, int top, int around, LeaderboardPage& out) = 0;

  // Stores a batch of events once per (player, key); `duplicate` is set when
  // the key was stored before (nothing is then added).
  virtual StoreStatus AddEvents(int64_t player, const std::string& key, const std::vector<EventRow>& events,
                                int64_t receivedMs, bool& duplicate) = 0;

  // Saves a backup unless `base` is older than the stored version (Conflict)
  // and `force` is false; gives the new version and binds `code` to it until
  // `codeExpiresMs` (replacing the player's previous code).
  virtual StoreStatus SaveBackup(int64_t player, int64_t base, bool force,
                                 const std::map<std::string, std::string>& files, int64_t nowMs,
                                 const std::string& code, int64_t codeExpiresMs, int64_t& version) = 0;
  // The backup a live code names (NotFound for an unknown or expired code);
  // with `join`, joins `deviceHash` to that backup's player in the same
  // transaction (without it, a look-up that changes nothing).
  virtual StoreStatus Restore(const std::string& code, const std::string& deviceHash, int64_t nowMs, bool join,
                              Backup& out) = 0;

  // The operator's view.
  virtual StoreStatus ForEachEvent(int64_t fromMs, const std::function<void(const StoredEvent&)>& fn) = 0;
  virtual StoreStatus KeptAside(int limit, std::vector<KeptAsideRow>& out) = 0;
  virtual StoreStatus CountPlayers(int64_t& players) = 0;
};

// Opens the store a URL names: "sqlite:PATH" (created with its folder if
// missing), or "postgresql://..." with `redisUrl` "redis://HOST:PORT[/DB]".
// Runs the schema migrations; refuses a schema newer than this server knows.
// nullptr with `error` set when it cannot.
std::unique_ptr<Store> OpenStore(const std::string& url, const std::string& redisUrl, std::string& error);

}  // namespace sls
