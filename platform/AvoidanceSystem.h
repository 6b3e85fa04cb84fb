// Plans the velocities of every avoidance agent of a scene, once a frame.
//
// Model: optimal reciprocal collision avoidance (ORCA). Each agent wants to
// go straight to its destination at its speed; every neighbour forbids a
// half-plane of velocities, those that would reach it within the time
// horizon, with each of the two taking half of the avoidance; a small linear
// program picks the allowed velocity, at most the maximum speed, closest to
// the wanted one. We chose it over steering with separation forces because
// it keeps bodies apart by construction, needs no per-crowd tuning of
// forces, and stays smooth in the dense head-on crowds of a fight, for a few
// dot products per neighbour. The velocity an agent is taken to have is the
// one it was seen to move at since the last step, so a soldier that stands
// fighting (the game does not move it) is avoided as standing. Two additions
// fit it to the battlefield:
//   - The goal agent: when an agent's destination is where a neighbour
//     stands (a soldier steering at its target's position), that neighbour
//     is not dodged but approached head on, down to the contact distance
//     (goal contact factor times the sum of the radii), so the agent ends up
//     in front of it. Agents bound for the same point are no goal of each other.
//   - Detours: an agent whose way is blocked (less than a quarter of its
//     speed toward the destination) turns to one side, further round the
//     more it is walled in, and keeps that side while blocked, so it walks
//     around a standing line instead of waiting behind it.
//
// Neighbours come from a uniform grid of square cells in the x-z plane,
// rebuilt at every step by a counting sort over the box the agents stand
// in, row by row, so that a run of cells in a row is one run of entries. The
// cells are as wide as the neighbour distance: an agent's neighbours are in
// the 3 x 3 cells around it. Each agent avoids its nearest neighbours within
// the neighbour distance. The buffers are kept between steps: no heap use
// once the agent count peaked. (A hash of cells would also serve a field
// without bounds; the battlefield has them, and the dense rows are faster.)
//
// Ordering contract: the system runs in Phase::AfterUpdate of its scene (or
// when Step is called). It reads the world positions of all agents first,
// then plans every agent from those positions alone, so the plan does not
// depend on the order in which agents were updated or registered. The game
// reads each agent's delta in its Update of the next frame. Iteration order
// is the registration order and no randomness is used: the same inputs give
// the same positions.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/Compat.h"
#include "platform/Math.h"
#include "platform/Scene.h"

namespace sl {

class AvoidanceAgent;

class AvoidanceSystem : public IFrameSystem {
 public:
  static constexpr int kMaxNeighboursLimit = 32;

  // Registers itself in the scene's Phase::AfterUpdate; made by
  // Scene::Service<AvoidanceSystem>() when the first agent is enabled.
  explicit AvoidanceSystem(Scene& scene);
  ~AvoidanceSystem() override;
  AvoidanceSystem(const AvoidanceSystem&) = delete;
  AvoidanceSystem& operator=(const AvoidanceSystem&) = delete;

  // Plans the velocities of all registered agents for a frame of
  // `deltaTime` seconds; a step of 0 or less changes nothing.
  void Step(float deltaTime);
  void Tick(float deltaTime) override { Step(deltaTime); }

  // How far ahead (seconds) agents look for collisions with each other (0.75).
  float timeHorizon() const { return mTimeHorizon; }
  void SetTimeHorizon(float seconds);
  // Only agents closer than this (between centres) are avoided (2.5).
  float neighbourDistance() const { return mNeighbourDistance; }
  void SetNeighbourDistance(float distance);
  // At most this many nearest neighbours are avoided, 1 to 32 (6).
  int maxNeighbours() const { return mMaxNeighbours; }
  void SetMaxNeighbours(int count);
  // Side of the grid's cells at the last step: the neighbour distance, so
  // that an agent's neighbours lie in the 3 x 3 cells around it; larger when
  // the agents spread so far that there would be over 4 cells per agent.
  float cellSize() const { return mGridCell; }
  // Fraction of the sum of radii up to which an agent may close in on its
  // goal agent (0.5), 0 to 1.
  float goalContactFactor() const { return mGoalContactFactor; }
  void SetGoalContactFactor(float factor);

  // Registered agents, in registration order.
  int agentCount() const { return static_cast<int>(mAgents.size()); }
  AvoidanceAgent* agent(int index) const { return mAgents[static_cast<size_t>(index)]; }

  // The agents whose centres are closer than `radius` to `point` (x-z),
  // nearest first (equal distances in registration order), at most
  // out.size() of them, `exclude` left out; returns how many were written.
  // Positions are those of the last step, the same the plan used; the cost
  // grows with the radius over the cell size.
  int FindNeighbours(Vector3 point, float radius, std::span<AvoidanceAgent*> out,
                     const AvoidanceAgent* exclude = nullptr) const;

  // How often the step had to enlarge one of its buffers since the system was made.
  int64_t bufferGrowths() const { return mBufferGrowths; }
  // Candidates (agents in visited cells) tested by the last step's queries.
  int64_t lastCandidateCount() const { return mCandidates; }

 private:
  friend class AvoidanceAgent;
  // A found agent: its squared distance and index in one key that sorts by
  // distance, then index (the bits of a float of 0 or more sort as it does).
  struct Neighbour {
    uint64_t key;
    static Neighbour Make(float distSq, int index) {
      return {static_cast<uint64_t>(compat::bit_cast<uint32_t>(distSq)) << 32 | static_cast<uint32_t>(index)};
    }
    float distSq() const { return compat::bit_cast<float>(static_cast<uint32_t>(key >> 32)); }
    int index() const { return static_cast<int>(static_cast<uint32_t>(key)); }
  };
  struct Line {
    Vector2 point;
    Vector2 direction;
  };

  void Add(AvoidanceAgent& agent);
  void Remove(AvoidanceAgent& agent);

  void Gather(float dt);
  void BuildGrid();
  void Plan(int i, float dt);
  // Nearest agents to (x, z) within `range`, sorted; writes at most `k` and
  // adds the number of agents tested to `candidates`. With kSkipRemoved,
  // agents removed since the step are left out.
  template <bool kSkipRemoved>
  int Query(float x, float z, float range, int k, int exclude, Neighbour* out, int64_t& candidates) const;
  // The nearest agents found so far: `count` of at most `k` in `out`,
  // unsorted; with k of them, `farthest` holds the largest key, `limit`.
  struct Selection {
    Neighbour* out;
    int k;
    int count;
    int farthest;
    uint64_t limit;  // keys from here on are not taken
  };
  // Takes the agents of grid entries [begin, end) into `found`.
  template <bool kSkipRemoved>
  void ScanRun(uint32_t begin, uint32_t end, float x, float z, float rangeSq, int exclude, Selection& found) const;
  // Sorts the found agents, nearest first; returns their count.
  static int Sorted(Selection& found);
  int CellIndex(float v, float origin, int cells) const;
  template <class T>
  void Fit(std::vector<T>& buffer, size_t size);

  // The linear programs of the velocity choice (on mLines / mProjLines).
  static bool Program1(const Line* lines, int lineNo, float radius, Vector2 opt, bool directionOpt, Vector2& result);
  static int Program2(const Line* lines, int count, float radius, Vector2 opt, bool directionOpt, Vector2& result);
  void Program3(int count, int beginLine, float radius, Vector2& result);

  Scene& mScene;
  std::vector<AvoidanceAgent*> mAgents;

  float mTimeHorizon = 0.75f;
  float mNeighbourDistance = 2.5f;
  int mMaxNeighbours = 6;
  float mGoalContactFactor = 0.5f;

  // State of the agents at the start of the step, by registration index.
  std::vector<float> mX, mZ;      // position
  std::vector<float> mVx, mVz;    // velocity seen since the last step
  std::vector<float> mRadius;
  std::vector<uint8_t> mInGrid;   // finite position
  std::vector<AvoidanceAgent*> mGridAgents;  // the agents of the last step; null once removed

  // The grid: cells of mGridCell over the box the agents took at the step,
  // row by row; cell c holds the entries [mStart[c], mStart[c + 1]), so a run
  // of cells in a row is one run of entries.
  float mGridCell = 2.5f;
  float mInvCell = 0.4f;
  float mOriginX = 0, mOriginZ = 0;
  int mColumns = 0, mRows = 0;
  std::vector<uint32_t> mStart;
  std::vector<uint32_t> mEntryOf;  // cell of each agent, for the sort
  std::vector<float> mEntryX, mEntryZ;
  std::vector<int> mEntryIndex;
  int mGridCount = 0;

  // Scratch of one agent's plan.
  Neighbour mNeighbours[kMaxNeighboursLimit];
  Line mLines[kMaxNeighboursLimit];
  Line mProjLines[kMaxNeighboursLimit];

  int64_t mBufferGrowths = 0;
  int64_t mCandidates = 0;
};

}  // namespace sl
