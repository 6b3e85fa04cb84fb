// The one gateway to the preference store. Adds booleans (stored as 1 or 0)
// and 64-bit integers (stored as decimal text) to the store's three kinds,
// and gives every read a default that is recorded the first time the key is
// read. Nothing here flushes except Save().
#pragma once

#include <cstdint>
#include <string>

namespace sl {

class PlayerPrefManager {
 public:
  static PlayerPrefManager& Instance();

  void SaveInt(const std::string& rKey, int32_t nValue);
  void SaveFloat(const std::string& rKey, float rValue);
  void SaveString(const std::string& rKey, const std::string& rValue);
  void SaveBool(const std::string& rKey, bool bValue);
  void SaveLong(const std::string& rKey, int64_t rValue);

  int32_t GetInt(const std::string& rKey, int32_t nDefault);
  float GetFloat(const std::string& rKey, float rDefault);
  std::string GetString(const std::string& rKey, const std::string& rDefault);
  bool GetBool(const std::string& rKey, bool bDefault);
  // Text that is not a decimal 64-bit integer reads as the default.
  int64_t GetLong(const std::string& rKey, int64_t rDefault);

  bool HasKey(const std::string& rKey);
  // Flushes the store to permanent storage.
  void Save();

 private:
  PlayerPrefManager() = default;
};

}  // namespace sl
