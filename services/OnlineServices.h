// The game's side of the online services, as the screens reach it: the
// leaderboard read, and the progress backup and restore with a transfer
// code. Everything is asynchronous; callbacks run on the frame thread. When
// no server is configured Current() is nullptr and the screens keep their
// local behaviour.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sl {

struct OnlineRankRow {
  int64_t rank = 0;
  int64_t player = 0;
  std::string name;
  int64_t total = 0;
};

struct OnlineLeaderboard {
  bool online = false;    // false: the server could not be reached; only ownTotal is meaningful
  int64_t ownTotal = 0;   // the player's trophy total on this device
  int64_t players = 0;
  std::vector<OnlineRankRow> top;
  std::optional<OnlineRankRow> me;
  std::vector<OnlineRankRow> around;
};

struct BackupResult {
  bool ok = false;
  std::string code;       // "K7PM-Q2XD"
  int64_t codeExpiresMs = 0;
  std::string message;    // for the player when !ok
  bool conflict = false;  // another device backed this player up since: ForceBackUp replaces that backup
};

// What a transfer code found, before anything is replaced.
struct RestoreOffer {
  bool ok = false;
  std::string message;    // for the player when !ok
  int64_t version = 0;
  int64_t savedMs = 0;
  int64_t backupTrophies = 0, backupGames = 0;
  int64_t localTrophies = 0, localGames = 0;
  bool localIsNewer = false;  // the game on this device has progress the backup lacks: ask first
};

class OnlineServices {
 public:
  virtual ~OnlineServices() = default;

  static OnlineServices* Current() { return Slot(); }
  static void SetCurrent(OnlineServices* services) { Slot() = services; }

  virtual void RequestLeaderboard(std::function<void(const OnlineLeaderboard&)> done) = 0;
  virtual void BackUp(std::function<void(const BackupResult&)> done) = 0;
  // Backs up even over a newer backup of the player (after a conflict, when the player agreed).
  virtual void ForceBackUp(std::function<void(const BackupResult&)> done) { BackUp(std::move(done)); }
  // Fetches the backup a code names and compares it with the local game.
  virtual void FetchRestore(const std::string& code, std::function<void(const RestoreOffer&)> done) = 0;
  // Replaces the local saved game with the fetched backup (after the player
  // agreed when localIsNewer): only now is this device moved to the backed-up
  // player, then the files are written. `done(false, message)` when the files
  // fail the checks saved files get or the server does not take the restore;
  // nothing is then replaced.
  using Applied = std::function<void(bool ok, const std::string& message)>;
  virtual void ApplyRestore(const RestoreOffer& offer, Applied done) = 0;

 private:
  static OnlineServices*& Slot() {
    static OnlineServices* current = nullptr;
    return current;
  }
};

}  // namespace sl
