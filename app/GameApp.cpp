#include "app/GameApp.h"

#include <chrono>
#include <cstdio>

#include "app/GameScene.h"
#include "core/GameEvent.h"
#include "model/Model.h"
#include "platform/Application.h"
#include "platform/Debug.h"
#include "platform/FileSystem.h"
#include "platform/PreferenceStore.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "ui/UIManager.h"

namespace sl {

GameApp::GameApp() = default;

GameApp::~GameApp() {
  if (mScene && !mQuit) Quit();
  SaveStatus::SetListener(nullptr);
  // Unloading disables every component first, so listeners leave the
  // global lists before their objects go away.
  if (mScene) mScene->root().SetActive(false);
  mScene.reset();
  PlayerPrefs::Bind(nullptr);
}

bool GameApp::Boot(const GameOptions& options, std::string& error) {
  if (!options.dataDir.empty()) {
    if (!FileSystem::CreateDirectories(options.dataDir)) {
      error = "cannot create the data folder " + options.dataDir;
      return false;
    }
    DataFolder::SetPath(options.dataDir);
  } else if (!FileSystem::CreateDirectories(DataFolder::Path())) {
    error = "cannot create the data folder " + DataFolder::Path();
    return false;
  }

  // Before any file of the folder is touched: two games on one folder
  // would overwrite each other's saves (and this one's log).
  std::string lockNote;
  if (!mLock.Acquire(DataFolder::Path(), lockNote)) {
    error = lockNote;
    return false;
  }

  // The log of the last run is kept in the data folder.
  auto log = std::make_shared<LogFile>(DataFolder::File(kLogFile));
  bool verbose = options.verbose;
  Debug::SetSink([log, verbose](const std::string& line) {
    log->Write(line);
    if (verbose) std::fprintf(stderr, "%s\n", line.c_str());
  });
  if (!log->refused().empty()) {
    std::fprintf(stderr, "swipelegion: no log file this run: %s\n", log->refused().c_str());
    Debug::Log("log: " + log->refused());
  }
  if (!lockNote.empty()) Debug::Log(lockNote);
  if (mLock.held()) {
    if (const int stale = FileSystem::RemoveStaleTemporaries(DataFolder::Path()))
      Debug::Log("data folder: removed " + std::to_string(stale) + " temporary file(s) an earlier run left");
  }
  // A save that fails is said once per file: on standard error at once, and
  // in a toast as soon as the screens are up. The next flush tries again.
  SaveStatus::SetListener([this](const std::string& path, const std::string& why) {
    std::fprintf(stderr, "swipelegion: could not save %s (%s); trying again at the next save\n", path.c_str(),
                 why.c_str());
    mSaveNotice = "Save failed: " + why;
  });

  mSeed = options.seed ? *options.seed
                       : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  Random::InitState(mSeed);

  mStore = std::make_unique<PreferenceStore>(DataFolder::File(kPreferenceFile));
  PlayerPrefs::Bind(mStore.get());

  mScene = std::make_unique<Scene>();
  mScene->MakeCurrent();
  if (!BuildGameScene(*mScene, error)) return false;
  mParts = FindGameParts(*mScene);
  mScene->Load();
  return true;
}

void GameApp::ResetProcessState() {
  GameEvent::ClearAllForTesting();
  Model::ResetForTesting();
}

void GameApp::Step(float deltaTime) {
  mScene->Step(deltaTime);
  if (!mSaveNotice.empty() && mParts.ui) {
    mParts.model->MessageBox().ShowToast(mSaveNotice);
    mSaveNotice.clear();
  }
}

void GameApp::Quit() {
  if (mQuit) return;
  mQuit = true;
  Application::NotifyQuit();
}

}  // namespace sl
