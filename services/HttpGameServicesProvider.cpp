/*
 * Serves the leaderboard, backups and restores through the shared OnlineClient. Initialize starts
 * the client and registers this object as the current OnlineServices; the destructor takes that
 * back. Answers arrive in callbacks that first check that the provider still exists. A restore
 * takes two steps: FetchRestore looks a code up and keeps the checked files in mFetched, then
 * ApplyRestore joins the device to that player and replaces the saved files. Both steps pass the
 * files through CheckFiles, and WriteRestored puts the old ones back when a write fails.
 */
#include "services/HttpGameServicesProvider.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/Debug.h"
#include "platform/FileSystem.h"
#include "platform/JsonText.h"
#include "platform/PreferenceStore.h"
#include "services/LeaderboardView.h"
#include "services/OnlineClient.h"
#include "services/TimeStamp.h"

namespace sl {
namespace {

// Leaves out 0, 1, I, L and O, so a typed code that contains one of them is turned down by
// NormalizeCode without asking the server.
constexpr const char* kCodeAlphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
constexpr int kLeaderboardTimeoutMs = 8000;
constexpr const char* kUnreachable = "The server cannot be reached. Try again later.";

// False for a missing key, for a value that is no object, and for a number written as 10.0, which
// JSON parsing keeps as floating point. Callers can then read the field as int64_t without a type
// error.
bool Integer(const nlohmann::json& j, const char* k) { return j.contains(k) && j[k].is_number_integer(); }

// Every field is checked before the first one is assigned, so a row that fails stays as it was.
bool ReadRow(const nlohmann::json& j, OnlineRankRow& row) {
  if (!j.is_object() || !Integer(j, "rank") || !Integer(j, "player") || !Integer(j, "total") || !j.contains("name") ||
      !j["name"].is_string())
    return false;
  row.rank = j["rank"].get<int64_t>();
  row.player = j["player"].get<int64_t>();
  row.total = j["total"].get<int64_t>();
  row.name = j["name"].get<std::string>();
  return true;
}

// The trophies and games of a preference file's text (0 when absent).
void ProgressOf(const std::string& preferences, int64_t& trophies, int64_t& games) {
  std::map<std::string, PreferenceStore::Value> entries;
  std::string why;
  trophies = games = 0;
  if (!PreferenceStore::Parse(preferences, entries, why)) return;
  // A missing key or a value of another type counts as 0, and a negative number is raised to 0, so
  // the comparison shown to the player never uses a negative count.
  auto read = [&](const char* key) -> int64_t {
    auto it = entries.find(key);
    if (it == entries.end()) return 0;
    const int32_t* v = std::get_if<int32_t>(&it->second);
    return v ? std::max<int32_t>(*v, 0) : 0;
  };
  trophies = read("playertrophy");
  games = read("playercount");
}

// The files of a restore answer, decoded; false when they are malformed.
bool DecodeFiles(const nlohmann::json& doc, std::map<std::string, std::string>& files) {
  // On false, `files` may already hold the entries decoded before the bad one. Both callers decode
  // into a local Fetched and drop it on failure.
  if (!doc.is_object() || !Integer(doc, "version") || !doc.contains("files") || !doc["files"].is_object()) return false;
  files.clear();
  for (auto it = doc["files"].begin(); it != doc["files"].end(); ++it) {
    std::string bytes;
    if (!it->is_string() || !OnlineClient::Base64Decode(it->get<std::string>(), bytes)) return false;
    files[it.key()] = std::move(bytes);
  }
  return true;
}

// What the player is told when the server did not take a restore call.
std::string RestoreRefusal(const HttpResponse& r) {
  // 404 and 429 are picked out first because they have their own messages. Of the rest, status 0
  // (no answer) and 503 read as unreachable, while 400 is logged and reported as a refused code.
  if (r.status == 404) return "No backup has this code, or it has expired.";
  if (r.status == 429) return "Too many tries. Wait a minute and try again.";
  if (r.status != 0 && r.status < 500) Debug::Log("online: restore refused, status " + std::to_string(r.status));
  return r.status == 0 || r.status >= 500 ? kUnreachable : "The server refused the code.";
}

bool Allowed(const std::string& name) {
  for (const char* allowed : HttpGameServicesProvider::kBackupFiles)
    if (name == allowed) return true;
  return false;
}

}  // namespace

// mRecord takes its folder from the member mClient, as the parameter has been moved from by then.
// This relies on mClient being declared before mRecord.
HttpGameServicesProvider::HttpGameServicesProvider(std::shared_ptr<OnlineClient> client, SavedGame saved)
    : mClient(std::move(client)),
      mSaved(std::move(saved)),
      mRecord(mClient->folder() + "/" + LeaderboardRecord::kFileName) {}

HttpGameServicesProvider::~HttpGameServicesProvider() {
  // Cleared only while this object is still the registered one, so destroying an old provider does
  // not unregister a newer one.
  if (OnlineServices::Current() == this) OnlineServices::SetCurrent(nullptr);
}

void HttpGameServicesProvider::DebugLog(const std::string& line) const {
  if (mDebugLog) Debug::Log("game services: " + line);
}

void HttpGameServicesProvider::Initialize(const GameServicesConfig&) {
  // A repeated call must not start the client again or queue the total a second time.
  if (mInitialized) return;
  mInitialized = true;
  mRecord.Load();
  mClient->Start();
  OnlineServices::SetCurrent(this);
  // The total as it stands, so a game played before it ever reached this
  // server (or restored) is ranked without waiting for its next change.
  if (const int64_t total = OwnTotal(); total > 0) mClient->ReportScore(total);
}

void HttpGameServicesProvider::Authenticate(SignInInteractivity, std::function<void(SignInStatus)> done) {
  // A weak reference to mAlive, which goes away with the provider. Once it has expired, the
  // callback returns without touching `this` and without calling `done`. The other server calls
  // here use the same guard.
  std::weak_ptr<int> alive = mAlive;
  mClient->EnsureSession([done, alive](bool ok, const HttpResponse& failure) {
    if (!done || !alive.lock()) return;
    // Failures that may pass with time, namely no answer, 5xx and 429, become NetworkError.
    // Others, such as 401, become Failed.
    if (ok) done(SignInStatus::Success);
    else done(failure.status == 0 || failure.status >= 500 || failure.status == 429 ? SignInStatus::NetworkError
                                                                                   : SignInStatus::Failed);
  });
}

void HttpGameServicesProvider::ReportScore(int64_t score, const std::string&, std::function<void(bool)> done) {
  const bool taken = score >= 0;
  // A negative score is neither recorded nor queued, and `done` receives false. Any other score
  // goes to the client even when it is no new best for the local record, because the total can
  // also fall.
  if (taken) {
    if (mRecord.Post(score, TimeStamp::Now())) DebugLog("new best total " + std::to_string(score));
    mClient->ReportScore(score);
  }
  if (done) done(taken);
}

int64_t HttpGameServicesProvider::OwnTotal() const {
  int64_t trophies = 0, games = 0;
  // Without a progress function the total stays 0, and Initialize then reports nothing.
  if (mSaved.progress) mSaved.progress(trophies, games);
  return trophies;
}

LeaderboardView* HttpGameServicesProvider::View() { return LeaderboardView::Open(mScreen); }

void HttpGameServicesProvider::ShowLeaderboardUI() {
  LeaderboardView* view = View();
  if (!view) return;
  // The loading state goes up before the request, so the player sees their own total while the
  // server is being asked.
  view->ShowLoading(OwnTotal());
  std::weak_ptr<int> alive = mAlive;
  RequestLeaderboard([this, alive](const OnlineLeaderboard& board) {
    if (!alive.lock()) return;
    // The view stays closed when the player closed it meanwhile.
    GameObject* screen = mScreen.Existing();
    if (LeaderboardView* shown = screen ? screen->GetComponent<LeaderboardView>() : nullptr) shown->ShowOnline(board);
  });
}

// Rows are collected in a local board and moved to `out` only when the whole answer has been read,
// so a bad row leaves `out` unchanged. The "me" key must be present but may be null, which leaves
// `me` empty. ownTotal is not touched, as it comes from the device.
bool HttpGameServicesProvider::ParseLeaderboard(const std::string& body, OnlineLeaderboard& out) {
  std::string why;
  nlohmann::json doc = JsonText::Parse(body, why);
  if (!doc.is_object() || !Integer(doc, "players") || !doc.contains("top") || !doc["top"].is_array() ||
      !doc.contains("around") || !doc["around"].is_array() || !doc.contains("me"))
    return false;
  OnlineLeaderboard board;
  board.players = doc["players"].get<int64_t>();
  for (const auto& j : doc["top"]) {
    OnlineRankRow row;
    if (!ReadRow(j, row)) return false;
    board.top.push_back(std::move(row));
  }
  for (const auto& j : doc["around"]) {
    OnlineRankRow row;
    if (!ReadRow(j, row)) return false;
    board.around.push_back(std::move(row));
  }
  if (!doc["me"].is_null()) {
    OnlineRankRow me;
    if (!ReadRow(doc["me"], me)) return false;
    board.me = std::move(me);
  }
  out.top = std::move(board.top);
  out.around = std::move(board.around);
  out.me = std::move(board.me);
  out.players = board.players;
  out.online = true;
  return true;
}

void HttpGameServicesProvider::RequestLeaderboard(std::function<void(const OnlineLeaderboard&)> done) {
  HttpRequest request;
  request.url = "/v1/leaderboard?top=10&around=2";
  request.timeoutMs = kLeaderboardTimeoutMs;
  std::weak_ptr<int> alive = mAlive;
  mClient->Call(std::move(request), [this, alive, done](const HttpResponse& r) {
    if (!alive.lock()) return;
    OnlineLeaderboard board;
    // Set before parsing because ParseLeaderboard leaves it alone. `done` is called after a
    // failure too, with a board that carries this total and was not marked online.
    board.ownTotal = OwnTotal();
    if (r.status == 200 && !ParseLeaderboard(r.body, board)) Debug::Log("online: the leaderboard answer is malformed");
    else if (r.status != 200) DebugLog("leaderboard offline, " + (r.status ? "status " + std::to_string(r.status) : r.error));
    done(board);
  });
}

void HttpGameServicesProvider::BackUp(std::function<void(const BackupResult&)> done) {
  SendBackup(false, std::move(done));
}

void HttpGameServicesProvider::ForceBackUp(std::function<void(const BackupResult&)> done) {
  SendBackup(true, std::move(done));
}

void HttpGameServicesProvider::SendBackup(bool force, std::function<void(const BackupResult&)> done) {
  // The files are read from disk below, so whatever the game still holds in memory has to be
  // written first.
  if (mSaved.flush) mSaved.flush();
  nlohmann::json files = nlohmann::json::object();
  size_t total = 0;
  for (const char* name : kBackupFiles) {
    const std::string path = mClient->folder() + "/" + name;
    // A file that does not exist yet is left out of the backup; one that exists but cannot be read
    // stops it.
    if (!FileSystem::Exists(path)) continue;
    std::string bytes, why;
    if (!FileSystem::ReadFile(path, bytes, kMaxBackupBytes, &why)) {
      BackupResult result;
      result.message = std::string("The saved game cannot be read (") + name + " " + why + ").";
      done(result);
      return;
    }
    total += bytes.size();
    // Base64 keeps arbitrary bytes intact inside JSON text; dump() throws on strings that are not
    // valid UTF-8.
    files[name] = OnlineClient::Base64Encode(bytes);
  }
  // The limit on each read does not cover the sum: two files of 1.5 MB each pass it, but their 3
  // MB exceed the 2 MB allowed together.
  if (total > kMaxBackupBytes) {
    BackupResult result;
    result.message = "The saved game is too large to back up.";
    done(result);
    return;
  }
  HttpRequest request;
  request.method = "PUT";
  request.url = "/v1/backup";
  // The base is the backup version the client last recorded. When the server answers 409, the
  // result is marked as a conflict, and ForceBackUp is the way to send the files again with
  // `force` set.
  nlohmann::json body = {{"base", mClient->backupVersion()}, {"files", std::move(files)}};
  if (force) body["force"] = true;
  request.body = body.dump();
  request.timeoutMs = 30000;
  std::weak_ptr<int> alive = mAlive;
  mClient->Call(std::move(request), [this, alive, done](const HttpResponse& r) {
    if (!alive.lock()) return;
    BackupResult result;
    std::string why;
    nlohmann::json doc = JsonText::Parse(r.body, why);
    // A 200 counts as success only with a version, a code and its expiry. The version is then
    // recorded, so that the next backup names it as its base.
    if (r.status == 200 && doc.is_object() && Integer(doc, "version") && doc.contains("code") &&
        doc["code"].is_string() && Integer(doc, "codeExpires")) {
      mClient->SetBackupVersion(doc["version"].get<int64_t>());
      result.ok = true;
      result.code = doc["code"].get<std::string>();
      result.codeExpiresMs = doc["codeExpires"].get<int64_t>();
    } else if (r.status == 409) {
      result.conflict = true;
      result.message = "Another device has backed up this player since. Back up again to replace that backup.";
    } else if (r.status == 0 || r.status >= 500 || r.status == 429) {
      result.message = kUnreachable;
    } else {
      Debug::Log("online: backup refused, status " + std::to_string(r.status));
      result.message = "The server refused the backup.";
    }
    done(result);
  });
}

// Dashes and spaces are skipped wherever they stand, letters are raised to upper case, and the
// dash is put back after four characters. "k7pm q2xd" becomes K7PMQ2XD and then K7PM-Q2XD; seven
// characters, or one outside the alphabet, give an empty string.
std::string HttpGameServicesProvider::NormalizeCode(const std::string& typed) {
  std::string code;
  for (char c : typed) {
    if (c == '-' || c == ' ') continue;
    const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // strchr also finds the terminating zero of the alphabet, so a zero character needs its own
    // test.
    if (!std::strchr(kCodeAlphabet, up) || up == '\0') return {};
    code += up;
  }
  if (code.size() != 8) return {};
  return code.substr(0, 4) + "-" + code.substr(4);
}

bool HttpGameServicesProvider::CheckFiles(const std::map<std::string, std::string>& files,
                                          std::string& message) const {
  size_t total = 0;
  for (const auto& [name, bytes] : files) {
    std::string why;
    total += bytes.size();
    // Unknown names are refused before their content is looked at. WriteRestored goes through
    // kBackupFiles only, so such a file would otherwise be dropped without a word.
    if (!Allowed(name)) {
      message = "The backup holds a file the game does not know; nothing was restored.";
      return false;
    }
    // Without a check function every file is refused, since nothing could vouch for its content.
    if (!mSaved.check || !mSaved.check(name, bytes, why)) {
      Debug::Log("online: the backup's " + name + " " + why);
      message = "The backup's " + name + " is damaged (" + why + "); nothing was restored.";
      return false;
    }
  }
  if (total > kMaxBackupBytes) {
    message = "The backup is too large; nothing was restored.";
    return false;
  }
  return true;
}

void HttpGameServicesProvider::FetchRestore(const std::string& typed, std::function<void(const RestoreOffer&)> done) {
  const std::string code = NormalizeCode(typed);
  // A code that cannot be right is answered here, without a request that could count towards the
  // server's limit on tries.
  if (code.empty()) {
    RestoreOffer offer;
    offer.message = "A transfer code has 8 letters and digits, like K7PM-Q2XD.";
    done(offer);
    return;
  }
  HttpRequest request;
  request.method = "POST";
  request.url = "/v1/restore";
  // Only a look-up: the device stays on its own player until the player agrees.
  request.body = nlohmann::json{{"code", code}, {"preview", true}}.dump();
  request.timeoutMs = 30000;
  std::weak_ptr<int> alive = mAlive;
  mClient->Call(std::move(request), [this, alive, done, code](const HttpResponse& r) {
    if (!alive.lock()) return;
    RestoreOffer offer;
    if (r.status != 200) {
      offer.message = RestoreRefusal(r);
      done(offer);
      return;
    }
    std::string why;
    nlohmann::json doc = JsonText::Parse(r.body, why);
    Fetched fetched;
    fetched.code = code;
    if (!DecodeFiles(doc, fetched.files)) {
      Debug::Log("online: the restore answer is malformed");
      offer.message = "The server's answer is damaged; nothing was restored.";
      done(offer);
      return;
    }
    // CheckFiles writes its message straight into the offer, whose `ok` is still unset at this
    // point.
    if (!CheckFiles(fetched.files, offer.message)) {
      done(offer);
      return;
    }
    fetched.version = doc["version"].get<int64_t>();
    offer.ok = true;
    offer.version = fetched.version;
    offer.savedMs = Integer(doc, "savedAt") ? doc["savedAt"].get<int64_t>() : 0;
    auto prefs = fetched.files.find("preferences.json");
    if (prefs != fetched.files.end()) ProgressOf(prefs->second, offer.backupTrophies, offer.backupGames);
    if (mSaved.progress) mSaved.progress(offer.localTrophies, offer.localGames);
    // One count ahead is enough. With 12 games and 300 trophies here against 10 games and 350
    // trophies in the backup, 12 > 10 marks the local game as newer; equal counts do not.
    offer.localIsNewer = offer.localGames > offer.backupGames || offer.localTrophies > offer.backupTrophies;
    // Replaced only after every check has passed, so a failed look-up leaves an earlier result in
    // place for its own offer.
    mFetched = std::move(fetched);
    done(offer);
  });
}

void HttpGameServicesProvider::ApplyRestore(const RestoreOffer& offer, Applied done) {
  std::string message;
  // The offer must match the last look-up: one for version 4 is refused once a later look-up has
  // stored version 5. mApplying turns away a second call while the first is still waiting for its
  // answer.
  if (!offer.ok || !mFetched || mFetched->version != offer.version || mApplying) {
    done(false, "Fetch the backup with its code first.");
    return;
  }
  // Checked before the server is asked, so a backup that fails here is refused while the device
  // still belongs to its own player.
  if (!CheckFiles(mFetched->files, message)) {
    done(false, message);
    return;
  }
  // Now the device joins the backed-up player; the files are written only
  // once the server has taken that, so a refused call replaces nothing.
  HttpRequest request;
  request.method = "POST";
  request.url = "/v1/restore";
  // Sends the device id in place of the preview flag, which makes this the call that joins the
  // device to the player.
  request.body = nlohmann::json{{"code", mFetched->code}, {"device", mClient->deviceId()}}.dump();
  request.timeoutMs = 30000;
  mApplying = true;
  std::weak_ptr<int> alive = mAlive;
  // Copied because the answer may come after the caller's `offer` is gone.
  const int64_t agreed = offer.version;
  mClient->Call(std::move(request), [this, alive, done, agreed](const HttpResponse& r) {
    if (!alive.lock()) return;
    // Cleared before the status is looked at, so a refused call can be tried again; mFetched is
    // still held for that.
    mApplying = false;
    if (r.status != 200) {
      done(false, RestoreRefusal(r));
      return;
    }
    std::string why, message;
    nlohmann::json doc = JsonText::Parse(r.body, why);
    Fetched joined;
    // The session is taken only when the files could be decoded, because || stops at the first
    // failure.
    if (!DecodeFiles(doc, joined.files) || !mClient->TakeSession(doc)) {
      Debug::Log("online: the restore answer is malformed");
      done(false, "The server's answer is damaged; nothing was restored.");
      return;
    }
    // The player agreed to the files shown; a backup made since is checked like those.
    joined.version = doc["version"].get<int64_t>();
    if (joined.version != agreed) Debug::Log("online: the backup changed since it was shown; restoring the newer one");
    // Nothing is written unless the check passes, and `message` comes from whichever of the two
    // failed.
    if (!CheckFiles(joined.files, message) || !WriteRestored(joined, message)) {
      done(false, message);
      return;
    }
    // From here on the restored files are on disk, and the state in memory has to follow them.
    mClient->SetBackupVersion(joined.version);
    // Totals still queued belong to the game just replaced.
    mClient->outbox().ClearScores();
    mFetched.reset();
    mRecord.Load();
    if (mSaved.reload) mSaved.reload();
    // The order matters: the queue is cleared first so this total is not cleared with it, and the
    // game is reloaded first so OwnTotal reads the restored progress. It goes directly to the
    // client because the local record has just been loaded from the restored file.
    mClient->ReportScore(OwnTotal());
    Debug::Log("online: restored backup version " + std::to_string(joined.version));
    done(true, "");
  });
}

// Works in two passes: copy every existing file aside, then write or remove. A failure in the
// first pass returns before a saved file has been changed. The copies are not deleted after a
// success; a later restore overwrites them.
bool HttpGameServicesProvider::WriteRestored(const Fetched& fetched, std::string& message) {
  const std::string folder = mClient->folder();
  // The old files are kept beside the new ones first, so nothing is lost
  // whatever happens next.
  std::vector<std::string> kept;
  for (const char* name : kBackupFiles) {
    const std::string path = folder + "/" + name;
    if (!FileSystem::Exists(path)) continue;
    std::string old, why;
    if (!FileSystem::ReadFile(path, old, FileSystem::kMaxGhostBytes, &why) ||
        !FileSystem::WriteFileAtomic(path + kBeforeRestore, old, &why)) {
      message = std::string("The saved ") + name + " could not be kept aside (" + why + "); nothing was restored.";
      return false;
    }
    // Lists just the files that existed and were copied, which are the ones the rollback can write
    // back.
    kept.push_back(name);
  }
  std::string failure;
  for (const char* name : kBackupFiles) {
    const std::string path = folder + "/" + name;
    // Looked up by the fixed names, so the path never comes from a name in the server's answer.
    auto it = fetched.files.find(name);
    std::string why;
    if (it != fetched.files.end()) {
      if (!FileSystem::WriteFileAtomic(path, it->second, &why)) failure = std::string(name) + " " + why;
    } else if (FileSystem::Exists(path) && std::remove(path.c_str()) != 0) {
      // A file the backup lacks goes too (its copy is kept): the game restored is the backup's alone.
      failure = std::string(name) + " could not be removed";
    }
    // Stops at the first failure, so `failure` names the file that caused it and no further file
    // is replaced before the rollback.
    if (!failure.empty()) break;
  }
  if (!failure.empty()) {
    // Back to the files as they were.
    for (const std::string& name : kept) {
      std::string old;
      if (FileSystem::ReadFile(folder + "/" + name + kBeforeRestore, old, FileSystem::kMaxGhostBytes))
        FileSystem::WriteFileAtomic(folder + "/" + name, old);
    }
    message = "The restored game could not be saved (" + failure + "); the old one is kept.";
    Debug::Log("online: restore not written: " + failure);
    return false;
  }
  return true;
}

}  // namespace sl
