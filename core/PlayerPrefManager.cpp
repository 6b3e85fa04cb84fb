/*
 * Maps typed reads and writes onto PlayerPrefs::store(), with booleans and 64-bit values converted
 * on the way. Each getter first writes its default when the key is absent, so a read can change
 * the store. The first default given for a key therefore sticks, and a later read with another
 * default still gets the stored one.
 */
#include "core/PlayerPrefManager.h"

#include <charconv>

#include "platform/PreferenceStore.h"

namespace sl {

PlayerPrefManager& PlayerPrefManager::Instance() {
  static PlayerPrefManager instance;
  return instance;
}

void PlayerPrefManager::SaveInt(const std::string& rKey, int32_t nValue) { PlayerPrefs::store().SetInt(rKey, nValue); }
void PlayerPrefManager::SaveFloat(const std::string& rKey, float rValue) {
  PlayerPrefs::store().SetFloat(rKey, rValue);
}
void PlayerPrefManager::SaveString(const std::string& rKey, const std::string& rValue) {
  PlayerPrefs::store().SetString(rKey, rValue);
}
void PlayerPrefManager::SaveBool(const std::string& rKey, bool bValue) { SaveInt(rKey, bValue ? 1 : 0); }
void PlayerPrefManager::SaveLong(const std::string& rKey, int64_t rValue) { SaveString(rKey, std::to_string(rValue)); }

int32_t PlayerPrefManager::GetInt(const std::string& rKey, int32_t nDefault) {
  if (!HasKey(rKey)) SaveInt(rKey, nDefault);
  return PlayerPrefs::store().GetInt(rKey, nDefault);
}

float PlayerPrefManager::GetFloat(const std::string& rKey, float rDefault) {
  if (!HasKey(rKey)) SaveFloat(rKey, rDefault);
  return PlayerPrefs::store().GetFloat(rKey, rDefault);
}

std::string PlayerPrefManager::GetString(const std::string& rKey, const std::string& rDefault) {
  if (!HasKey(rKey)) SaveString(rKey, rDefault);
  return PlayerPrefs::store().GetString(rKey, rDefault);
}

// Only a stored 1 reads as true; another integer, such as 2, reads as false whatever the default.
bool PlayerPrefManager::GetBool(const std::string& rKey, bool bDefault) {
  if (!HasKey(rKey)) SaveBool(rKey, bDefault);
  return PlayerPrefs::store().GetInt(rKey, bDefault ? 1 : 0) == 1;
}

// Text that does not parse is left in the store, so each later read falls back to its own default
// until SaveLong replaces it. For "12x" the parser yields 12 but stops at the x, and the end check
// rejects it.
int64_t PlayerPrefManager::GetLong(const std::string& rKey, int64_t rDefault) {
  if (!HasKey(rKey)) SaveLong(rKey, rDefault);
  std::string text = GetString(rKey, "0");
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The store only ever holds decimal text written here; anything else
  // (edited by hand, damaged) reads as the default instead of failing.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return rDefault;
  return value;
}

bool PlayerPrefManager::HasKey(const std::string& rKey) { return PlayerPrefs::store().HasKey(rKey); }
void PlayerPrefManager::Save() { PlayerPrefs::store().Save(); }

}  // namespace sl
