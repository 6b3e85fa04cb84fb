// The packaged resources (the assets/ folder): scene data, sprite atlases,
// configuration tables. Found next to the installed binary, in the source
// tree, or where SWIPELEGION_ASSETS points.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace sl {

class Assets {
 public:
  static void SetRoot(const std::string& root);
  static const std::string& Root();
  static std::string Path(const std::string& relative) { return Root() + "/" + relative; }
  // Reads a whole asset; false when it is missing or unreadable.
  static bool ReadText(const std::string& relative, std::string& out);
  // Reads a data asset that must be one JSON object; false with a reason naming the file.
  static bool ReadJson(const std::string& relative, nlohmann::json& out, std::string& error);
  // Names of the regular files of a folder, sorted; empty when it is missing.
  static std::vector<std::string> List(const std::string& relativeFolder);
};

}  // namespace sl
