/*
 * Defines the three shared queues and forwards to them by value, so releasing stores a copy and
 * leaves the caller's vector usable.
 */
#include "core/ParamPool.h"

namespace sl {

ParamPool::Queue<Vector2> ParamPool::Vector2Pool;
ParamPool::Queue<Vector2Int> ParamPool::Vector2IntPool;
ParamPool::Queue<Vector3> ParamPool::Vector3Pool;

// A recycled value keeps its old components: after (3, 4) is released into an empty queue, the
// next call returns (3, 4), so set both before reading.
Vector2 ParamPool::AllocVector2() { return Vector2Pool.Pop(); }
Vector2Int ParamPool::AllocVector2Int() { return Vector2IntPool.Pop(); }
Vector3 ParamPool::AllocVector3() { return Vector3Pool.Pop(); }

void ParamPool::ReleaseVector2(Vector2 rVector) { Vector2Pool.Push(rVector); }
void ParamPool::ReleaseVector2Int(Vector2Int rVector) { Vector2IntPool.Push(rVector); }
void ParamPool::ReleaseVector3(Vector3 rVector) { Vector3Pool.Push(rVector); }

void ParamPool::ReleaseVector2List(std::vector<Vector2>& rList) {
  if (rList.empty()) return;
  for (const Vector2& v : rList) Vector2Pool.Push(v);
  rList.clear();
}

void ParamPool::ReleaseVector2IntList(std::vector<Vector2Int>& rList) {
  if (rList.empty()) return;
  for (const Vector2Int& v : rList) Vector2IntPool.Push(v);
  rList.clear();
}

// Resets positions and counts only; the ring storage stays allocated.
void ParamPool::ClearAllForTesting() {
  Vector2Pool.Clear();
  Vector2IntPool.Clear();
  Vector3Pool.Clear();
}

}  // namespace sl
