// A configuration table's dictionary: records by ID, kept in the order they
// were added. IConfigDict is how the loader files parsed records into it
// without knowing the record type; a table's whole record list goes in at
// once or not at all (a record of another type or an ID already present
// refuses the list).
#pragma once

#include <any>
#include <cstddef>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/RecordListType.h"

namespace sl {

class IConfigDict {
 public:
  virtual ~IConfigDict() = default;
  // Adds every record, or none with a reason.
  virtual bool AddAll(RecordListType::Records& rRecords, std::string& rError) = 0;
  virtual size_t Count() const = 0;
};

template <class TKey, class TRecord>
class ConfigDict : public IConfigDict {
 public:
  using Entry = std::pair<TKey, TRecord>;

  // False when the ID is already there.
  bool Add(TKey rId, TRecord rRecord) {
    if (mIndex.count(rId)) return false;
    mIndex.emplace(rId, mEntries.size());
    mEntries.emplace_back(std::move(rId), std::move(rRecord));
    return true;
  }
  const TRecord* Get(const TKey& rId) const {
    auto it = mIndex.find(rId);
    return it == mIndex.end() ? nullptr : &mEntries[it->second].second;
  }
  bool ContainsKey(const TKey& rId) const { return mIndex.count(rId) != 0; }
  size_t Count() const override { return mEntries.size(); }
  // Entries in insertion order.
  typename std::vector<Entry>::const_iterator begin() const { return mEntries.begin(); }
  typename std::vector<Entry>::const_iterator end() const { return mEntries.end(); }
  void Clear() {
    mEntries.clear();
    mIndex.clear();
  }

  bool AddAll(RecordListType::Records& rRecords, std::string& rError) override {
    std::map<TKey, bool> seen;
    for (auto& [id, record] : rRecords) {
      const TKey* key = std::any_cast<TKey>(&id);
      if (!key || !std::any_cast<TRecord>(&record)) {
        rError = "holds records of another type than its dictionary";
        return false;
      }
      if (mIndex.count(*key) || !seen.emplace(*key, true).second) {
        rError = "has a duplicate ID " + KeyText(*key);
        return false;
      }
    }
    for (auto& [id, record] : rRecords) Add(std::any_cast<TKey>(id), std::move(*std::any_cast<TRecord>(&record)));
    return true;
  }

 private:
  static std::string KeyText(const TKey& rId) {
    if constexpr (std::is_arithmetic_v<TKey>)
      return std::to_string(rId);
    else if constexpr (std::is_convertible_v<TKey, std::string>)
      return "\"" + std::string(rId) + "\"";
    else
      return "(not printable)";
  }

  std::vector<Entry> mEntries;
  std::map<TKey, size_t> mIndex;
};

}  // namespace sl
