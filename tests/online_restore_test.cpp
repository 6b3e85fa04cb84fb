// The online services of a booted game against a scripted server: backing
// up the saved files, fetching a backup by its code, refusing damaged files
// before anything is replaced, restoring (old files kept, new player taken,
// the game reloaded without a restart), and the leaderboard read.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/AutoPlayer.h"
#include "app/GameApp.h"
#include "battle/BattleGameManager.h"
#include "battle/FakePlayerFile.h"
#include "board/BasicBlock.h"
#include "board/Game2048Manager.h"
#include "core/PlayerPrefManager.h"
#include "model/GameModel.h"
#include "model/Model.h"
#include "model/TutorialModel.h"
#include "platform/Application.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Debug.h"
#include "platform/FileSystem.h"
#include "platform/GameServicesSdk.h"
#include "services/BuildSettings.h"
#include "services/HttpGameServicesProvider.h"
#include "services/LocalGameServicesProvider.h"
#include "services/LeaderboardRecord.h"
#include "services/OnlineClient.h"
#include "services/OnlineServices.h"
#include "services/Outbox.h"
#include "tests/TestSupport.h"
#include "tests/ghost_records.h"
#include "tests/online_fake.h"
#include "ui/UIManager.h"

namespace sl {
namespace {

using nlohmann::json;

// `corner`: the level of a tile kept in the saved board's cell (0, 0), 0 for none.
std::string Preferences(int trophies, int games, int corner = 0) {
  // The "firstgame" value 0 marks a game already played, so booting on these preferences shows no
  // tutorial. The dumped text is later compared byte for byte with the restored file, so a restore
  // has to store the received bytes and not write them out anew.
  json ints = {{"playertrophy", trophies}, {"playercount", games}, {"firstgame", 0}};
  if (corner) ints["grid_0_0"] = corner;
  return json{{"format", "swipelegion-preferences"}, {"version", 1}, {"int", ints}}.dump();
}

// The count becomes the number of entries in the record's SpawnRecord: Ghost(5) is recognised
// after a restore by its five entries, where the local Ghost(2) would show two.
std::string Ghost(int games) { return FakePlayerFile::Encode(test::MakeRecord(games, 2, 3)); }

std::string Board(int64_t score) { return LeaderboardRecord::Serialize({{score, "2026-12-01T10:00:00"}}); }

// Boots a whole game on a temporary folder and plays the server's side through routes. Requests
// move only while frames are stepped, so the helpers start a call and then step the game until its
// callback has run.
class OnlineGameTest : public ::testing::Test {
 protected:
  // The game goes first, then the installed provider and the shared game state. Those two belong
  // to the process and not to one GameApp, so without the reset they would carry over into the
  // next test.
  void TearDown() override {
    app.reset();
    GameServicesSdk::Install(nullptr);
    test::ResetGameState();
  }
  // Also serves as a restart: the running game is destroyed and the shared state reset before a
  // new GameApp is made on the same folder, so what the new game knows comes from the files or the
  // server. Pointers taken from the earlier app must be fetched again. A failed ASSERT here leaves
  // only this helper, not the calling test.
  void Boot() {
    app.reset();
    test::ResetGameState();
    app = std::make_unique<GameApp>();
    std::string error;
    GameOptions options{dir.path(), 7, false, "http://game.test:8080"};
    ASSERT_TRUE(app->Boot(options, error)) << error;
    // These frames let the sign-in finish, so a test can rely on being signed in right after Boot
    // when the server is up.
    Step();
    ASSERT_NE(Services(), nullptr);
  }
  void Step(int frames = 3) {
    for (int i = 0; i < frames; ++i) app->Step();
  }
  OnlineServices* Services() { return OnlineServices::Current(); }
  GameModel& Game() { return Model::Instance().Game(); }

  // A local game with progress: trophies, games, and a ghost of `ghostGames` games.
  void PlayedLocally(int trophies, int games, int ghostGames) {
    // Writes files only; a running game does not see them. Call it before Boot, which loads them.
    ASSERT_TRUE(FileSystem::WriteFileAtomic(dir.file("preferences.json"), Preferences(trophies, games)));
    ASSERT_TRUE(FileSystem::WriteFileAtomic(dir.file("fakeplayer.dat"), Ghost(ghostGames)));
  }
  // The server answers the code with these files (base64 added here).
  void BackupHolds(const std::map<std::string, std::string>& files, int64_t version = 4) {
    // Each call replaces the route, so the newest backup is the one served. The files are encoded
    // now and captured by value, while `joinStatus` is read through `this` when a request arrives,
    // so a test can change it after this call.
    json encoded = json::object();
    for (const auto& [name, bytes] : files) encoded[name] = OnlineClient::Base64Encode(bytes);
    server.routes["/v1/restore"] = [this, encoded, version](const HttpRequest& r) {
      const json body = json::parse(r.body);
      // Recorded before the answer is chosen, so refused joining calls are counted too.
      restoreBodies.push_back(body);
      // A look-up gives no tokens; only the joining call moves the device.
      json answer = json::object();
      if (!body.value("preview", false)) {
        // The refusal comes before NewSession, so a refused join creates no session and its answer
        // carries neither tokens nor files.
        if (joinStatus != 200) return test::FakeServer::Json(joinStatus, {{"error", "scripted"}, {"message", "x"}});
        answer = server.NewSession();
        // A fixed player number that tests compare with to see whether the device has moved to the
        // backed-up player.
        answer["player"] = 5;
      }
      answer["version"] = version;
      answer["savedAt"] = int64_t{1'797'000'000'000};
      answer["files"] = encoded;
      return test::FakeServer::Json(200, answer);
    };
  }
  // The optional tells "no callback yet" from "a callback with a refusal". If the callback runs
  // inside FetchRestore, no frame is stepped. After ten frames without an answer the expectation
  // fails and a default offer is returned.
  RestoreOffer Fetch(const std::string& code) {
    std::optional<RestoreOffer> offer;
    Services()->FetchRestore(code, [&](const RestoreOffer& o) { offer = o; });
    for (int i = 0; i < 10 && !offer; ++i) Step(1);
    EXPECT_TRUE(offer.has_value());
    return offer.value_or(RestoreOffer{});
  }
  // Applies an offer and waits for the answer; false with `message` when refused.
  bool Apply(const RestoreOffer& offer, std::string& message) {
    // Holds both the verdict and its text, so an empty message from a finished call is not
    // mistaken for a call still waiting. With no answer in ten frames the expectation fails and
    // the result is false with an empty message.
    std::optional<std::pair<bool, std::string>> result;
    Services()->ApplyRestore(offer, [&](bool ok, const std::string& m) { result.emplace(ok, m); });
    for (int i = 0; i < 10 && !result; ++i) Step(1);
    EXPECT_TRUE(result.has_value());
    message = result ? result->second : "";
    return result && result->first;
  }
  size_t JoinCalls() const {
    size_t n = 0;
    // A body with no "preview", or with it false, is a joining call; the bool adds 1 for it and 0
    // for a look-up.
    for (const json& body : restoreBodies) n += !body.value("preview", false);
    return n;
  }
  BackupResult Backup(bool force = false) {
    std::optional<BackupResult> result;
    auto done = [&](const BackupResult& r) { result = r; };
    if (force) Services()->ForceBackUp(done);
    else Services()->BackUp(done);
    for (int i = 0; i < 10 && !result; ++i) Step(1);
    EXPECT_TRUE(result.has_value());
    return result.value_or(BackupResult{});
  }

  test::TempDir dir;
  // Declared before `transport`, which is built on a reference to it and so must be destroyed
  // first.
  test::FakeServer server;
  test::InstalledTransport transport{server};
  std::unique_ptr<GameApp> app;
  // Grows across BackupHolds calls and is not cleared, so tests look at the last body or compare
  // sizes before and after.
  std::vector<json> restoreBodies;
  int joinStatus = 200;  // the answer to the joining call
};

TEST_F(OnlineGameTest, DamagedBackupFilesRefuseTheWholeRestoreAndNothingIsReplaced) {
  struct Case {
    const char* name;
    const char* file;
    std::string bytes;
  } cases[] = {
      {"preferences not JSON", "preferences.json", "{\"format\": \"swipelegion-pre"},
      {"preferences of another format", "preferences.json", R"({"format":"other","version":1})"},
      {"preferences with a value of the wrong kind", "preferences.json",
       R"({"format":"swipelegion-preferences","version":1,"int":{"playertrophy":"many"}})"},
      {"ghost record cut short", "fakeplayer.dat", Ghost(3).substr(0, 40)},
      {"ghost record of text", "fakeplayer.dat", "not a record"},
      {"leaderboard not JSON", "leaderboard.json", "[1, 2"},
      {"leaderboard with a negative total", "leaderboard.json",
       R"({"version":1,"best":[{"score":-5,"date":"2026-12-01T10:00:00"}]})"},
      {"a file the game does not keep", "settings.json", "{}"},
      {"a path instead of a name", "../preferences.json", Preferences(1, 1)},
  };
  PlayedLocally(50, 3, 2);
  Boot();
  // Read after Boot, so anything the start itself writes is part of the comparison and cannot look
  // like a change made by the restore.
  const std::string prefsBefore = test::ReadAll(dir.file("preferences.json"));
  const std::string ghostBefore = test::ReadAll(dir.file("fakeplayer.dat"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::string> files = {
        {"preferences.json", Preferences(500, 20)}, {"fakeplayer.dat", Ghost(5)}, {"leaderboard.json", Board(500)}};
    // A known name replaces one of the three good files; an unknown one is added as a fourth.
    // Either way the other files are sound, so a refusal shows that one bad entry rejects the
    // whole set.
    files[c.file] = c.bytes;
    BackupHolds(files);
    RestoreOffer offer = Fetch("K7PM-Q2XD");
    EXPECT_FALSE(offer.ok);
    EXPECT_FALSE(offer.message.empty());
    // Even an offer claimed good is refused: nothing was fetched that passed.
    offer.ok = true;
    // The version BackupHolds serves by default, so the forged offer does not differ from the
    // served backup in its version.
    offer.version = 4;
    std::string message;
    EXPECT_FALSE(Apply(offer, message));
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(test::ReadAll(dir.file("preferences.json")), prefsBefore);
    EXPECT_EQ(test::ReadAll(dir.file("fakeplayer.dat")), ghostBefore);
    // No set-aside copy exists, so the replacing never began; equal contents alone could also come
    // from a swap that was undone.
    EXPECT_FALSE(FileSystem::Exists(dir.file("preferences.json.before-restore")));
    EXPECT_EQ(Game().PlayerTrophy(), 50);
  }
}

TEST_F(OnlineGameTest, ARestoreKeepsTheOldFilesTakesThePlayerAndShowsTheProgressWithoutARestart) {
  PlayedLocally(50, 3, 2);
  Boot();
  Game().SetPlayerTrophy(60);  // a total still waiting in the outbox is the replaced game's
  // With the server down during these frames the total of 60 cannot be delivered and stays queued.
  // It is up again before the look-up, which needs an answer.
  server.up = false;
  Step();
  server.up = true;
  const std::string ghostBefore = test::ReadAll(dir.file("fakeplayer.dat"));
  BackupHolds({{"preferences.json", Preferences(500, 20)}, {"fakeplayer.dat", Ghost(5)}}, 7);

  // Typed in lower case, with spaces around it and one in place of the dash. The request body
  // checked below must hold the normalised form.
  const RestoreOffer offer = Fetch(" k7pm q2xd ");
  ASSERT_TRUE(offer.ok) << offer.message;
  EXPECT_EQ(restoreBodies.back(), json({{"code", "K7PM-Q2XD"}, {"preview", true}})) << "a look-up joins nothing";
  EXPECT_EQ(offer.version, 7);
  EXPECT_EQ(offer.backupTrophies, 500);
  EXPECT_EQ(offer.backupGames, 20);
  // The live total of 60, not the 50 the game was started with. The backup leads in both counts,
  // 500 to 60 and 20 to 3, so the local game is not the newer one.
  EXPECT_EQ(offer.localTrophies, 60);
  EXPECT_EQ(offer.localGames, 3);
  EXPECT_FALSE(offer.localIsNewer);
  // Nothing is replaced before the player agrees.
  EXPECT_EQ(Game().PlayerTrophy(), 60);

  // Read just before applying and not at boot, because the trophies have changed since then and
  // the file may have been saved again. The set-aside copy must match this later state.
  const std::string prefsAtApply = test::ReadAll(dir.file("preferences.json"));
  std::string message;
  ASSERT_TRUE(Apply(offer, message)) << message;
  // Agreed: the server joins this device to the backed-up player, so it needs the device's id.
  EXPECT_EQ(restoreBodies.back(), json({{"code", "K7PM-Q2XD"},
                                        {"device", json::parse(test::ReadAll(dir.file("device.json")))["device"]}}));
  EXPECT_EQ(test::ReadAll(dir.file("preferences.json")), Preferences(500, 20));
  EXPECT_EQ(test::ReadAll(dir.file("fakeplayer.dat")), Ghost(5));
  EXPECT_EQ(test::ReadAll(dir.file("fakeplayer.dat.before-restore")), ghostBefore);
  EXPECT_EQ(test::ReadAll(dir.file("preferences.json.before-restore")), prefsAtApply);
  // The game shows the restored progress at once, ghost record included.
  EXPECT_EQ(Game().PlayerTrophy(), 500);
  EXPECT_EQ(Game().PlayCount(), 20);
  ASSERT_NE(BattleGameManager::Instance, nullptr);
  // Five entries are those of Ghost(5); two would mean the manager still held the record loaded at
  // boot, although the file on disk had been replaced.
  EXPECT_EQ(BattleGameManager::Instance->FakePlayerRecord()->SpawnRecord.size(), 5u);
  // The device now plays as the backed-up player, from the restored version on.
  OnlineClient* online = app->online();
  ASSERT_NE(online, nullptr);
  EXPECT_EQ(online->session().player, 5);
  EXPECT_EQ(online->backupVersion(), 7);
  EXPECT_EQ(json::parse(test::ReadAll(dir.file(OnlineClient::kDeviceFile)))["backupVersion"], 7);
  // Exactly one entry: the queued 60 is gone, as it would otherwise be credited to the player just
  // joined, and the restored total of 500 has been queued in its place.
  ASSERT_EQ(online->outbox().Scores().size(), 1u);
  EXPECT_EQ(online->outbox().Scores().front().total, 500);
  // A second apply of the same offer has nothing left to apply.
  EXPECT_FALSE(Apply(offer, message));

  // The next game starts on the restored board, not on the tiles this run's last game left.
  BackupHolds({{"preferences.json", Preferences(510, 21, 6)}}, 8);
  // A game is played to its end first, so that leftover tiles exist in memory. The level 6
  // expected at (0, 0) below must then come from the restored "grid_0_0".
  ASSERT_EQ(PlayGames(*app, 1, false).size(), 1u);
  const RestoreOffer boardOffer = Fetch("K7PM-Q2XD");
  ASSERT_TRUE(boardOffer.ok) << boardOffer.message;
  ASSERT_TRUE(Apply(boardOffer, message)) << message;
  BattleGameManager::Instance->StartGame();
  Step(30);
  ASSERT_NE(Game2048Manager::Instance, nullptr);
  const BasicBlock* corner = Game2048Manager::Instance->GetBlock({0, 0});
  ASSERT_NE(corner, nullptr);
  EXPECT_EQ(corner->Number, 6);
  Boot();
  EXPECT_EQ(Game().PlayerTrophy(), 510);

  // The restored game survives the next start.
  EXPECT_EQ(app->online()->backupVersion(), 8);
}

TEST_F(OnlineGameTest, UntilTheJoiningCallIsTakenTheDeviceKeepsItsPlayerAndItsGame) {
  PlayedLocally(50, 3, 2);
  Boot();
  OnlineClient* online = app->online();
  ASSERT_NE(online, nullptr);
  ASSERT_TRUE(online->signedIn());
  const int64_t ownPlayer = online->session().player;
  // Without this the later checks against player 5 could not tell a joined device from one that
  // kept its own player.
  ASSERT_NE(ownPlayer, 5);
  const std::string prefsBefore = test::ReadAll(dir.file("preferences.json"));
  BackupHolds({{"preferences.json", Preferences(10, 1)}}, 7);

  // Looking the code up and answering "Keep" leaves the device where it was.
  ASSERT_TRUE(Fetch("K7PM-Q2XD").localIsNewer);
  Step(5);
  EXPECT_EQ(JoinCalls(), 0u);
  EXPECT_EQ(online->session().player, ownPlayer);

  struct Case {
    const char* name;
    int status;  // of the joining call; 0: the server cannot be reached
    const char* told;
  } cases[] = {
      {"the code expired meanwhile", 404, "No backup"},
      {"too many tries", 429, "Too many tries"},
      {"the database is down", 503, "cannot be reached"},
      {"no answer", 0, "cannot be reached"},
      {"a refusal", 400, "refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RestoreOffer offer = Fetch("K7PM-Q2XD");
    ASSERT_TRUE(offer.ok) << offer.message;
    // For status 0 the scripted answer stays a success, so the missing connection is the only
    // reason that case can fail.
    joinStatus = c.status ? c.status : 200;
    // Cut off only after Fetch has succeeded, so the failure falls on the joining call. It is
    // restored after Apply because the next case begins with a look-up.
    server.up = c.status != 0;
    std::string message;
    EXPECT_FALSE(Apply(offer, message));
    server.up = true;
    EXPECT_NE(message.find(c.told), std::string::npos) << message;
    EXPECT_EQ(test::ReadAll(dir.file("preferences.json")), prefsBefore);
    EXPECT_FALSE(FileSystem::Exists(dir.file("preferences.json.before-restore")));
    EXPECT_EQ(online->session().player, ownPlayer);
    // Version 0 means no backup has been taken on or made yet; a failed join must not leave the
    // offered 7 behind, as later backups send this number as their base.
    EXPECT_EQ(online->backupVersion(), 0);
    EXPECT_EQ(Game().PlayerTrophy(), 50);
  }
  joinStatus = 200;
  std::string message;
  // The same device can still join after all the refusals, which shows that none of them left it
  // half moved.
  ASSERT_TRUE(Apply(Fetch("K7PM-Q2XD"), message)) << message;
  EXPECT_EQ(online->session().player, 5);
  EXPECT_EQ(Game().PlayerTrophy(), 10);
}

TEST_F(OnlineGameTest, APauseOrQuitWritesTheEventsTheLastFrameQueued) {
  Boot();
  OnlineClient* online = app->online();
  ASSERT_NE(online, nullptr);
  auto onDisk = [&] {
    Outbox reread(dir.file(Outbox::kFileName));
    reread.Load();
    return reread.EventCount() + reread.Scores().size();
  };
  // The unary plus turns each lambda into a plain function pointer. Two lambdas have different
  // types, and the braced list needs a single element type.
  for (auto pauseOrQuit : {+[] { Application::NotifyPause(true); }, +[] { Application::NotifyQuit(); }}) {
    server.up = false;  // nothing leaves the outbox
    Step();
    // Counted anew in each round, since the first round's two entries are still in the file when
    // the second begins.
    const size_t before = onDisk();
    online->LogEvent("level", "level_state", "pass");
    online->ReportScore(77);
    EXPECT_EQ(onDisk(), before) << "written only at the frame's end";
    pauseOrQuit();
    // One event and one total. No frame is stepped between queuing and this check, so the write
    // must come from the notification itself.
    EXPECT_EQ(onDisk(), before + 2);
  }
}

// The first-game tutorial follows the restored game at once and after a restart.
TEST_F(OnlineGameTest, ARestoreOnANewDeviceEndsTheTutorialAndOneOfANewGameBringsItBack) {
  // The folder is still empty, so this is a first start and the tutorial is showing.
  Boot();
  ASSERT_TRUE(Model::Instance().Tutorial().FirstGame());
  ASSERT_TRUE(UIManager::instance->IsUIActive(UIBoxType::Tutorial));
  const std::string neverPlayed =
      json{{"format", "swipelegion-preferences"}, {"version", 1}, {"int", {{"firstgame", 1}}}}.dump();
  struct Case {
    const char* name;
    std::string preferences;
    bool tutorial;
  } cases[] = {{"a game played elsewhere", Preferences(500, 20), false},
               {"a game never played", neverPlayed, true}};
  // The order of the cases matters: the first must end the running tutorial, and the second starts
  // from that ended state and must bring it back.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BackupHolds({{"preferences.json", c.preferences}});
    const RestoreOffer offer = Fetch("K7PM-Q2XD");
    ASSERT_TRUE(offer.ok) << offer.message;
    std::string message;
    ASSERT_TRUE(Apply(offer, message)) << message;
    Step();
    EXPECT_EQ(Model::Instance().Tutorial().FirstGame(), c.tutorial);
    EXPECT_EQ(UIManager::instance->IsUIActive(UIBoxType::Tutorial), c.tutorial);
    if (c.tutorial) {
      GameObject* play = app->scene().Find("Canvas/UIRoot/Tutorial/PlayBtn");
      ASSERT_NE(play, nullptr);
      // Checks the button together with its parents, since an active button under an inactive
      // panel would not be visible.
      EXPECT_TRUE(play->activeInHierarchy());
    }
    // The same answer after a restart shows that it was saved and not just switched in the running
    // interface.
    Boot();
    EXPECT_EQ(UIManager::instance->IsUIActive(UIBoxType::Tutorial), c.tutorial);
  }
}

TEST_F(OnlineGameTest, TheOfferAsksFirstWhenThisDeviceHasProgressTheBackupLacks) {
  struct Case {
    int localTrophies, localGames, backupTrophies, backupGames;
    bool localIsNewer;
  } cases[] = {{50, 30, 10, 2, true}, {500, 3, 100, 10, true}, {10, 2, 10, 2, false}, {0, 0, 90, 9, false}};
  PlayedLocally(0, 0, 0);
  Boot();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.localTrophies) + "/" + std::to_string(c.localGames));
    // Set in the running game's preferences, so each case needs no new boot.
    PlayerPrefManager::Instance().SaveInt(GameModel::PlayerTrophyKey, c.localTrophies);
    PlayerPrefManager::Instance().SaveInt(GameModel::PlayCountKey, c.localGames);
    BackupHolds({{"preferences.json", Preferences(c.backupTrophies, c.backupGames)}});
    const RestoreOffer offer = Fetch("K7PMQ2XD");
    ASSERT_TRUE(offer.ok) << offer.message;
    EXPECT_EQ(offer.localIsNewer, c.localIsNewer);
  }
  // A code that cannot be one is refused before asking the server.
  const size_t asked = restoreBodies.size();
  // In turn: nothing typed, one character short, one too many, the right length but with a 0, and
  // a slash as separator.
  for (const char* typed : {"", "K7PM-Q2X", "K7PM-Q2XD1", "K7PM-Q2X0", "K7PM/Q2XD"}) {
    EXPECT_FALSE(Fetch(typed).ok) << typed;
  }
  EXPECT_EQ(restoreBodies.size(), asked);
  // Replaces the recording route, so this look-up no longer adds to `restoreBodies`; the size
  // check has to come before it.
  server.routes["/v1/restore"] = [](const HttpRequest&) {
    return test::FakeServer::Json(404, {{"error", "not_found"}, {"message", "no such code"}});
  };
  const RestoreOffer unknown = Fetch("K7PM-Q2XD");
  EXPECT_FALSE(unknown.ok);
  EXPECT_NE(unknown.message.find("No backup"), std::string::npos);
}

TEST_F(OnlineGameTest, BackUpSendsTheSavedFilesFromTheLastVersionAndAConflictCanBeReplaced) {
  PlayedLocally(50, 3, 2);
  // Together with PlayedLocally this puts the leaderboard, preferences and ghost files on disk, so
  // the upload can be checked for each kept file.
  ASSERT_TRUE(FileSystem::WriteFileAtomic(dir.file("leaderboard.json"), Board(50)));
  Boot();
  std::vector<json> bodies;
  int64_t stored = 0;
  server.routes["/v1/backup"] = [&](const HttpRequest& r) {
    bodies.push_back(json::parse(r.body));
    const json& b = bodies.back();
    // A base older than the stored version is a conflict unless forced. Through the test: base 0
    // stores 1, base 1 stores 2, then `stored` is set to 9, base 2 is refused, and the forced call
    // stores 10.
    if (b["base"].get<int64_t>() < stored && !b.value("force", false))
      return test::FakeServer::Json(409, {{"error", "conflict"}, {"version", stored}});
    ++stored;
    return test::FakeServer::Json(
        200, {{"version", stored}, {"code", "K7PM-Q2XD"}, {"codeExpires", 1}, {"savedAt", 1}});
  };
  Game().SetPlayerTrophy(70);  // in memory until a flush: the backup flushes first
  const BackupResult first = Backup();
  ASSERT_TRUE(first.ok) << first.message;
  EXPECT_EQ(first.code, "K7PM-Q2XD");
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0]["base"], 0);
  for (const char* name : HttpGameServicesProvider::kBackupFiles) {
    std::string bytes;
    ASSERT_TRUE(bodies[0]["files"].contains(name)) << name;
    ASSERT_TRUE(OnlineClient::Base64Decode(bodies[0]["files"][name], bytes));
    // The file is read after the upload, so equal bytes mean that the flushed state was sent and
    // not an earlier one.
    EXPECT_EQ(bytes, test::ReadAll(dir.file(name))) << name;
  }
  EXPECT_FALSE(bodies[0]["files"].contains(OnlineClient::kDeviceFile));
  EXPECT_NE(test::ReadAll(dir.file("preferences.json")).find("70"), std::string::npos);

  EXPECT_TRUE(Backup().ok);
  EXPECT_EQ(bodies[1]["base"], 1);
  // Another device backed the player up meanwhile.
  stored = 9;
  const BackupResult conflict = Backup();
  EXPECT_FALSE(conflict.ok);
  EXPECT_TRUE(conflict.conflict);
  const BackupResult forced = Backup(true);
  EXPECT_TRUE(forced.ok);
  EXPECT_EQ(bodies.back()["force"], true);
  EXPECT_EQ(app->online()->backupVersion(), 10);

  server.up = false;
  const BackupResult offline = Backup();
  EXPECT_FALSE(offline.ok);
  // An unreachable server must not look like a conflict, which is the case where forcing would
  // replace another device's backup.
  EXPECT_FALSE(offline.conflict);
  EXPECT_NE(offline.message.find("cannot be reached"), std::string::npos);
}

TEST_F(OnlineGameTest, SignInAtStartLogsItsStatusAndAnUnreachableServerIsANetworkError) {
  struct Case {
    bool up;
    const char* line;
  } cases[] = {{true, "sign in status Success"}, {false, "sign in status NetworkError"}};
  for (const Case& c : cases) {
    // Set before Boot, because the sign-in runs during its first frames. The history is cleared as
    // well, so a line from the previous case cannot satisfy this one.
    server.up = c.up;
    Debug::ClearHistory();
    Boot();
    bool found = false;
    for (const std::string& line : Debug::history()) found = found || line == c.line;
    EXPECT_TRUE(found) << c.line;
  }
}

TEST_F(OnlineGameTest, TheLeaderboardIsTheServersWhenReachableElseOfflineWithTheOwnTotal) {
  PlayedLocally(0, 0, 0);
  Boot();
  Game().SetPlayerTrophy(120);
  Step(5);  // the total reaches the server
  auto read = [&] {
    std::optional<OnlineLeaderboard> board;
    Services()->RequestLeaderboard([&](const OnlineLeaderboard& b) { board = b; });
    for (int i = 0; i < 10 && !board; ++i) Step(1);
    EXPECT_TRUE(board.has_value());
    return board.value_or(OnlineLeaderboard{});
  };
  const OnlineLeaderboard online = read();
  EXPECT_TRUE(online.online);
  ASSERT_TRUE(online.me.has_value());
  EXPECT_EQ(online.me->total, 120);
  EXPECT_EQ(online.ownTotal, 120);
  server.up = false;
  // Raised while the server is down, so 130 can only come from this device; the server last heard
  // 120.
  Game().SetPlayerTrophy(130);
  const OnlineLeaderboard offline = read();
  EXPECT_FALSE(offline.online);
  EXPECT_EQ(offline.ownTotal, 130);
  EXPECT_TRUE(offline.top.empty());
  // A malformed answer is the offline state too, never half a board.
  server.up = true;
  // The rank is text where a number belongs, while the rest of the answer has the expected shape
  // and the status is 200, so the parsing itself has to reject it.
  server.routes["/v1/leaderboard"] = [](const HttpRequest&) {
    return test::FakeServer::Json(200, {{"players", 1}, {"top", {{{"rank", "one"}}}}, {"me", nullptr}, {"around", json::array()}});
  };
  const OnlineLeaderboard malformed = read();
  EXPECT_FALSE(malformed.online);
  EXPECT_TRUE(malformed.top.empty());
}

// A run given no server stays off the network even when the build settings
// name one: only a window run takes the settings' server.
TEST(OfflineRunTest, WithoutAServerNothingIsSentAndTheLocalStandInsServe) {
  // Uses no fixture, since that one boots with a server. The transport is still installed, so that
  // any request would be recorded.
  test::FakeServer server;
  test::InstalledTransport transport{server};
  test::TempDir dir;
  ::setenv(BuildSettings::kServerUrlEnv, "http://127.0.0.1:9", 1);
  {
    // The inner block destroys the game before the checks below, so requests or files produced at
    // shutdown would be noticed too.
    test::ResetGameState();
    GameApp app;
    std::string error;
    // The server field is left out, while the environment variable names one. The two games played
    // next must ignore it.
    ASSERT_TRUE(app.Boot(GameOptions{dir.path(), 3, false}, error)) << error;
    const auto results = PlayGames(app, 2, false);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(app.online(), nullptr);
    EXPECT_EQ(OnlineServices::Current(), nullptr);
    EXPECT_NE(dynamic_cast<LocalGameServicesProvider*>(GameServicesSdk::Active()), nullptr);
  }
  ::unsetenv(BuildSettings::kServerUrlEnv);
  EXPECT_TRUE(transport->sent.empty());
  EXPECT_FALSE(FileSystem::Exists(dir.file(Outbox::kFileName)));
  EXPECT_FALSE(FileSystem::Exists(dir.file(OnlineClient::kDeviceFile)));
  // Done by hand, as there is no TearDown here to clear the shared provider and state for later
  // tests.
  GameServicesSdk::Install(nullptr);
  test::ResetGameState();
}

}  // namespace
}  // namespace sl
