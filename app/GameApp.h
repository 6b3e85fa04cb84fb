// One run of the game: the data folder, the preference store, the random
// seed, the scene, and the frames. Front ends and the headless runner
// drive it the same way: Boot, Step as often as they like, Quit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/GameScene.h"
#include "platform/FileSystem.h"

namespace sl {

class Scene;
class PreferenceStore;
class OnlineClient;

struct GameOptions {
  std::string dataDir;           // empty: the XDG data folder
  std::optional<uint64_t> seed;  // empty: seeded from the clock
  bool verbose = false;          // echo the debug log to standard error
  // The game-services server ("http://host:port"); empty: the one the build
  // settings name when `serverFromSettings`, else none (the local stand-ins).
  std::string serverUrl = {};
  bool serverFromSettings = false;
  // The online client's clock in Unix ms (tests); empty: the system clock.
  std::function<int64_t()> onlineClock = {};
};

class GameApp {
 public:
  static constexpr float kFixedStep = 1.0f / 60.0f;
  static constexpr const char* kPreferenceFile = "preferences.json";
  static constexpr const char* kLogFile = "swipelegion.log";

  GameApp();
  ~GameApp();

  // Prepares everything and loads the scene; false with a reason on failure
  // (a one-line one when another game holds the data folder).
  bool Boot(const GameOptions& options, std::string& error);
  // Clears what a previous run in this process left in the global event
  // lists and models, so another run can boot (the balance report plays
  // several series in one process).
  static void ResetProcessState();
  // Advances one frame.
  void Step(float deltaTime = kFixedStep);
  // Delivers the quit notification (the preference store is flushed).
  void Quit();

  Scene& scene() { return *mScene; }
  // The booted scene's parts, for what drives the game from outside.
  const GameParts& parts() const { return mParts; }
  uint64_t seed() const { return mSeed; }
  // The connection to the game-services server, when one is configured.
  OnlineClient* online() const { return mOnline.get(); }

 private:
  FolderLock mLock;  // first in, last out: held until the last flush is done
  std::unique_ptr<PreferenceStore> mStore;
  std::unique_ptr<Scene> mScene;
  GameParts mParts;
  uint64_t mSeed = 0;
  // Installs the HTTP providers when a server is configured, else makes
  // sure the local stand-ins will serve.
  void SetUpOnline(const GameOptions& options);
  // Reads the saved game again after a restore replaced its files.
  void ReloadSavedGame();
  std::shared_ptr<OnlineClient> mOnline;
  std::string mSaveNotice;  // a failed save, for the next toast
  bool mQuit = false;
};

}  // namespace sl
