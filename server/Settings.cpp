/*
 * Builds the settings in layers: defaults first, then the members present in the JSON file, then
 * the environment variables that are set and not empty. The small readers at the top share one
 * convention: an absent member leaves the value alone and succeeds, while a wrong one fills
 * `error` and returns false, which stops the load at the first fault. The signing key is checked
 * last, because either layer may supply it.
 */
#include "server/Settings.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/JsonText.h"

namespace sls {

namespace {

bool Member(const nlohmann::json& obj, const char* key, std::string& out, std::string& error) {
  if (!obj.contains(key)) return true;
  // The comma operator sets `error` and then yields false, so one return does both; the message
  // names the member but not its value, which may be a key.
  if (!obj[key].is_string()) return error = std::string(key) + " must be a string", false;
  out = obj[key].get<std::string>();
  return true;
}

bool Member(const nlohmann::json& obj, const char* key, bool& out, std::string& error) {
  if (!obj.contains(key)) return true;
  if (!obj[key].is_boolean()) return error = std::string(key) + " must be true or false", false;
  out = obj[key].get<bool>();
  return true;
}

bool Rate(const nlohmann::json& obj, const char* key, double& out, std::string& error) {
  if (!obj.contains(key)) return true;
  // The type is tested first, since get<double>() throws on a value that is not a number. Zero is
  // refused along with negative values.
  if (!obj[key].is_number() || obj[key].get<double>() <= 0 || obj[key].get<double>() > 1e9)
    return error = std::string("limits.") + key + " must be a number above 0", false;
  out = obj[key].get<double>();
  return true;
}

bool OnlyKnown(const nlohmann::json& obj, std::initializer_list<const char*> known, const std::string& where,
               std::string& error) {
  // A misspelt member is reported instead of silently leaving a default in force; at most 40 bytes
  // of its name are quoted.
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    const std::string& key = it.key();
    if (std::none_of(known.begin(), known.end(), [&key](const char* k) { return key == k; }))
      return error = where + "unknown member \"" + key.substr(0, 40) + "\"", false;
  }
  return true;
}

}  // namespace

std::vector<std::string> SplitOrigins(const std::string& list) {
  std::vector<std::string> out;
  std::stringstream in(list);
  std::string item;
  // For "a, b,,c" the pieces are "a", " b", "" and "c"; the second is trimmed to "b" and the blank
  // third is skipped.
  while (std::getline(in, item, ',')) {
    const size_t a = item.find_first_not_of(" \t");
    if (a == std::string::npos) continue;
    const size_t b = item.find_last_not_of(" \t");
    out.push_back(item.substr(a, b - a + 1));
  }
  return out;
}

bool Settings::OriginAllowed(const std::string& origin) const {
  // The whole text must be equal, so another scheme, port or a trailing slash makes a different
  // origin.
  return std::find(allowedOrigins.begin(), allowedOrigins.end(), origin) != allowedOrigins.end();
}

bool Settings::Load(const std::string& file, const std::function<const char*(const char*)>& env, Settings& out,
                    std::string& error) {
  // Starts from the defaults, so nothing from an earlier load survives; after a failure `out` may
  // be partly filled.
  out = Settings{};
  if (!file.empty()) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return error = "the settings file " + file + " cannot be read", false;
    std::ostringstream text;
    text << in.rdbuf();
    std::string why;
    const nlohmann::json doc = sl::JsonText::Parse(text.str(), why);
    const std::string where = "the settings file " + file + ": ";
    if (doc.is_discarded()) return error = where + why, false;
    if (!doc.is_object()) return error = where + "must be an object", false;
    std::string origins;
    if (!OnlyKnown(doc, {"signingKey", "operatorKey", "allowedOrigins", "trustProxy", "accessLog", "limits"}, where,
                   error) ||
        !Member(doc, "signingKey", out.signingKey, error) || !Member(doc, "operatorKey", out.operatorKey, error) ||
        !Member(doc, "allowedOrigins", origins, error) || !Member(doc, "trustProxy", out.trustProxy, error) ||
        !Member(doc, "accessLog", out.accessLog, error)) {
      // OnlyKnown has already put the file's name in front of its message, but Member has not; the
      // test keeps the name from appearing twice.
      if (error.rfind(where, 0) != 0) error = where + error;
      return false;
    }
    out.allowedOrigins = SplitOrigins(origins);
    if (doc.contains("limits")) {
      const nlohmann::json& l = doc["limits"];
      if (!l.is_object()) return error = where + "limits must be an object", false;
      RateSettings& r = out.limits;
      if (!OnlyKnown(l, {"addressPerSecond", "addressBurst", "playerWritesPerSecond", "playerWritesBurst",
                         "signInsPerMinute"},
                     where + "limits: ", error))
        return false;
      // Limits missing from the object keep the defaults of RateSettings.
      if (!Rate(l, "addressPerSecond", r.addressPerSecond, error) || !Rate(l, "addressBurst", r.addressBurst, error) ||
          !Rate(l, "playerWritesPerSecond", r.playerWritesPerSecond, error) ||
          !Rate(l, "playerWritesBurst", r.playerWritesBurst, error) ||
          !Rate(l, "signInsPerMinute", r.signInsPerMinute, error))
        return error = where + error, false;
    }
  }
  if (env) {
    // A variable that is set but empty counts as unset and does not erase the file's value.
    if (const char* v = env("SWIPELEGION_SERVER_KEY"); v && *v) out.signingKey = v;
    if (const char* v = env("SWIPELEGION_OPERATOR_KEY"); v && *v) out.operatorKey = v;
    // Replaces the file's list as a whole; the two are not merged.
    if (const char* v = env("SWIPELEGION_ALLOWED_ORIGINS"); v && *v) out.allowedOrigins = SplitOrigins(v);
  }
  if (out.signingKey.empty())
    return error =
               "no signing key: set SWIPELEGION_SERVER_KEY or \"signingKey\" in the settings file (--settings) to a "
               "long random text, e.g. from `openssl rand -hex 32`",
           false;
  return true;
}

}  // namespace sls
