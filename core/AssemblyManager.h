// Finds the record-list types of configuration tables by name. The game's
// own types are declared in Initialize(); a table N is found through the
// type named N + "Json". Lookups need Initialize() to have run (the
// configuration loader makes sure of that).
#pragma once

#include <map>
#include <string>

#include "core/RecordListType.h"

namespace sl {

class AssemblyManager {
 public:
  static AssemblyManager& Instance();

  // Declares the game's record-list types; running it again changes nothing.
  void Initialize();
  bool initialized() const { return mInitialized; }
  // The type of that name, or nullptr (also before Initialize).
  const RecordListType* GetTypeByName(const std::string& rTypeName) const;

  // Declares one more type under its name, replacing one of the same name.
  void RegisterType(RecordListType rType);
  void UnregisterType(const std::string& rTypeName);

 private:
  AssemblyManager() = default;
  // The game's record-list types by name.
  std::map<std::string, RecordListType> mAssembly;
  bool mInitialized = false;
};

}  // namespace sl
