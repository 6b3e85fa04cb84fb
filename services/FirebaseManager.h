// Reports the game's analytics events: shop and map-shop visits, coin
// exchanges, started, won and lost games, and a failed start of the ad SDK. Each
// event carries one string parameter. The analytics SDK is whichever
// provider is installed; without one, Initialize installs the local
// stand-in that writes analytics.jsonl in the data folder. Before
// Initialize, events are dropped.
#pragma once

#include <string>

namespace sl {

class FirebaseManager {
 public:
  static FirebaseManager& Instance();

  // Starts the SDK's dependency check and returns at once; collection is
  // switched on when the check completes, whatever its outcome.
  void Initialize();
  // Reports ad start failures, started, lost and won games from now on
  // (once each, however often it is called).
  void BindingEvent();

  void OnOpenShop();
  void OnOpenMapShop();
  void OnBuyItem(const std::string& rItemName);
  void OnLevelStart();
  void OnLevelSuccess();
  void OnLevelFail();
  void OnAdsManagerInitFail(std::string rResult);

 private:
  FirebaseManager() = default;
  void LogEvent(const std::string& rName, const std::string& rParameter, const std::string& rValue);
};

}  // namespace sl
