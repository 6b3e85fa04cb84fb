// Reports the game's analytics events.
#pragma once

namespace sl {

class FirebaseManager {
 public:
  static FirebaseManager& Instance();
  void Initialize();

 private:
  FirebaseManager() = default;
};

}  // namespace sl
