/*
 * Turns the JSON files of one folder into filled dictionaries. Initialize lists the files and
 * hands each text to LoadTable, which looks up a type and a dictionary by names built from the
 * file name, parses the text and files the records. Dictionaries therefore have to be registered
 * before Initialize runs; they are held as plain pointers and must outlive their entry here.
 */
#include "core/GameConfig.h"

#include <vector>

#include "core/AssemblyManager.h"
#include "platform/Assets.h"
#include "platform/Debug.h"

namespace sl {
namespace {
constexpr const char* kExtension = ".json";

bool EndsWith(const std::string& rText, const std::string& rSuffix) {
  // The length is compared first, as the subtraction would wrap around for a text shorter than the
  // suffix.
  return rText.size() >= rSuffix.size() && rText.compare(rText.size() - rSuffix.size(), rSuffix.size(), rSuffix) == 0;
}
}  // namespace

GameConfig& GameConfig::Instance() {
  static GameConfig instance;
  return instance;
}

GameConfig::GameConfig() = default;

void GameConfig::RegisterDict(const std::string& rName, IConfigDict* rDict) {
  if (rDict)
    mDictMembers[rName] = rDict;
  else
    mDictMembers.erase(rName);
}

IConfigDict* GameConfig::GetDict(const std::string& rName) const {
  auto it = mDictMembers.find(rName);
  return it == mDictMembers.end() ? nullptr : it->second;
}

void GameConfig::Initialize() {
  // Text assets are the .json files; anything else in the folder (its .keep) is not a table.
  std::vector<std::string> assets;
  // A file named just ".json" is left out, because its table name would be empty.
  for (const std::string& file : Assets::List(kFolder))
    if (EndsWith(file, kExtension) && file.size() > std::string(kExtension).size()) assets.push_back(file);
  if (assets.empty()) return;

  AssemblyManager::Instance().Initialize();
  for (const std::string& file : assets) {
    // "Item.json" gives the table "Item", so LoadTable looks for "ItemJson" and "ItemDict".
    const std::string table = file.substr(0, file.size() - std::string(kExtension).size());
    std::string text;
    std::string error;
    if (!Assets::ReadText(std::string(kFolder) + "/" + file, text))
      error = "cannot be read";
    else
      LoadTable(table, text, error);
    if (!error.empty()) Debug::Log("config table " + file + " skipped: " + error);
  }
}

bool GameConfig::LoadTable(const std::string& rTable, const std::string& rText, std::string& rError) {
  const std::string typeName = rTable + "Json";
  const RecordListType* type = AssemblyManager::Instance().GetTypeByName(typeName);
  if (!type) {
    rError = "no record-list type " + typeName;
    return false;
  }
  const std::string dictName = rTable + "Dict";
  IConfigDict* dict = GetDict(dictName);
  if (!dict) {
    rError = "no dictionary " + dictName;
    return false;
  }
  RecordListType::Records records;
  std::string reason;
  // AddAll runs only on a successful parse and adds all records or none, so a failed table leaves
  // its dictionary unchanged.
  if (!type->Parse(rText, records, reason) || !dict->AddAll(records, reason)) {
    rError = reason;
    return false;
  }
  return true;
}

}  // namespace sl
