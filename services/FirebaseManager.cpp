#include "services/FirebaseManager.h"

namespace sl {

FirebaseManager& FirebaseManager::Instance() {
  static FirebaseManager instance;
  return instance;
}

void FirebaseManager::Initialize() {}

}  // namespace sl
