// A bounded cache that forgets the least recently used entries first: text
// textures change every frame (counters, countdowns), so the cache keeps what
// is on screen now and drops old strings instead of growing without end.
// Bounded by the number of entries and by a total cost (bytes of pixels).
#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

namespace sl::sdl {

template <class Value>
class LruCache {
 public:
  LruCache(size_t maxEntries, size_t maxCost) : mMaxEntries(maxEntries), mMaxCost(maxCost) {}

  // The entry for `key`, now the most recent one; nullptr when absent.
  Value* Find(const std::string& key) {
    auto it = mIndex.find(key);
    if (it == mIndex.end()) return nullptr;
    mOrder.splice(mOrder.begin(), mOrder, it->second);
    return &it->second->value;
  }

  // Stores `value` under `key` (replacing an old one) and evicts over the bounds;
  // the new entry itself is kept even when it alone is over the cost bound.
  Value& Put(const std::string& key, Value value, size_t cost) {
    Erase(key);
    mOrder.push_front(Entry{key, std::move(value), cost});
    mIndex.emplace(key, mOrder.begin());
    mCost += cost;
    while (mOrder.size() > 1 && (mOrder.size() > mMaxEntries || mCost > mMaxCost)) {
      mCost -= mOrder.back().cost;
      mIndex.erase(mOrder.back().key);
      mOrder.pop_back();
    }
    return mOrder.front().value;
  }

  void Erase(const std::string& key) {
    auto it = mIndex.find(key);
    if (it == mIndex.end()) return;
    mCost -= it->second->cost;
    mOrder.erase(it->second);
    mIndex.erase(it);
  }

  void Clear() {
    mIndex.clear();
    mOrder.clear();
    mCost = 0;
  }

  size_t size() const { return mOrder.size(); }
  size_t cost() const { return mCost; }

 private:
  struct Entry {
    std::string key;
    Value value;
    size_t cost;
  };
  size_t mMaxEntries;
  size_t mMaxCost;
  size_t mCost = 0;
  std::list<Entry> mOrder;  // most recent first
  std::unordered_map<std::string, typename std::list<Entry>::iterator> mIndex;
};

}  // namespace sl::sdl
