// The server's settings: a JSON file (--settings) and the environment, the
// environment winning. Keys are never printed, not even in error messages.
//
//   {"signingKey": "...", "operatorKey": "...", "allowedOrigins": "https://a.example,https://b.example",
//    "trustProxy": false, "accessLog": true,
//    "limits": {"addressPerSecond": 20, "addressBurst": 60, "playerWritesPerSecond": 10,
//               "playerWritesBurst": 30, "signInsPerMinute": 10}}
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace sls {

struct RateSettings {
  double addressPerSecond = 20, addressBurst = 60;
  double playerWritesPerSecond = 10, playerWritesBurst = 30;
  double signInsPerMinute = 10;
};

struct Settings {
  std::string signingKey;   // SWIPELEGION_SERVER_KEY
  std::string operatorKey;  // SWIPELEGION_OPERATOR_KEY
  std::vector<std::string> allowedOrigins;  // SWIPELEGION_ALLOWED_ORIGINS
  // Take the client's address from the last X-Forwarded-For hop when the peer
  // is a loopback reverse proxy.
  bool trustProxy = false;
  bool accessLog = true;
  RateSettings limits;

  // Reads `file` (none when empty) and then the environment through `env`
  // (nullptr for an unset variable). False with a message naming the fault.
  static bool Load(const std::string& file, const std::function<const char*(const char*)>& env, Settings& out,
                   std::string& error);
  bool OriginAllowed(const std::string& origin) const;
};

// "a, b,,c" -> {"a", "b", "c"}.
std::vector<std::string> SplitOrigins(const std::string& list);

}  // namespace sls
