// Recycles small vector values (2D, 2D integer and 3D vectors) through
// first-in-first-out queues, so code that needs scratch vectors every move,
// such as the merge board's list of empty cells, reuses them. The queues are
// ring buffers that keep their storage: once they have reached their peak
// length, allocating and releasing never touch the heap.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "platform/Math.h"

namespace sl {

class ParamPool {
 public:
  // A first-in-first-out queue over a ring buffer that grows only when full.
  template <class V>
  class Queue {
   public:
    bool empty() const { return mCount == 0; }
    size_t size() const { return mCount; }
    void Push(V rValue) {
      if (mCount == mItems.size()) Grow();
      mItems[(mHead + mCount) % mItems.size()] = rValue;
      ++mCount;
    }
    // The oldest value, or the zero value when empty.
    V Pop() {
      if (mCount == 0) return V{};
      V value = mItems[mHead];
      mHead = (mHead + 1) % mItems.size();
      --mCount;
      return value;
    }
    void Clear() {
      mHead = 0;
      mCount = 0;
    }

   private:
    void Grow() {
      std::vector<V> bigger(mItems.empty() ? 16 : mItems.size() * 2);
      for (size_t i = 0; i < mCount; ++i) bigger[i] = mItems[(mHead + i) % mItems.size()];
      mItems = std::move(bigger);
      mHead = 0;
    }
    std::vector<V> mItems;
    size_t mHead = 0;
    size_t mCount = 0;
  };

  static Queue<Vector2> Vector2Pool;
  static Queue<Vector2Int> Vector2IntPool;
  static Queue<Vector3> Vector3Pool;

  // The oldest released vector of the kind, or the zero vector.
  static Vector2 AllocVector2();
  static Vector2Int AllocVector2Int();
  static Vector3 AllocVector3();
  static void ReleaseVector2(Vector2 rVector);
  static void ReleaseVector2Int(Vector2Int rVector);
  static void ReleaseVector3(Vector3 rVector);
  // Releases every element in list order, then empties the list (keeping its capacity).
  static void ReleaseVector2List(std::vector<Vector2>& rList);
  static void ReleaseVector2IntList(std::vector<Vector2Int>& rList);

  // Empties the three queues; only tests call it, between cases.
  static void ClearAllForTesting();

  ParamPool() = delete;
};

}  // namespace sl
