// Loads the designers' data tables (JSON text assets in the resource folder
// "Config") at start-up and files every record into its table's dictionary
// by ID. Matching is by name only: asset N.json is parsed with the
// record-list type N + "Json" (AssemblyManager) and filed into the
// dictionary member N + "Dict". The game declares no tables, so the folder
// is empty and Initialize loads nothing.
//
// An asset that cannot be matched or filed (not JSON, no such type or
// dictionary, wrong shape, duplicate ID) is skipped whole with one log line
// and start-up goes on: a missing table is the designers' mistake to see in
// the log, not a reason to stop the game.
#pragma once

#include <map>
#include <string>

#include "core/ConfigDict.h"

namespace sl {

class GameConfig {
 public:
  static GameConfig& Instance();

  // Loads every table of the folder "Config"; returns at once when it is empty.
  void Initialize();

  // Declares the dictionary member named rName (N + "Dict"), as a table's
  // member would be; a null dictionary removes the name.
  void RegisterDict(const std::string& rName, IConfigDict* rDict);
  IConfigDict* GetDict(const std::string& rName) const;

  static constexpr const char* kFolder = "Config";

 private:
  GameConfig();
  // Parses and files one asset; false with a reason when it cannot.
  bool LoadTable(const std::string& rTable, const std::string& rText, std::string& rError);

  // The table dictionaries by member name. The game's own tables declare a
  // ConfigDict member here and list it in the constructor; there are none.
  std::map<std::string, IConfigDict*> mDictMembers;
};

}  // namespace sl
