/*
 * Keeps record-list types in a map under their own names, in one instance created at first use.
 * Types may be registered before Initialize, but GetTypeByName finds them only after it.
 */
#include "core/AssemblyManager.h"

#include <utility>

namespace sl {

AssemblyManager& AssemblyManager::Instance() {
  static AssemblyManager instance;
  return instance;
}

void AssemblyManager::Initialize() {
  if (mInitialized) return;
  mInitialized = true;
  // The game's tables declare their record-list types here, e.g.
  //   RegisterType(RecordListType::Of<ItemConfigJson>("ItemConfigJson"));
  // This game has none.
}

const RecordListType* AssemblyManager::GetTypeByName(const std::string& rTypeName) const {
  if (!mInitialized) return nullptr;
  auto it = mAssembly.find(rTypeName);
  return it == mAssembly.end() ? nullptr : &it->second;
}

void AssemblyManager::RegisterType(RecordListType rType) {
  // Copied out before rType is moved from, since the order in which call arguments are evaluated
  // is not fixed.
  std::string name = rType.Name();
  mAssembly.insert_or_assign(std::move(name), std::move(rType));
}

void AssemblyManager::UnregisterType(const std::string& rTypeName) { mAssembly.erase(rTypeName); }

}  // namespace sl
