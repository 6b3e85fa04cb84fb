/*
 * Builds the settings from the environment and settings.json, checks each value's shape and keeps
 * the result in one cache for the process. Parse works only on the text and the lookup it is
 * given, so it can run without a file or the real environment. Reload supplies both, logs the
 * notes and moves an unreadable file aside; Current returns the cached result while the data
 * folder stays the same. Notes name the member at fault, not its value.
 */
#include "services/BuildSettings.h"

#include <cctype>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/Debug.h"
#include "platform/FileSystem.h"
#include "platform/JsonText.h"

namespace sl {
namespace {

// True for exactly `length` ASCII characters that `accept` takes. The 0x7F test keeps a locale
// from letting other letters through, and the unsigned char keeps the argument in the range the
// <cctype> functions require.
bool AllOf(std::string_view text, size_t length, int (*accept)(int)) {
  if (text.size() != length) return false;
  for (unsigned char c : text)
    if (c > 0x7F || !accept(c)) return false;
  return true;
}

// A name from the file in a note: a JSON string (quotes and control
// characters escaped), cut when long.
std::string Shown(const std::string& name) {
  constexpr size_t kMax = 40;
  const bool cut = name.size() > kMax;
  // The cut counts bytes and may split a UTF-8 character; the `replace` handler substitutes the
  // broken part where the default would throw. A name of 50 bytes shows its first 40 in quotes,
  // then "...".
  std::string shown = nlohmann::json(cut ? name.substr(0, kMax) : name)
                          .dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  if (cut) shown += "...";
  return shown;
}

// Ties together the names of one setting and its shape test, so a single Read serves them all.
struct Slot {
  const char* member;  // in settings.json
  const char* env;
  const char* label;   // in the log
  bool (*shape)(std::string_view);
};

// One identifier: the environment when it is set, else the file.
BuildSettings::Setting Read(const Slot& slot, const nlohmann::json* file, const BuildSettings::EnvLookup& env,
                            std::vector<std::string>& notes) {
  BuildSettings::Setting s;
  std::string text;
  bool present = false;
  const char* fromEnv = env ? env(slot.env) : nullptr;
  // An empty variable counts as unset and the file is asked. A variable with text of the wrong
  // shape does not fall back to the file: the setting becomes Malformed.
  if (fromEnv && *fromEnv) {
    text = fromEnv;
    present = true;
  } else if (file) {
    auto it = file->find(slot.member);
    if (it != file->end()) {
      // A member that is there counts as present even with empty text, so it ends as Malformed,
      // not Missing.
      present = true;
      if (it->is_string()) {
        text = it->get<std::string>();
      } else {
        notes.push_back(std::string(BuildSettings::kFileName) + ": " + slot.member + " must be a string");
        s.state = BuildSettings::State::Malformed;
        return s;
      }
    }
  }
  if (!present) return s;
  // The refused text is dropped here, which keeps `value` empty unless the state is Set.
  if (!slot.shape(text)) {
    s.state = BuildSettings::State::Malformed;
    return s;
  }
  s.state = BuildSettings::State::Set;
  s.value = std::move(text);
  return s;
}

const Slot kAppKey{"adAppKey", BuildSettings::kAdAppKeyEnv, "ad app key", &BuildSettings::IsAdAppKey};
const Slot kBannerId{"adBannerId", BuildSettings::kAdBannerIdEnv, "ad banner id", &BuildSettings::IsAdBannerId};
const Slot kLeaderboardId{"leaderboardId", BuildSettings::kLeaderboardIdEnv, "leaderboard id",
                          &BuildSettings::IsLeaderboardId};

const Slot kServerUrl{"serverUrl", BuildSettings::kServerUrlEnv, "server url", &BuildSettings::IsServerUrl};

// `folder` is the data folder the settings were read for; `loaded` tells settings that were read
// from the default ones.
struct Cache {
  BuildSettings settings;
  std::string folder;
  bool loaded = false;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

}  // namespace

bool BuildSettings::IsAdAppKey(std::string_view text) { return AllOf(text, 32, &isalnum); }
bool BuildSettings::IsAdBannerId(std::string_view text) { return AllOf(text, 5, &isdigit); }
bool BuildSettings::IsLeaderboardId(std::string_view text) { return AllOf(text, 18, &isalnum); }

bool BuildSettings::IsServerUrl(std::string_view text) {
  if (text.size() > 256) return false;
  std::string_view rest;
  if (text.substr(0, 7) == "http://") rest = text.substr(7);
  else if (text.substr(0, 8) == "https://") rest = text.substr(8);
  else return false;
  if (rest.empty() || rest.front() == '/' || rest.front() == ':') return false;
  // Refuses spaces, control characters and anything outside ASCII.
  for (unsigned char c : rest)
    if (c <= 0x20 || c >= 0x7F) return false;
  return true;
}

const char* BuildSettings::StateName(State state) {
  switch (state) {
    case State::Missing: return "missing";
    case State::Set: return "set";
    case State::Malformed: return "malformed";
  }
  return "missing";
}

std::string BuildSettings::Describe() const {
  return std::string(kAppKey.label) + " " + StateName(mAdAppKey.state) + ", " + kBannerId.label + " " +
         StateName(mAdBannerId.state) + ", " + kLeaderboardId.label + " " + StateName(mLeaderboardId.state) + ", " + kServerUrl.label + " " + StateName(mServerUrl.state);
}

BuildSettings BuildSettings::Parse(const std::string* fileText, const EnvLookup& env, std::vector<std::string>& notes,
                                   bool& unreadable) {
  unreadable = false;
  nlohmann::json doc;
  // Set only once `doc` is known to be an object, which the find calls rely on. It points into
  // `doc`. After unreadable text it stays null and the environment alone decides.
  const nlohmann::json* file = nullptr;
  if (fileText) {
    std::string why;
    doc = JsonText::Parse(*fileText, why);
    if (doc.is_discarded() || !doc.is_object()) {
      unreadable = true;
      notes.push_back(std::string(kFileName) + " is " + (doc.is_discarded() ? why : "not a JSON object"));
    } else {
      file = &doc;
      for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string& key = it.key();
        // An unknown member is noted and the rest of the file still counts. A new slot has to be
        // added to this test, or its member is reported as unknown; "ads" is named apart because
        // it has no slot.
        if (key != kAppKey.member && key != kBannerId.member && key != kLeaderboardId.member && key != kServerUrl.member &&
            key != "ads")
          notes.push_back(std::string(kFileName) + ": unknown member " + Shown(key) + " ignored");
      }
    }
  }

  BuildSettings s;
  s.mAdAppKey = Read(kAppKey, file, env, notes);
  s.mAdBannerId = Read(kBannerId, file, env, notes);
  s.mLeaderboardId = Read(kLeaderboardId, file, env, notes);
  s.mServerUrl = Read(kServerUrl, file, env, notes);

  // The local ad mode: a name the notes may repeat, it is no secret.
  std::string mode;
  // The same precedence as in Read, written out here because the result is a mode and not a
  // checked text.
  const char* fromEnv = env ? env(kAdModeEnv) : nullptr;
  bool present = false;
  std::string where;
  if (fromEnv && *fromEnv) {
    mode = fromEnv;
    present = true;
    where = kAdModeEnv;
  } else if (file) {
    auto it = file->find("ads");
    if (it != file->end()) {
      present = true;
      where = std::string(kFileName) + ": ads";
      if (it->is_string()) mode = it->get<std::string>();
    }
  }
  if (present) {
    // A refused mode leaves mAdMode empty, so AdsManager does not touch the provider's current
    // mode.
    LocalAdProvider::Mode parsed;
    if (LocalAdProvider::ParseMode(mode, parsed))
      s.mAdMode = parsed;
    else
      notes.push_back(where + " must be \"ready\", \"none\" or \"fail\"; ignored");
  }
  return s;
}

// The returned reference is to the shared cache, so the next Reload changes what it shows; copy
// what must last.
const BuildSettings& BuildSettings::Reload() {
  Cache& cache = TheCache();
  cache.folder = DataFolder::Path();
  cache.loaded = true;
  const std::string path = DataFolder::File(kFileName);
  std::string text;
  const bool exists = FileSystem::Exists(path);
  std::string why;
  // A file that is absent is normal and gives no note. One that exists but cannot be read also
  // reaches Parse as nullptr, but is reported below.
  const bool readFailed = exists && !FileSystem::ReadFile(path, text, FileSystem::kMaxSettingsBytes, &why);
  std::vector<std::string> notes;
  bool unreadable = false;
  cache.settings = Parse(exists && !readFailed ? &text : nullptr, [](const char* name) { return std::getenv(name); },
                         notes, unreadable);
  // Has to follow Parse, which resets `unreadable` to false.
  if (readFailed) {
    notes.push_back(std::string(kFileName) + " " + why);
    unreadable = true;
  }
  for (const std::string& note : notes) Debug::Log("build settings: " + note);
  // The settings are already built at this point, so moving the file does not change them; values
  // from the environment stay in force.
  if (unreadable) {
    const std::string aside = FileSystem::MoveAside(path);
    if (aside.empty())
      Debug::Log("build settings: " + std::string(kFileName) + " could not be moved aside; left in place");
    else
      Debug::Log("build settings: " + std::string(kFileName) + " moved aside as " + aside);
  }
  Debug::Log("build settings: " + cache.settings.Describe());
  return cache.settings;
}

const BuildSettings& BuildSettings::Current() {
  Cache& cache = TheCache();
  // Comparing the folder makes a switch to another data folder read that folder's file on the next
  // call.
  if (!cache.loaded || cache.folder != DataFolder::Path()) return Reload();
  return cache.settings;
}

}  // namespace sl
