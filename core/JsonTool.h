// Loads one JSON text asset from the packaged resources straight into a
// C++ type (nlohmann from_json). Nothing in the game calls it yet; tables go
// through GameConfig.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/JsonText.h"

namespace sl {

class JsonTool {
 public:
  // The asset at rPath (relative to the resources, without ".json") as a T;
  // nullopt when there is none, or with one log line when it is not JSON of
  // T's shape.
  template <class T>
  static std::optional<T> LoadJson(const std::string& rPath) {
    std::string text;
    if (!ReadAsset(rPath, text)) return std::nullopt;
    std::string why;
    nlohmann::json doc = JsonText::Parse(text, why);
    if (doc.is_discarded()) {
      LogUnreadable(rPath, "is " + why);
      return std::nullopt;
    }
    try {
      return doc.get<T>();
    } catch (const nlohmann::json::exception& e) {
      LogUnreadable(rPath, e.what());
      return std::nullopt;
    }
  }

  JsonTool() = delete;

 private:
  static bool ReadAsset(const std::string& rPath, std::string& rText);
  static void LogUnreadable(const std::string& rPath, const std::string& rReason);
};

}  // namespace sl
