#include "platform/AvoidanceSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/AvoidanceAgent.h"
#include "platform/GameObject.h"

namespace sl {

namespace {

constexpr float kEpsilon = 1e-5f;
// Grid cells are clamped to this many per axis and side, far beyond any battlefield.
constexpr int32_t kCellLimit = 1 << 28;
// Below this fraction of its speed toward the destination an agent is blocked.
constexpr float kBlockedFraction = 0.25f;
// A detour that makes no headway for this long turns to the other side.
constexpr float kDetourFlipSeconds = 1.0f;
// A side is remembered this long after the way cleared, so a crowd that
// blocks again a moment later is passed on the same side.
constexpr float kDetourMemorySeconds = 0.5f;
// Directions of a detour, (forward, sideways): 70, 110 and 150 degrees off the way.
constexpr Vector2 kDetourTurns[] = {{0.342f, 0.940f}, {-0.342f, 0.940f}, {-0.866f, 0.5f}};
// A goal agent is closed in on over at least this many seconds (soft landing).
constexpr float kGoalEaseSeconds = 0.1f;
// The goal agent may stand off the destination by its own move in this frame, times this.
constexpr float kGoalSlack = 1.5f;

float Det(Vector2 a, Vector2 b) { return a.x * b.y - a.y * b.x; }
float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
float Sqr(float v) { return v * v; }

bool Less(float d1, int i1, float d2, int i2) { return d1 < d2 || (d1 == d2 && i1 < i2); }

}  // namespace

AvoidanceSystem::AvoidanceSystem(Scene& scene) : mScene(scene) { mScene.AddSystem(Scene::Phase::AfterUpdate, this); }

AvoidanceSystem::~AvoidanceSystem() {
  for (AvoidanceAgent* a : mAgents) {
    a->mSlot = -1;
    a->mGridIndex = -1;
  }
  mScene.RemoveSystem(this);
}

void AvoidanceSystem::SetTimeHorizon(float seconds) {
  if (std::isfinite(seconds)) mTimeHorizon = std::max(seconds, 0.01f);
}

void AvoidanceSystem::SetNeighbourDistance(float distance) {
  if (std::isfinite(distance)) mNeighbourDistance = std::max(distance, 0.0f);
}

void AvoidanceSystem::SetMaxNeighbours(int count) { mMaxNeighbours = std::clamp(count, 1, kMaxNeighboursLimit); }

void AvoidanceSystem::SetCellSize(float size) {
  if (std::isfinite(size)) mCellSize = std::max(size, 0.05f);
}

void AvoidanceSystem::SetGoalContactFactor(float factor) {
  if (std::isfinite(factor)) mGoalContactFactor = std::clamp(factor, 0.0f, 1.0f);
}

void AvoidanceSystem::Add(AvoidanceAgent& agent) {
  agent.mSlot = static_cast<int>(mAgents.size());
  agent.mGridIndex = -1;
  agent.mHasLastPosition = false;
  mAgents.push_back(&agent);
}

void AvoidanceSystem::Remove(AvoidanceAgent& agent) {
  const int slot = agent.mSlot;
  if (slot < 0 || slot >= agentCount() || mAgents[static_cast<size_t>(slot)] != &agent) return;
  AvoidanceAgent* last = mAgents.back();
  mAgents[static_cast<size_t>(slot)] = last;
  last->mSlot = slot;
  mAgents.pop_back();
  const int g = agent.mGridIndex;
  if (g >= 0 && g < static_cast<int>(mGridAgents.size()) && mGridAgents[static_cast<size_t>(g)] == &agent)
    mGridAgents[static_cast<size_t>(g)] = nullptr;
  agent.mSlot = -1;
  agent.mGridIndex = -1;
}

template <class T>
void AvoidanceSystem::Fit(std::vector<T>& buffer, size_t size) {
  if (buffer.capacity() < size) {
    ++mBufferGrowths;
    buffer.reserve(std::max(size, buffer.capacity() * 2));
  }
  buffer.resize(size);
}

void AvoidanceSystem::Step(float deltaTime) {
  if (!(deltaTime > 0) || !std::isfinite(deltaTime)) return;
  Gather(deltaTime);
  BuildGrid();
  mCandidates = 0;
  const int n = agentCount();
  for (int i = 0; i < n; ++i) Plan(i, deltaTime);
  for (int i = 0; i < n; ++i) {
    AvoidanceAgent* a = mAgents[static_cast<size_t>(i)];
    a->mLastPosition = {mX[static_cast<size_t>(i)], mZ[static_cast<size_t>(i)]};
    a->mHasLastPosition = mInGrid[static_cast<size_t>(i)] != 0;
  }
}

void AvoidanceSystem::Gather(float dt) {
  const size_t n = mAgents.size();
  Fit(mX, n);
  Fit(mZ, n);
  Fit(mVx, n);
  Fit(mVz, n);
  Fit(mRadius, n);
  Fit(mInGrid, n);
  Fit(mGridAgents, n);
  for (size_t i = 0; i < n; ++i) {
    AvoidanceAgent* a = mAgents[i];
    a->mGridIndex = static_cast<int>(i);
    mGridAgents[i] = a;
    const Vector3 p = a->gameObject().position();
    const bool finite = std::isfinite(p.x) && std::isfinite(p.z);
    mInGrid[i] = finite;
    mX[i] = finite ? p.x : 0.0f;
    mZ[i] = finite ? p.z : 0.0f;
    mRadius[i] = a->radius();
    mVx[i] = mVz[i] = 0;
    if (!finite || !a->mHasLastPosition) continue;  // new, or warped: no velocity to go by
    const float dx = mX[i] - a->mLastPosition.x;
    const float dz = mZ[i] - a->mLastPosition.y;
    mVx[i] = dx / dt;
    mVz[i] = dz / dt;
  }
}

int32_t AvoidanceSystem::CellOf(float v) const {
  const float c = std::floor(v * mInvCell);
  if (!(c > -static_cast<float>(kCellLimit))) return -kCellLimit;
  if (!(c < static_cast<float>(kCellLimit))) return kCellLimit;
  return static_cast<int32_t>(c);
}

uint32_t AvoidanceSystem::Bucket(int32_t cx, int32_t cz) const {
  uint32_t h = static_cast<uint32_t>(cx) * 0x9E3779B1u ^ static_cast<uint32_t>(cz) * 0x85EBCA77u;
  h ^= h >> 15;
  return h & mBucketMask;
}

namespace {
uint64_t CellKey(int32_t cx, int32_t cz) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(cx)) << 32) | static_cast<uint32_t>(cz);
}
}  // namespace

void AvoidanceSystem::BuildGrid() {
  mGridCell = mCellSize;
  mInvCell = 1.0f / mGridCell;
  const size_t n = mAgents.size();
  size_t buckets = 16;
  while (buckets < 2 * n) buckets *= 2;
  mBucketMask = static_cast<uint32_t>(buckets - 1);
  Fit(mStart, buckets + 1);
  std::fill(mStart.begin(), mStart.end(), 0u);
  Fit(mEntryBucket, n);
  Fit(mEntryCell, n);
  Fit(mEntryX, n);
  Fit(mEntryZ, n);
  Fit(mEntryIndex, n);

  // Counting sort by bucket: counts, running totals (the end of each
  // bucket), then placement from the back so each bucket keeps index order.
  uint32_t total = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!mInGrid[i]) continue;
    const uint32_t b = Bucket(CellOf(mX[i]), CellOf(mZ[i]));
    mEntryBucket[i] = b;
    ++mStart[b];
    ++total;
  }
  for (size_t b = 1; b < buckets; ++b) mStart[b] += mStart[b - 1];
  mStart[buckets] = total;
  for (size_t i = n; i-- > 0;) {
    if (!mInGrid[i]) continue;
    const uint32_t e = --mStart[mEntryBucket[i]];
    mEntryCell[e] = CellKey(CellOf(mX[i]), CellOf(mZ[i]));
    mEntryX[e] = mX[i];
    mEntryZ[e] = mZ[i];
    mEntryIndex[e] = static_cast<int>(i);
  }
  mGridCount = static_cast<int>(total);
}

int AvoidanceSystem::Query(float x, float z, float range, int k, int exclude, Neighbour* out,
                           int64_t& candidates) const {
  if (k <= 0 || !(range > 0) || mGridCount == 0 || !std::isfinite(x) || !std::isfinite(z)) return 0;
  const float rangeSq = range * range;
  int count = 0;
  auto consider = [&](size_t e) {
    const int j = mEntryIndex[e];
    if (j == exclude || !mGridAgents[static_cast<size_t>(j)]) return;
    ++candidates;
    const float dx = mEntryX[e] - x;
    const float dz = mEntryZ[e] - z;
    const float d2 = dx * dx + dz * dz;
    if (!(d2 < rangeSq)) return;
    if (count == k && !Less(d2, j, out[k - 1].distSq, out[k - 1].index)) return;
    int pos = count < k ? count++ : k - 1;
    while (pos > 0 && Less(d2, j, out[pos - 1].distSq, out[pos - 1].index)) {
      out[pos] = out[pos - 1];
      --pos;
    }
    out[pos] = {d2, j};
  };

  const float cs = mGridCell;
  const int32_t cx = CellOf(x), cz = CellOf(z);
  const int maxRing = std::isfinite(range) ? static_cast<int>(std::ceil(range / cs)) + 1 : kCellLimit;
  const double ringCells = Sqr(2.0f * static_cast<float>(maxRing) + 1.0f);
  const bool edge = cx <= -kCellLimit || cx >= kCellLimit || cz <= -kCellLimit || cz >= kCellLimit;
  if (edge || ringCells > 2.0 * mGridCount + 64) {
    // Far more cells than agents (a wide query, or the clamped rim): test every agent.
    for (size_t e = 0; e < static_cast<size_t>(mGridCount); ++e) consider(e);
    return count;
  }

  // Rings of cells around the query's cell, nearest first. A cell is
  // skipped when even its nearest point is beyond the range or the k-th
  // distance found so far; `margin` absorbs the rounding of the cell of a point.
  const float fx = x - static_cast<float>(cx) * cs;
  const float fz = z - static_cast<float>(cz) * cs;
  const float margin = cs * 1e-3f + (std::fabs(x) + std::fabs(z)) * 1e-6f;
  auto gap = [&](int d, float f) {
    float g = d > 0 ? static_cast<float>(d) * cs - f : d < 0 ? f + static_cast<float>(-d - 1) * cs : 0.0f;
    g -= margin;
    return g > 0 ? g * g : 0.0f;
  };
  auto visit = [&](int dx, int dz) {
    const float limit = count == k ? out[k - 1].distSq : rangeSq;
    if (gap(dx, fx) + gap(dz, fz) > limit) return;
    const int32_t ccx = cx + dx, ccz = cz + dz;
    const uint64_t key = CellKey(ccx, ccz);
    const uint32_t b = Bucket(ccx, ccz);
    for (uint32_t e = mStart[b], end = mStart[b + 1]; e < end; ++e)
      if (mEntryCell[e] == key) consider(e);
  };
  const float edgeGap = std::min(std::min(fx, cs - fx), std::min(fz, cs - fz));
  for (int r = 0; r <= maxRing; ++r) {
    if (r > 0) {
      float g = static_cast<float>(r - 1) * cs + edgeGap - margin;
      g = g > 0 ? g * g : 0.0f;
      if (g > (count == k ? out[k - 1].distSq : rangeSq)) break;
    }
    if (r == 0) {
      visit(0, 0);
      continue;
    }
    for (int dx = -r; dx <= r; ++dx) {
      visit(dx, -r);
      visit(dx, r);
    }
    for (int dz = -r + 1; dz <= r - 1; ++dz) {
      visit(-r, dz);
      visit(r, dz);
    }
  }
  return count;
}

int AvoidanceSystem::FindNeighbours(Vector3 point, float radius, std::span<AvoidanceAgent*> out,
                                    const AvoidanceAgent* exclude) const {
  if (out.empty()) return 0;
  int excluded = -1;
  if (exclude && exclude->mGridIndex >= 0 && exclude->mGridIndex < static_cast<int>(mGridAgents.size()) &&
      mGridAgents[static_cast<size_t>(exclude->mGridIndex)] == exclude)
    excluded = exclude->mGridIndex;
  constexpr size_t kLocal = 64;
  Neighbour local[kLocal];
  std::vector<Neighbour> wide;
  Neighbour* found = local;
  if (out.size() > kLocal) {
    wide.resize(out.size());
    found = wide.data();
  }
  const int k = static_cast<int>(std::min(out.size(), static_cast<size_t>(std::numeric_limits<int>::max())));
  int64_t candidates = 0;
  const int count = Query(point.x, point.z, radius, k, excluded, found, candidates);
  for (int i = 0; i < count; ++i) out[static_cast<size_t>(i)] = mGridAgents[static_cast<size_t>(found[i].index)];
  return count;
}

bool AvoidanceSystem::Program1(const Line* lines, int lineNo, float radius, Vector2 opt, bool directionOpt,
                               Vector2& result) {
  const Line& line = lines[lineNo];
  const float dot = Dot(line.point, line.direction);
  const float discriminant = dot * dot + radius * radius - line.point.sqrMagnitude();
  if (discriminant < 0) return false;  // the speed circle lies wholly outside this line
  const float root = std::sqrt(discriminant);
  float tLeft = -dot - root;
  float tRight = -dot + root;
  for (int i = 0; i < lineNo; ++i) {
    const float denominator = Det(line.direction, lines[i].direction);
    const float numerator = Det(lines[i].direction, line.point - lines[i].point);
    if (std::fabs(denominator) <= kEpsilon) {
      if (numerator < 0) return false;  // parallel and on the forbidden side
      continue;
    }
    const float t = numerator / denominator;
    if (denominator >= 0)
      tRight = std::min(tRight, t);
    else
      tLeft = std::max(tLeft, t);
    if (tLeft > tRight) return false;
  }
  if (directionOpt) {
    result = line.point + line.direction * (Dot(opt, line.direction) > 0 ? tRight : tLeft);
  } else {
    const float t = std::clamp(Dot(line.direction, opt - line.point), tLeft, tRight);
    result = line.point + line.direction * t;
  }
  return true;
}

int AvoidanceSystem::Program2(const Line* lines, int count, float radius, Vector2 opt, bool directionOpt,
                              Vector2& result) {
  if (directionOpt)
    result = opt * radius;
  else if (opt.sqrMagnitude() > radius * radius)
    result = opt.normalized() * radius;
  else
    result = opt;
  for (int i = 0; i < count; ++i) {
    if (Det(lines[i].direction, lines[i].point - result) > 0) {
      const Vector2 kept = result;
      if (!Program1(lines, i, radius, opt, directionOpt, result)) {
        result = kept;
        return i;
      }
    }
  }
  return count;
}

void AvoidanceSystem::Program3(int count, int beginLine, float radius, Vector2& result) {
  // No velocity satisfies every line: take the one that violates the worst
  // line least (the crowd is too dense; bodies may touch).
  float distance = 0;
  for (int i = beginLine; i < count; ++i) {
    const Line& li = mLines[i];
    if (Det(li.direction, li.point - result) <= distance) continue;
    int projected = 0;
    for (int j = 0; j < i; ++j) {
      const Line& lj = mLines[j];
      Line line;
      const float determinant = Det(li.direction, lj.direction);
      if (std::fabs(determinant) <= kEpsilon) {
        if (Dot(li.direction, lj.direction) > 0) continue;  // same direction
        line.point = (li.point + lj.point) * 0.5f;
      } else {
        line.point = li.point + li.direction * (Det(lj.direction, li.point - lj.point) / determinant);
      }
      line.direction = (lj.direction - li.direction).normalized();
      mProjLines[projected++] = line;
    }
    const Vector2 kept = result;
    if (Program2(mProjLines, projected, radius, Vector2(-li.direction.y, li.direction.x), true, result) < projected)
      result = kept;  // only rounding can get here; keep the last good answer
    distance = Det(li.direction, li.point - result);
  }
}

void AvoidanceSystem::Plan(int i, float dt) {
  const size_t si = static_cast<size_t>(i);
  AvoidanceAgent& a = *mAgents[si];
  if (!mInGrid[si] || !a.mHasDestination || !(a.mMaxSpeed > 0)) {
    a.mVelocity = {};
    return;
  }
  const Vector2 pos{mX[si], mZ[si]};
  const Vector2 vel{mVx[si], mVz[si]};
  const float radius = mRadius[si];
  const float maxSpeed = a.mMaxSpeed;

  const Vector2 toDest = Vector2{a.mDestination.x, a.mDestination.z} - pos;
  const float dist = toDest.magnitude();
  const Vector2 prefDir = dist > kEpsilon ? toDest / dist : Vector2{};
  const float prefSpeed = std::min(std::min(a.mSpeed, maxSpeed), dist / dt);
  const Vector2 pref = prefDir * prefSpeed;

  const int nn = Query(pos.x, pos.y, mNeighbourDistance, mMaxNeighbours, i, mNeighbours, mCandidates);

  // The goal agent: the neighbour the destination was taken from. It stands
  // on the destination, give or take its own move in this frame, and it is
  // not bound for the same point (a crowd gathering on a spot has no goal).
  int goal = -1;
  float goalDistSq = std::numeric_limits<float>::max();
  for (int n = 0; n < nn; ++n) {
    const size_t j = static_cast<size_t>(mNeighbours[n].index);
    const float d2 = Sqr(mX[j] - a.mDestination.x) + Sqr(mZ[j] - a.mDestination.z);
    const float slack = std::sqrt(Sqr(mVx[j]) + Sqr(mVz[j])) * dt * kGoalSlack + 1e-3f;
    if (d2 > Sqr(slack) || d2 >= goalDistSq) continue;
    const AvoidanceAgent& other = *mAgents[j];
    if (other.mHasDestination && Sqr(other.mDestination.x - a.mDestination.x) +
                                         Sqr(other.mDestination.z - a.mDestination.z) <= 1e-6f)
      continue;
    goal = mNeighbours[n].index;
    goalDistSq = d2;
  }

  const float invHorizon = 1.0f / mTimeHorizon;
  const float invStep = 1.0f / dt;
  int lineCount = 0;
  for (int n = 0; n < nn; ++n) {
    const int jIndex = mNeighbours[n].index;
    const size_t j = static_cast<size_t>(jIndex);
    const Vector2 relPos{mX[j] - pos.x, mZ[j] - pos.y};
    const Vector2 otherVel{mVx[j], mVz[j]};
    const float distSq = mNeighbours[n].distSq;
    const float combined = radius + mRadius[j];
    Line& line = mLines[lineCount];

    if (jIndex == goal) {
      // Close in on the goal, never nearer than the contact distance: the
      // speed toward it is bounded, sideways it is free.
      const float d = std::sqrt(distSq);
      if (d <= kEpsilon) continue;
      const Vector2 toGoal = relPos / d;
      const float contact = combined * mGoalContactFactor;
      const float bound = Dot(otherVel, toGoal) + (d - contact) / std::max(kGoalEaseSeconds, dt);
      line.direction = {-toGoal.y, toGoal.x};
      line.point = toGoal * bound;
      ++lineCount;
      continue;
    }

    const Vector2 relVel = vel - otherVel;
    const float combinedSq = combined * combined;
    Vector2 u;
    if (distSq > combinedSq) {
      // Apart: leave the cone of velocities that meet within the horizon.
      const Vector2 w = relVel - relPos * invHorizon;
      const float wLengthSq = w.sqrMagnitude();
      const float dot1 = Dot(w, relPos);
      if (dot1 < 0 && dot1 * dot1 > combinedSq * wLengthSq) {
        const float wLength = std::sqrt(wLengthSq);
        const Vector2 unitW = w / wLength;
        line.direction = {unitW.y, -unitW.x};
        u = unitW * (combined * invHorizon - wLength);
      } else {
        const float leg = std::sqrt(distSq - combinedSq);
        if (Det(relPos, w) > 0)
          line.direction = Vector2(relPos.x * leg - relPos.y * combined, relPos.x * combined + relPos.y * leg) / distSq;
        else
          line.direction =
              -Vector2(relPos.x * leg + relPos.y * combined, -relPos.x * combined + relPos.y * leg) / distSq;
        u = line.direction * Dot(relVel, line.direction) - relVel;
      }
    } else {
      // Touching: get apart within this frame.
      const Vector2 w = relVel - relPos * invStep;
      const float wLength = w.magnitude();
      Vector2 unitW;
      if (wLength > kEpsilon) {
        unitW = w / wLength;
      } else if (distSq > kEpsilon * kEpsilon) {
        unitW = -relPos / std::sqrt(distSq);
      } else {
        unitW = i < jIndex ? Vector2{1, 0} : Vector2{-1, 0};  // on the same spot: split by index
      }
      line.direction = {unitW.y, -unitW.x};
      u = unitW * (combined * invStep - wLength);
    }
    // Each of the two takes half of the avoidance.
    line.point = vel + u * 0.5f;
    ++lineCount;
  }

  auto solve = [&](Vector2 preferred) {
    Vector2 result;
    const int failed = Program2(mLines, lineCount, maxSpeed, preferred, false, result);
    if (failed < lineCount) Program3(lineCount, failed, maxSpeed, result);
    return result;
  };
  Vector2 result = solve(pref);

  // Detours: blocked far from the destination, walk around to one side.
  const float goalRadius = goal >= 0 ? mRadius[static_cast<size_t>(goal)] : radius;
  const bool nearDestination = dist <= 2.0f * (radius + goalRadius);
  const bool blocked =
      prefSpeed > kEpsilon && !nearDestination && Dot(result, prefDir) < kBlockedFraction * prefSpeed;
  if (blocked) {
    a.mDetourClear = 0;
    if (a.mDetourSide == 0) {
      const float lateral = Det(prefDir, result);
      if (std::fabs(lateral) > 0.05f * prefSpeed) {
        a.mDetourSide = lateral > 0 ? 1 : -1;
      } else {
        // Away from the side where the neighbours ahead are.
        float crowd = 0;
        for (int n = 0; n < nn; ++n) {
          const size_t j = static_cast<size_t>(mNeighbours[n].index);
          const Vector2 relPos{mX[j] - pos.x, mZ[j] - pos.y};
          if (Dot(relPos, prefDir) > 0) crowd += Det(prefDir, relPos) / std::max(mNeighbours[n].distSq, kEpsilon);
        }
        a.mDetourSide = crowd > 0 ? -1 : 1;
      }
      a.mDetourBlocked = 0;
    }
    // The first way out to that side, the more sideways and then backward
    // the more it is walled in; with none, the fastest of them.
    const Vector2 left{-prefDir.y, prefDir.x};
    const float side = static_cast<float>(a.mDetourSide);
    bool free = false;
    Vector2 fastest = result;
    for (const Vector2 turn : kDetourTurns) {
      const Vector2 tried = solve((prefDir * turn.x + left * (side * turn.y)) * prefSpeed);
      if (tried.sqrMagnitude() >= Sqr(kBlockedFraction * prefSpeed)) {
        result = tried;
        free = true;
        break;
      }
      if (tried.sqrMagnitude() > fastest.sqrMagnitude()) fastest = tried;
    }
    if (free) {
      a.mDetourBlocked = 0;
    } else {
      result = fastest;
      a.mDetourBlocked += dt;
      if (a.mDetourBlocked > kDetourFlipSeconds) {
        a.mDetourSide = -a.mDetourSide;
        a.mDetourBlocked = 0;
      }
    }
  } else if (a.mDetourSide != 0) {
    a.mDetourClear += dt;
    if (a.mDetourClear > kDetourMemorySeconds) {
      a.mDetourSide = 0;
      a.mDetourClear = 0;
      a.mDetourBlocked = 0;
    }
  }

  const float speedSq = result.sqrMagnitude();
  if (!std::isfinite(speedSq)) {
    result = {};
  } else if (speedSq > maxSpeed * maxSpeed) {
    result = result * (maxSpeed / std::sqrt(speedSq));
  }
  a.mVelocity = result;
}

}  // namespace sl
