/*
 * Turns game events into analytics events with fixed names. BindingEvent subscribes the singleton
 * to the GameEvent signals for starts, wins, losses and ad failures; the shop methods are called
 * directly. Both ways end in LogEvent, which hands the event to the installed SDK. Initialize
 * makes sure that there is an SDK and has collection switched on once its dependency check reports
 * back.
 */
#include "services/FirebaseManager.h"

#include <memory>

#include "core/GameEvent.h"
#include "platform/AnalyticsSdk.h"
#include "platform/FileSystem.h"
#include "services/LocalAnalyticsProvider.h"

namespace sl {

FirebaseManager& FirebaseManager::Instance() {
  static FirebaseManager instance;
  return instance;
}

void FirebaseManager::Initialize() {
  AnalyticsSdk* installed = AnalyticsSdk::Agent();
  // A fresh stand-in per start, writing to this start's data folder.
  if (!installed || dynamic_cast<LocalAnalyticsProvider*>(installed))
    AnalyticsSdk::Install(std::make_unique<LocalAnalyticsProvider>(DataFolder::File(LocalAnalyticsProvider::kFileName)));
  // Asked for again because Install may just have replaced the provider that `installed` pointed
  // to.
  AnalyticsSdk& sdk = *AnalyticsSdk::Agent();
  // The continuation may run on the SDK's thread: it only flips the switch.
  sdk.CheckAndFixDependenciesAsync([&sdk](DependencyStatus) { sdk.SetAnalyticsCollectionEnabled(true); });
}

void FirebaseManager::BindingEvent() {
  // Each handler is removed before it is added, so a second call leaves one subscription instead
  // of two and a won game is not reported twice.
  GameEvent::AdsManagerInitFail.Remove(this, &FirebaseManager::OnAdsManagerInitFail);
  GameEvent::AdsManagerInitFail.Add(this, &FirebaseManager::OnAdsManagerInitFail);
  GameEvent::GameFail.Remove(this, &FirebaseManager::OnLevelFail);
  GameEvent::GameFail.Add(this, &FirebaseManager::OnLevelFail);
  GameEvent::GameSuccess.Remove(this, &FirebaseManager::OnLevelSuccess);
  GameEvent::GameSuccess.Add(this, &FirebaseManager::OnLevelSuccess);
  GameEvent::GameStart.Remove(this, &FirebaseManager::OnLevelStart);
  GameEvent::GameStart.Add(this, &FirebaseManager::OnLevelStart);
}

void FirebaseManager::LogEvent(const std::string& rName, const std::string& rParameter, const std::string& rValue) {
  // With no SDK installed the event is dropped, not kept for later.
  if (AnalyticsSdk* sdk = AnalyticsSdk::Agent()) sdk->LogEvent(rName, rParameter, rValue);
}

void FirebaseManager::OnOpenShop() { LogEvent("shop", "shop_open", "normal_shop"); }
// The map screen's parameter name has a space before the underscore; it is reported so.
void FirebaseManager::OnOpenMapShop() { LogEvent("shop", "shop _open", "map_shop"); }
void FirebaseManager::OnBuyItem(const std::string& rItemName) { LogEvent("shop", "buy_item", rItemName); }
void FirebaseManager::OnLevelStart() { LogEvent("level", "level_state", "start"); }
void FirebaseManager::OnLevelSuccess() { LogEvent("level", "level_state", "pass"); }
void FirebaseManager::OnLevelFail() { LogEvent("level", "level_state", "fail"); }
// The failure text is passed on unchanged as the parameter value.
void FirebaseManager::OnAdsManagerInitFail(std::string rResult) { LogEvent("ads", "ads_init", rResult); }

}  // namespace sl
