// The persistent key-value preference store: 32-bit ints, 32-bit floats and
// strings under string keys. Writes stay in memory until Save(), which
// replaces the file atomically. A file that cannot be read is moved aside
// as NAME.corrupt and the store starts empty.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace sl {

class PreferenceStore {
 public:
  using Value = std::variant<int32_t, float, std::string>;

  // Opens the store kept in `path` (empty: memory only, never saved).
  explicit PreferenceStore(std::string path = {});

  bool HasKey(const std::string& key) const;
  // A key of another kind reads as the default.
  int32_t GetInt(const std::string& key, int32_t fallback = 0) const;
  float GetFloat(const std::string& key, float fallback = 0.0f) const;
  std::string GetString(const std::string& key, const std::string& fallback = {}) const;
  void SetInt(const std::string& key, int32_t value);
  void SetFloat(const std::string& key, float value);
  void SetString(const std::string& key, const std::string& value);
  void DeleteKey(const std::string& key);
  void DeleteAll();
  // Flushes to the file; false when the file could not be written, or when
  // an unreadable file met at opening could not be moved aside (it is kept).
  bool Save();

  const std::string& path() const { return mPath; }
  // Whether the file met at opening could not be read and was moved aside.
  bool recoveredFromCorruption() const { return mRecovered; }
  const std::map<std::string, Value>& entries() const { return mEntries; }

  // The entries of a preference file's text, by the rules Load applies;
  // false with `reason` ("is not a preference file", ...) otherwise.
  static bool Parse(const std::string& text, std::map<std::string, Value>& out, std::string& reason);

 private:
  void Load();
  std::string mPath;
  std::map<std::string, Value> mEntries;
  bool mRecovered = false;
  bool mSaveBlocked = false;  // the unreadable file is still in place
};

// The store the game uses, as game code reaches it.
class PlayerPrefs {
 public:
  static void Bind(PreferenceStore* store) { sStore = store; }
  static PreferenceStore& store();

 private:
  static PreferenceStore* sStore;
};

}  // namespace sl
