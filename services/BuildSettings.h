// The three identifiers that name the game to outside services: the ad
// application key (32 letters and digits), the banner placement (5 digits)
// and the leaderboard (18 letters and digits). None is written in the code:
// they come from the environment (SWIPELEGION_AD_APP_KEY,
// SWIPELEGION_AD_BANNER_ID, SWIPELEGION_LEADERBOARD_ID) or from
// settings.json in the data folder, the environment winning. Each is checked
// for its shape; the log only ever says "set", "missing" or "malformed".
// Without valid identifiers the local providers serve.
//
// settings.json may also choose what the local ad provider does, and name
// the game-services server (an http:// or https:// URL):
//   {"adAppKey": "...", "adBannerId": "12345", "leaderboardId": "...", "ads": "ready" | "none" | "fail",
//    "serverUrl": "http://127.0.0.1:8080"}
// (environment: SWIPELEGION_AD_MODE, SWIPELEGION_SERVER_URL). A file that is not a JSON object is
// moved aside; a member of the wrong shape counts as malformed.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/LocalAdProvider.h"

namespace sl {

class BuildSettings {
 public:
  static constexpr const char* kFileName = "settings.json";
  static constexpr const char* kAdAppKeyEnv = "SWIPELEGION_AD_APP_KEY";
  static constexpr const char* kAdBannerIdEnv = "SWIPELEGION_AD_BANNER_ID";
  static constexpr const char* kLeaderboardIdEnv = "SWIPELEGION_LEADERBOARD_ID";
  static constexpr const char* kAdModeEnv = "SWIPELEGION_AD_MODE";
  static constexpr const char* kServerUrlEnv = "SWIPELEGION_SERVER_URL";

  enum class State { Missing, Set, Malformed };

  struct Setting {
    State state = State::Missing;
    std::string value;  // empty unless Set
    bool ok() const { return state == State::Set; }
  };

  const Setting& AdAppKey() const { return mAdAppKey; }
  const Setting& AdBannerId() const { return mAdBannerId; }
  const Setting& LeaderboardId() const { return mLeaderboardId; }
  // The game-services server; without one the local stand-ins serve.
  const Setting& ServerUrl() const { return mServerUrl; }
  // The local ad provider's mode, when the settings choose one.
  std::optional<LocalAdProvider::Mode> AdMode() const { return mAdMode; }
  bool AdsValid() const { return mAdAppKey.ok() && mAdBannerId.ok(); }

  // "ad app key set, ad banner id missing, leaderboard id malformed": states only.
  std::string Describe() const;

  // Shapes of the three identifiers.
  static bool IsAdAppKey(std::string_view text);
  static bool IsAdBannerId(std::string_view text);
  static bool IsLeaderboardId(std::string_view text);
  // "http://" or "https://", a host, and no white space or control characters.
  static bool IsServerUrl(std::string_view text);
  static const char* StateName(State state);

  using EnvLookup = std::function<const char*(const char*)>;
  // Settings from the text of settings.json (nullptr: no file) and an
  // environment lookup. `notes` gets the problems found, without values;
  // `unreadable` is set when the text is not a JSON object.
  static BuildSettings Parse(const std::string* fileText, const EnvLookup& env, std::vector<std::string>& notes,
                             bool& unreadable);

  // The settings of the current data folder and process environment, read
  // on first use and again whenever the data folder changes.
  static const BuildSettings& Current();
  // Reads them again now and logs their states.
  static const BuildSettings& Reload();

 private:
  Setting mAdAppKey;
  Setting mAdBannerId;
  Setting mLeaderboardId;
  Setting mServerUrl;
  std::optional<LocalAdProvider::Mode> mAdMode;
};

}  // namespace sl
