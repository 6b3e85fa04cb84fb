#include "app/GameApp.h"

#include <chrono>
#include <cstdio>

#include "app/GameScene.h"
#include "battle/BattleGameManager.h"
#include "battle/FakePlayerFile.h"
#include "board/Game2048Manager.h"
#include "core/GameEvent.h"
#include "core/PlayerPrefManager.h"
#include "model/Model.h"
#include "model/TutorialModel.h"
#include "platform/Application.h"
#include "platform/Debug.h"
#include "platform/FileSystem.h"
#include "platform/HttpTransport.h"
#include "platform/PreferenceStore.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "services/BuildSettings.h"
#include "services/HttpAnalyticsProvider.h"
#include "services/HttpGameServicesProvider.h"
#include "services/LeaderboardRecord.h"
#include "services/OnlineClient.h"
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
  if (mOnline) {
    Application::Paused.Remove(mOnline.get());
    Application::Quitting.Remove(mOnline.get());
    // The providers reach this run's client and store: the next run picks its own.
    if (dynamic_cast<HttpGameServicesProvider*>(GameServicesSdk::Installed())) GameServicesSdk::Install(nullptr);
    if (dynamic_cast<HttpAnalyticsProvider*>(AnalyticsSdk::Agent())) AnalyticsSdk::Install(nullptr);
  }
  PlayerPrefs::Bind(nullptr);
}

namespace {

// A saved file of a backup, checked by the reader that reads it from disk.
bool CheckSavedFile(const std::string& name, const std::string& bytes, std::string& why) {
  if (name == GameApp::kPreferenceFile) {
    std::map<std::string, PreferenceStore::Value> entries;
    if (bytes.size() > FileSystem::kMaxSaveBytes) why = "is larger than " + FileSystem::FormatSize(FileSystem::kMaxSaveBytes);
    else PreferenceStore::Parse(bytes, entries, why);
    return why.empty();
  }
  if (name == FakePlayerFile::kFileName) {
    FakePlayer record;
    if (bytes.size() > FileSystem::kMaxGhostBytes) {
      why = "is larger than " + FileSystem::FormatSize(FileSystem::kMaxGhostBytes);
      return false;
    }
    return FakePlayerFile::Decode(bytes, record, why);
  }
  if (name == LeaderboardRecord::kFileName) {
    std::vector<LeaderboardEntry> best;
    if (bytes.size() > FileSystem::kMaxSaveBytes) {
      why = "is larger than " + FileSystem::FormatSize(FileSystem::kMaxSaveBytes);
      return false;
    }
    return LeaderboardRecord::Parse(bytes, best, why);
  }
  why = "is not a saved file of the game";
  return false;
}

}  // namespace

void GameApp::SetUpOnline(const GameOptions& options) {
  std::string url = options.serverUrl;
  if (url.empty() && options.serverFromSettings) url = BuildSettings::Current().ServerUrl().value;
  if (!url.empty() && !HttpTransport::Installed()) {
    Debug::Log("online: this build has no HTTP transport; the local stand-ins serve");
    url.clear();
  }
  if (url.empty()) {
    // A provider left by an earlier run in this process must not serve this one.
    if (dynamic_cast<HttpGameServicesProvider*>(GameServicesSdk::Installed())) GameServicesSdk::Install(nullptr);
    if (dynamic_cast<HttpAnalyticsProvider*>(AnalyticsSdk::Agent())) AnalyticsSdk::Install(nullptr);
    return;
  }
  OnlineClient::Options online;
  online.serverUrl = url;
  online.folder = DataFolder::Path();
  online.now = options.onlineClock;
  mOnline = std::make_shared<OnlineClient>(online);
  mOnline->Start();
  // The outbox is written once a frame; a pause or quit writes what this frame queued, like the saved game.
  std::weak_ptr<OnlineClient> client = mOnline;
  Application::Paused.Add(mOnline.get(), [client](bool) {
    if (auto c = client.lock()) c->Flush();
  });
  Application::Quitting.Add(mOnline.get(), [client] {
    if (auto c = client.lock()) c->Flush();
  });
  HttpGameServicesProvider::SavedGame saved;
  saved.check = &CheckSavedFile;
  saved.progress = [](int64_t& trophies, int64_t& games) {
    trophies = Model::Instance().Game().PlayerTrophy();
    games = Model::Instance().Game().PlayCount();
  };
  saved.flush = [] {
    PlayerPrefManager::Instance().Save();
    if (BattleGameManager::Instance) BattleGameManager::Instance->SaveUnsavedFakePlayer();
  };
  saved.reload = [this] { ReloadSavedGame(); };
  AnalyticsSdk::Install(std::make_unique<HttpAnalyticsProvider>(mOnline));
  GameServicesSdk::Install(std::make_unique<HttpGameServicesProvider>(mOnline, std::move(saved)));
  Debug::Log("online: game services at the configured server");
}

void GameApp::ReloadSavedGame() {
  mStore = std::make_unique<PreferenceStore>(DataFolder::File(kPreferenceFile));
  PlayerPrefs::Bind(mStore.get());
  Model::Instance().Game().Initialize();
  // The tutorial follows the restored game: gone for one already played, there for one never played.
  TutorialModel& tutorial = Model::Instance().Tutorial();
  tutorial.Initialize();
  if (UIManager* ui = UIManager::instance) {
    if (!tutorial.FirstGame() && ui->IsUIActive(UIBoxType::Tutorial)) ui->HideBox(UIBoxType::Tutorial);
    else tutorial.CheckTutorial();
  }
  if (BattleGameManager::Instance) BattleGameManager::Instance->LoadFakePlayer();
  // The board of the next game is the restored one, not the tiles kept from this run's last game.
  if (Game2048Manager* board = Game2048Manager::Instance) {
    board->ClearGrid();
    board->FirstOpen = true;
  }
  // The counters and screens show the restored progress.
  GameEvent::PlayerTrophyChange();
  GameEvent::PlayerCoinChange();
  GameEvent::UseMap(Model::Instance().Game().MapIndex());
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
  SetUpOnline(options);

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
  // Answers that came since the last frame, then what the outbox may send now.
  if (HttpTransport* transport = HttpTransport::Installed()) transport->Poll();
  if (mOnline) mOnline->Tick();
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
