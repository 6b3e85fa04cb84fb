#include "platform/AvoidanceSystem.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "platform/AvoidanceAgent.h"
#include "platform/GameObject.h"

namespace sl {

namespace {

constexpr float kEpsilon = 1e-5f;
// Entries a grid scan takes at once.
constexpr uint32_t kChunk = 16;
// Below this fraction of its speed toward the destination an agent is blocked.
constexpr float kBlockedFraction = 0.25f;
// Directions of a detour, (forward, sideways): 70, 110 and 150 degrees off the way.
constexpr Vector2 kDetourTurns[] = {{0.342f, 0.940f}, {-0.342f, 0.940f}, {-0.866f, 0.5f}};
// A detour under way looks again at the straight way this often.
constexpr float kDetourRecheckSeconds = 0.15f;
// A detour that makes no headway for this long turns to the other side.
constexpr float kDetourFlipSeconds = 1.0f;
// A side is remembered this long after the way cleared, so a crowd that
// blocks again a moment later is passed on the same side.
constexpr float kDetourMemorySeconds = 0.5f;
// A goal agent is closed in on over at least this many seconds (soft landing).
constexpr float kGoalEaseSeconds = 0.1f;
// The goal agent may stand off the destination by its own move in this frame, times this.
constexpr float kGoalSlack = 1.5f;

float Det(Vector2 a, Vector2 b) { return a.x * b.y - a.y * b.x; }
float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
float Sqr(float v) { return v * v; }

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

int AvoidanceSystem::CellIndex(float v, float origin, int cells) const {
  const float c = std::floor((v - origin) * mInvCell);
  if (!(c >= 0)) return -1;
  if (!(c < static_cast<float>(cells))) return cells;
  return static_cast<int>(c);
}

void AvoidanceSystem::BuildGrid() {
  const size_t n = mAgents.size();
  float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
  bool any = false;
  for (size_t i = 0; i < n; ++i) {
    if (!mInGrid[i]) continue;
    if (!any) {
      minX = maxX = mX[i];
      minZ = maxZ = mZ[i];
      any = true;
    }
    minX = std::min(minX, mX[i]);
    maxX = std::max(maxX, mX[i]);
    minZ = std::min(minZ, mZ[i]);
    maxZ = std::max(maxZ, mZ[i]);
  }
  // Cells over the box; larger ones when the box would need too many.
  const double cap = 4.0 * static_cast<double>(n) + 256.0;
  double cell = std::max(mNeighbourDistance, 0.25f) * 1.01;  // a little over, for the rounding margin
  double columns = std::floor((static_cast<double>(maxX) - minX) / cell) + 1;
  double rows = std::floor((static_cast<double>(maxZ) - minZ) / cell) + 1;
  while (columns * rows > cap) {
    cell *= std::max(1.1, std::sqrt(columns * rows / cap));
    columns = std::floor((static_cast<double>(maxX) - minX) / cell) + 1;
    rows = std::floor((static_cast<double>(maxZ) - minZ) / cell) + 1;
  }
  mGridCell = static_cast<float>(cell);
  mInvCell = 1.0f / mGridCell;
  mOriginX = minX;
  mOriginZ = minZ;
  mColumns = any ? static_cast<int>(columns) : 0;
  mRows = any ? static_cast<int>(rows) : 0;
  const size_t cells = static_cast<size_t>(mColumns) * static_cast<size_t>(mRows);
  Fit(mStart, cells + 1);
  std::fill(mStart.begin(), mStart.end(), 0u);
  Fit(mEntryOf, n);
  // Room past the last entry, so a scan may read whole chunks.
  Fit(mEntryX, n + kChunk);
  Fit(mEntryZ, n + kChunk);
  Fit(mEntryIndex, n + kChunk);

  // Counting sort by cell: counts, running totals (the end of each cell),
  // then placement from the back so each cell keeps registration order.
  uint32_t total = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!mInGrid[i]) continue;
    const int cx = std::min(CellIndex(mX[i], mOriginX, mColumns), mColumns - 1);
    const int cz = std::min(CellIndex(mZ[i], mOriginZ, mRows), mRows - 1);
    const uint32_t c = static_cast<uint32_t>(cz) * static_cast<uint32_t>(mColumns) + static_cast<uint32_t>(cx);
    mEntryOf[i] = c;
    ++mStart[c];
    ++total;
  }
  for (size_t c = 1; c < cells; ++c) mStart[c] += mStart[c - 1];
  mStart[cells] = total;
  for (size_t i = n; i-- > 0;) {
    if (!mInGrid[i]) continue;
    const uint32_t e = --mStart[mEntryOf[i]];
    mEntryX[e] = mX[i];
    mEntryZ[e] = mZ[i];
    mEntryIndex[e] = static_cast<int>(i);
  }
  mGridCount = static_cast<int>(total);
}

int AvoidanceSystem::Sorted(Selection& found) {
  Neighbour* out = found.out;
  for (int i = 1; i < found.count; ++i) {
    const Neighbour v = out[i];
    int pos = i;
    for (; pos > 0 && out[pos - 1].key > v.key; --pos) out[pos] = out[pos - 1];
    out[pos] = v;
  }
  return found.count;
}

template <bool kSkipRemoved>
void AvoidanceSystem::ScanRun(uint32_t begin, uint32_t end, float x, float z, float rangeSq, int exclude,
                              Selection& found) const {
  // Plain locals, so the loop keeps them in registers. The found agents are
  // kept unsorted; once there are k, a nearer one replaces the farthest.
  const float* ex = mEntryX.data();
  const float* ez = mEntryZ.data();
  const int* index = mEntryIndex.data();
  AvoidanceAgent* const* agents = mGridAgents.data();
  Neighbour* out = found.out;
  const int k = found.k;
  int count = found.count, farthest = found.farthest;
  uint64_t limit = found.limit;
  for (uint32_t chunk = begin; chunk < end; chunk += kChunk) {
    // Distances of a whole chunk first (a loop the compiler can vectorise),
    // then only the entries near enough to be taken.
    float d2[kChunk];
    for (uint32_t t = 0; t < kChunk; ++t) {
      const float dx = ex[chunk + t] - x;
      const float dz = ez[chunk + t] - z;
      d2[t] = dx * dx + dz * dz;
    }
    const float cut = count == k ? std::min(rangeSq, Neighbour{limit}.distSq()) : rangeSq;
    const uint32_t valid = std::min(kChunk, end - chunk);
    uint32_t near[kChunk];
    uint32_t nearCount = 0;
    for (uint32_t t = 0; t < valid; ++t) {
      near[nearCount] = t;
      nearCount += d2[t] <= cut;
    }
    for (uint32_t n = 0; n < nearCount; ++n) {
      const uint32_t t = near[n];
      if (!(d2[t] < rangeSq)) continue;
      const int j = index[chunk + t];
      if (j == exclude) continue;
      if constexpr (kSkipRemoved) {
        if (!agents[j]) continue;
      }
      const uint64_t key = Neighbour::Make(d2[t], j).key;
      if (key >= limit) continue;
      if (count < k) {
        out[count++].key = key;
        if (count < k) continue;
      } else {
        out[farthest].key = key;
      }
      farthest = 0;
      limit = out[0].key;
      for (int q = 1; q < k; ++q) {
        const bool farther = out[q].key > limit;
        limit = farther ? out[q].key : limit;
        farthest = farther ? q : farthest;
      }
    }
  }
  found.count = count;
  found.farthest = farthest;
  found.limit = limit;
}

template <bool kSkipRemoved>
int AvoidanceSystem::Query(float x, float z, float range, int k, int exclude, Neighbour* out,
                           int64_t& candidates) const {
  if (k <= 0 || !(range > 0) || mGridCount == 0 || !std::isfinite(x) || !std::isfinite(z)) return 0;
  range = std::min(range, 1e18f);
  const float rangeSq = range * range;
  const float cell = mGridCell;
  const int rows = mRows, columns = mColumns;
  const uint32_t* start = mStart.data();
  Selection found{out, k, 0, 0, ~uint64_t{0}};
  int64_t tested = 0;
  // `margin` absorbs the rounding of the cell of a point.
  const float margin = cell * 1e-3f + (std::fabs(x) + std::fabs(z) + std::fabs(mOriginX) + std::fabs(mOriginZ)) * 1e-6f;
  const float rx = (x - mOriginX) * mInvCell, rz = (z - mOriginZ) * mInvCell;
  if (range + margin <= cell && rx >= 0 && rz >= 0 && rx < static_cast<float>(columns) &&
      rz < static_cast<float>(rows)) {
    // Within a cell's side, as for the plan: the 3 x 3 cells around the
    // point hold everything in range, three runs of entries.
    const int hx = static_cast<int>(rx), hz = static_cast<int>(rz);
    const size_t x0 = static_cast<size_t>(std::max(hx - 1, 0)), x1 = static_cast<size_t>(std::min(hx + 1, columns - 1));
    for (int zc = std::max(hz - 1, 0); zc <= std::min(hz + 1, rows - 1); ++zc) {
      const size_t row = static_cast<size_t>(zc) * static_cast<size_t>(columns);
      const uint32_t begin = start[row + x0], end = start[row + x1 + 1];
      tested += end - begin;
      ScanRun<kSkipRemoved>(begin, end, x, z, rangeSq, exclude, found);
    }
    candidates += tested;
    return Sorted(found);
  }
  // The rows of cells within the range, the point's own first and then
  // outward; each is scanned over the cells within the bound (the range, or
  // the k-th distance once k are found) as one run of entries.
  const int z0 = CellIndex(z - range - margin, mOriginZ, rows);
  const int z1 = CellIndex(z + range + margin, mOriginZ, rows);
  const int first = std::clamp(CellIndex(z, mOriginZ, rows), z0, z1);
  for (int zc = first, side = 0; side < 2;) {
    const float limit = found.count == k ? Neighbour{found.limit}.distSq() : rangeSq;
    const float low = mOriginZ + static_cast<float>(zc) * cell;
    const float gz = std::max(std::max(low - z, z - (low + cell)) - margin, 0.0f);
    const bool reached = gz * gz <= limit && zc >= z0 && zc <= z1;
    if (reached && zc >= 0 && zc < rows) {
      const float reach = std::sqrt(limit - gz * gz) + margin;
      const int x0 = std::max(CellIndex(x - reach, mOriginX, columns), 0);
      const int x1 = std::min(CellIndex(x + reach, mOriginX, columns), columns - 1);
      if (x0 <= x1) {
        const size_t row = static_cast<size_t>(zc) * static_cast<size_t>(columns);
        const uint32_t begin = start[row + static_cast<size_t>(x0)], end = start[row + static_cast<size_t>(x1) + 1];
        tested += end - begin;
        ScanRun<kSkipRemoved>(begin, end, x, z, rangeSq, exclude, found);
      }
    }
    // Up from the first row until out of reach, then down from below it.
    if (side == 0 && reached) {
      ++zc;
    } else if (side == 0) {
      side = 1;
      zc = first - 1;
    } else if (reached) {
      --zc;
    } else {
      side = 2;
    }
  }
  candidates += tested;
  return Sorted(found);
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
  const int count = Query<true>(point.x, point.z, radius, k, excluded, found, candidates);
  for (int i = 0; i < count; ++i) out[static_cast<size_t>(i)] = mGridAgents[static_cast<size_t>(found[i].index())];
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

  const int nn = Query<false>(pos.x, pos.y, mNeighbourDistance, mMaxNeighbours, i, mNeighbours, mCandidates);

  // The goal agent: the neighbour the destination was taken from. It stands
  // on the destination, give or take its own move in this frame, and it is
  // not bound for the same point (a crowd gathering on a spot has no goal).
  int goal = -1;
  float goalDistSq = std::numeric_limits<float>::max();
  for (int n = 0; n < nn; ++n) {
    const size_t j = static_cast<size_t>(mNeighbours[n].index());
    const float d2 = Sqr(mX[j] - a.mDestination.x) + Sqr(mZ[j] - a.mDestination.z);
    const float slackSq = (Sqr(mVx[j]) + Sqr(mVz[j])) * Sqr(dt * kGoalSlack) + 1e-6f;
    if (d2 > slackSq || d2 >= goalDistSq) continue;
    const AvoidanceAgent& other = *mAgents[j];
    if (other.mHasDestination && Sqr(other.mDestination.x - a.mDestination.x) +
                                         Sqr(other.mDestination.z - a.mDestination.z) <= 1e-6f)
      continue;
    goal = mNeighbours[n].index();
    goalDistSq = d2;
  }

  const float invHorizon = 1.0f / mTimeHorizon;
  const float invStep = 1.0f / dt;
  int lineCount = 0;
  for (int n = 0; n < nn; ++n) {
    const int jIndex = mNeighbours[n].index();
    const size_t j = static_cast<size_t>(jIndex);
    const Vector2 relPos{mX[j] - pos.x, mZ[j] - pos.y};
    const Vector2 otherVel{mVx[j], mVz[j]};
    const float distSq = mNeighbours[n].distSq();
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

  // The velocity allowed by every line closest to `preferred`; when the
  // lines leave none, the one that breaks them least, whatever is preferred.
  bool crammed = false;
  auto solve = [&](Vector2 preferred) {
    Vector2 result;
    const int failed = Program2(mLines, lineCount, maxSpeed, preferred, false, result);
    if (failed < lineCount) {
      Program3(lineCount, failed, maxSpeed, result);
      crammed = true;
    }
    return result;
  };
  // Detours: blocked far from the destination, walk around to one side.
  // Crammed in, no other wish changes the answer: no detour then. A detour
  // looks again at the straight way only every kDetourRecheckSeconds.
  const float goalRadius = goal >= 0 ? mRadius[static_cast<size_t>(goal)] : radius;
  const bool nearDestination = dist <= 2.0f * (radius + goalRadius);
  bool blocked;
  Vector2 result;
  if (a.mDetourSide != 0 && a.mDetourHold > 0 && !nearDestination && prefSpeed > kEpsilon) {
    a.mDetourHold -= dt;
    blocked = true;
  } else {
    result = solve(pref);
    blocked =
        !crammed && prefSpeed > kEpsilon && !nearDestination && Dot(result, prefDir) < kBlockedFraction * prefSpeed;
    a.mDetourHold = blocked ? kDetourRecheckSeconds : 0.0f;
  }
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
          const size_t j = static_cast<size_t>(mNeighbours[n].index());
          const Vector2 relPos{mX[j] - pos.x, mZ[j] - pos.y};
          if (Dot(relPos, prefDir) > 0) crowd += Det(prefDir, relPos) / std::max(mNeighbours[n].distSq(), kEpsilon);
        }
        a.mDetourSide = crowd > 0 ? -1 : 1;
      }
      a.mDetourBlocked = 0;
    }
    // The way out to that side: the least turn if it is free, else a
    // further one (sideways, then backward) for an agent walled in; the
    // further turns take turns from frame to frame, to try one a frame.
    const Vector2 left{-prefDir.y, prefDir.x};
    const float side = static_cast<float>(a.mDetourSide);
    bool free = false;
    Vector2 fastest = result;
    for (const int t : {0, 1 + a.mDetourTurn}) {
      const Vector2 turn = kDetourTurns[t];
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
      a.mDetourTurn = 1 - a.mDetourTurn;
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
