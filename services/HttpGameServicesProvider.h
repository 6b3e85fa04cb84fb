// The game-services SDK and the online services when a server is
// configured. Trophy totals go into the online client's outbox (and, as
// before, into the local record leaderboard.json); the leaderboard screen
// shows the server's ranks, or the offline state with the player's own
// total; the settings screen backs the saved game up and restores it with
// a transfer code.
//
// The app hands in what the provider must not know itself: how each saved
// file is checked (the same readers that read it from disk), the player's
// trophies and games on this device, how to flush the saved game before a
// backup, and how to load it again after a restore.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/GameServicesSdk.h"
#include "services/LeaderboardRecord.h"
#include "services/OnlineServices.h"
#include "services/OverlayScreen.h"

namespace sl {

class OnlineClient;
class LeaderboardView;

class HttpGameServicesProvider : public GameServicesSdk, public OnlineServices {
 public:
  static constexpr const char* kLayout = "ui/Leaderboard.json";
  static constexpr const char* kBeforeRestore = ".before-restore";
  static constexpr size_t kMaxBackupBytes = 2 * 1024 * 1024;  // the files before encoding
  // The saved files a backup carries, in this order.
  static constexpr const char* kBackupFiles[] = {"preferences.json", "fakeplayer.dat", "leaderboard.json"};

  struct SavedGame {
    // Whether `bytes` would be read as the file `name`; `why` says why not.
    std::function<bool(const std::string& name, const std::string& bytes, std::string& why)> check;
    // The trophies and games played of the game on this device.
    std::function<void(int64_t& trophies, int64_t& games)> progress;
    std::function<void()> flush;   // writes what the game holds in memory
    std::function<void()> reload;  // reads the saved game again after a restore
  };

  HttpGameServicesProvider(std::shared_ptr<OnlineClient> client, SavedGame saved);
  ~HttpGameServicesProvider() override;

  // GameServicesSdk
  // Reads the local record and reports the trophy total as it stands.
  void Initialize(const GameServicesConfig& config) override;
  void SetDebugLogEnabled(bool enabled) override { mDebugLog = enabled; }
  // Signs in with the device id; the status comes with the server's answer
  // (NetworkError while it cannot be reached).
  void Authenticate(SignInInteractivity interactivity, std::function<void(SignInStatus)> done) override;
  // Queued in the outbox; `done(true)` at once.
  void ReportScore(int64_t score, const std::string& leaderboardId, std::function<void(bool)> done) override;
  // Opens the leaderboard pop-up: loading, then the server's ranks or offline.
  void ShowLeaderboardUI() override;

  // OnlineServices
  void RequestLeaderboard(std::function<void(const OnlineLeaderboard&)> done) override;
  void BackUp(std::function<void(const BackupResult&)> done) override;
  void ForceBackUp(std::function<void(const BackupResult&)> done) override;
  void FetchRestore(const std::string& code, std::function<void(const RestoreOffer&)> done) override;
  void ApplyRestore(const RestoreOffer& offer, Applied done) override;

  // "K7PM-Q2XD" from what a player typed ("k7pm q2xd"); empty when it cannot be a code.
  static std::string NormalizeCode(const std::string& typed);
  // The leaderboard of a server answer; false when it is not one.
  static bool ParseLeaderboard(const std::string& body, OnlineLeaderboard& out);
  // Checks every file of a backup with `check`; false with a message for the player.
  bool CheckFiles(const std::map<std::string, std::string>& files, std::string& message) const;

  const LeaderboardRecord& record() const { return mRecord; }
  bool LeaderboardShown() const { return mScreen.Shown(); }

 private:
  void DebugLog(const std::string& line) const;
  void SendBackup(bool force, std::function<void(const BackupResult&)> done);
  struct Fetched;
  // Writes the fetched files over the saved game, the old ones kept beside them.
  bool WriteRestored(const Fetched& fetched, std::string& message);
  int64_t OwnTotal() const;
  LeaderboardView* View();

  std::shared_ptr<OnlineClient> mClient;
  SavedGame mSaved;
  LeaderboardRecord mRecord;
  OverlayScreen mScreen{kLayout};
  bool mDebugLog = false;
  bool mInitialized = false;

  // What the last FetchRestore found, until it is applied or replaced.
  struct Fetched {
    std::string code;
    int64_t version = 0;
    std::map<std::string, std::string> files;
  };
  std::optional<Fetched> mFetched;
  bool mApplying = false;  // the joining call is on its way
  std::shared_ptr<int> mAlive = std::make_shared<int>(0);
};

}  // namespace sl
