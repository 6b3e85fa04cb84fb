/*
 * Holds typed preferences in an in-memory map and converts them to and from one versioned JSON
 * document with a section for each kind of value. A store built with a path loads its file at
 * once; after that the getters and setters touch only the map, and changes reach the disk when
 * Save rewrites the whole document. Parse fills a separate map, so damaged text never leaves a
 * store half loaded. What Load finds also decides whether Save may write: an unreadable file that
 * stays in place blocks it.
 */
#include "platform/PreferenceStore.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/Debug.h"
#include "platform/FileSystem.h"
#include "platform/JsonText.h"

namespace sl {
namespace {
constexpr const char* kFormat = "swipelegion-preferences";
constexpr int kVersion = 1;

// True for a JSON integer that an int32_t can hold: 2147483647 passes, 2147483648 does not, and
// 3.0 fails because JSON keeps it as a floating-point number.
bool FitsInt32(const nlohmann::json& v) {
  if (!v.is_number_integer()) return false;
  // Checked unsigned first: beyond the signed 64-bit range get<int64_t> would wrap.
  if (v.is_number_unsigned()) return v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
  const int64_t n = v.get<int64_t>();
  return n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max();
}
}  // namespace

PreferenceStore* PlayerPrefs::sStore = nullptr;

// Until a store is bound, callers share one pathless store, whose Save succeeds without writing.
// Its entries are not carried over to a store bound later. Bind keeps only the pointer, so the
// bound store must outlive its use here.
PreferenceStore& PlayerPrefs::store() {
  static PreferenceStore memoryOnly;
  return sStore ? *sStore : memoryOnly;
}

PreferenceStore::PreferenceStore(std::string path) : mPath(std::move(path)) {
  if (!mPath.empty()) Load();
}

// The caller must pass `reason` empty, since an empty `reason` at the end is what counts as
// success. On failure `out` keeps its former contents.
bool PreferenceStore::Parse(const std::string& text, std::map<std::string, Value>& out, std::string& reason) {
  std::map<std::string, Value> loaded;
  // Strict parse: the whole file must be one document in our format.
  std::string why;
  nlohmann::json doc = JsonText::Parse(text, why);
  // The order of these tests matters: members may be looked up only once the document is known to
  // be an object.
  if (doc.is_discarded()) {
    reason = "is not a preference file (" + why + ")";
  } else if (!doc.is_object()) {
    reason = "is not a preference file";
  } else if (!doc.contains("format") || !doc["format"].is_string() || doc["format"].get<std::string>() != kFormat ||
             !doc.contains("version") || !doc["version"].is_number_integer()) {
    reason = "is not a preference file";
  } else if (doc["version"].get<int64_t>() != kVersion) {
    reason = "has an unknown version";
  } else {
    // An absent section yields nullptr and counts as empty, not as damage.
    auto section = [&](const char* name) -> const nlohmann::json* {
      auto it = doc.find(name);
      if (it == doc.end()) return nullptr;
      return &*it;
    };
    const nlohmann::json* ints = section("int");
    const nlohmann::json* floats = section("float");
    const nlohmann::json* strings = section("string");
    bool ok = (!ints || ints->is_object()) && (!floats || floats->is_object()) && (!strings || strings->is_object());
    // One unfit value rejects the whole file, not just its entry. A key present in several
    // sections ends up with the last one read: int, then float, then string.
    if (ok && ints)
      for (auto& [k, v] : ints->items()) {
        if (!FitsInt32(v)) {
          ok = false;
          break;
        }
        loaded[k] = static_cast<int32_t>(v.get<int64_t>());
      }
    if (ok && floats)
      for (auto& [k, v] : floats->items()) {
        // Narrowing a double beyond the float range is undefined: such a value is damage.
        if (!v.is_number() || std::fabs(v.get<double>()) > std::numeric_limits<float>::max()) {
          ok = false;
          break;
        }
        // Whole numbers are accepted here too, so a 3 in the float section loads as 3.0f.
        loaded[k] = static_cast<float>(v.get<double>());
      }
    if (ok && strings)
      for (auto& [k, v] : strings->items()) {
        if (!v.is_string()) { ok = false; break; }
        loaded[k] = v.get<std::string>();
      }
    if (!ok) reason = "holds a value of the wrong kind";
  }
  if (!reason.empty()) return false;
  out = std::move(loaded);
  return true;
}

void PreferenceStore::Load() {
  // No file yet is a normal start with no entries: nothing is logged and saving stays possible.
  if (!FileSystem::Exists(mPath)) return;
  std::string text;
  std::string reason;
  std::map<std::string, Value> loaded;
  if (FileSystem::ReadFile(mPath, text, FileSystem::kMaxSaveBytes, &reason)) Parse(text, loaded, reason);
  if (reason.empty()) {
    mEntries = std::move(loaded);
    return;
  }
  std::string aside = FileSystem::MoveAside(mPath);
  mRecovered = true;
  // A file that could not be moved aside is never overwritten: the store then lives in memory only.
  mSaveBlocked = aside.empty();
  Debug::Log("preferences " + mPath + " " + reason + "; " +
             (aside.empty() ? "could not be moved aside, changes will not be saved" : "kept as " + aside) +
             ", starting from defaults");
}

bool PreferenceStore::HasKey(const std::string& key) const { return mEntries.count(key) != 0; }

// The getters never convert between kinds: a key last set with SetFloat to 2.0 gives `fallback`
// here, not 2.
int32_t PreferenceStore::GetInt(const std::string& key, int32_t fallback) const {
  auto it = mEntries.find(key);
  if (it == mEntries.end()) return fallback;
  if (auto* v = std::get_if<int32_t>(&it->second)) return *v;
  return fallback;
}

float PreferenceStore::GetFloat(const std::string& key, float fallback) const {
  auto it = mEntries.find(key);
  if (it == mEntries.end()) return fallback;
  if (auto* v = std::get_if<float>(&it->second)) return *v;
  return fallback;
}

std::string PreferenceStore::GetString(const std::string& key, const std::string& fallback) const {
  auto it = mEntries.find(key);
  if (it == mEntries.end()) return fallback;
  if (auto* v = std::get_if<std::string>(&it->second)) return *v;
  return fallback;
}

// Setting a key replaces its old value whatever kind that was, so a key has one kind at a time.
void PreferenceStore::SetInt(const std::string& key, int32_t value) { mEntries[key] = value; }
void PreferenceStore::SetFloat(const std::string& key, float value) { mEntries[key] = value; }
void PreferenceStore::SetString(const std::string& key, const std::string& value) { mEntries[key] = value; }
void PreferenceStore::DeleteKey(const std::string& key) { mEntries.erase(key); }
void PreferenceStore::DeleteAll() { mEntries.clear(); }

bool PreferenceStore::Save() {
  if (mPath.empty()) return true;
  if (mSaveBlocked) {
    SaveStatus::Report(mPath, false, "an unreadable file there could not be moved aside");
    return false;
  }
  nlohmann::json doc = {{"format", kFormat}, {"version", kVersion}};
  // Made as objects explicitly because a default json value is null, and Parse would refuse a null
  // section when the file is next loaded.
  nlohmann::json ints = nlohmann::json::object(), floats = nlohmann::json::object(),
                 strings = nlohmann::json::object();
  for (auto& [k, v] : mEntries) {
    // JSON cannot express infinity or NaN; the library would write null, which makes Parse reject
    // the entire file, so 0 is stored instead.
    if (auto* i = std::get_if<int32_t>(&v)) ints[k] = *i;
    else if (auto* f = std::get_if<float>(&v)) floats[k] = std::isfinite(*f) ? static_cast<double>(*f) : 0.0;
    else strings[k] = std::get<std::string>(v);
  }
  doc["int"] = std::move(ints);
  doc["float"] = std::move(floats);
  doc["string"] = std::move(strings);
  // Replace invalid UTF-8 rather than throwing: a string key is game data.
  std::string text = doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::string why;
  const bool saved = FileSystem::WriteFileAtomic(mPath, text, &why);
  if (!saved) Debug::Log("preferences could not be saved to " + mPath + " (" + why + ")");
  SaveStatus::Report(mPath, saved, why);
  return saved;
}

}  // namespace sl
