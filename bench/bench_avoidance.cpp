// Cost of one avoidance step for armies of soldiers, as in a fight frame.
//
//   Crossing: two armies run at each other and through each other (nobody
//             has a target); whoever leaves the field starts again at its
//             own side. Mostly moving agents, dense where the armies meet.
//   Melee:    every soldier chases the nearest enemy and stands once in
//             range, as the game's do; the crowd clumps around the front and
//             many are blocked and take detours. Reset every 600 frames.
//
// Only the system's step is timed; moving the soldiers by their deltas (the
// soldiers' own Update) is done between steps. Counters: the time per agent
// and the candidates (agents in visited grid cells) tested per agent.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/AvoidanceAgent.h"
#include "platform/AvoidanceSystem.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace {

using sl::AvoidanceAgent;
using sl::Vector3;

constexpr float kStep = 1.0f / 60;
constexpr float kAttackDistance = 2.25f;
constexpr float kSpacing = 1.7f;

class Armies {
 public:
  Armies(int count, bool melee) : mMelee(melee), mSide(count / 2) {
    mScene.MakeCurrent();
    mScene.Load();
    mFiles = std::max(10, static_cast<int>(std::sqrt(static_cast<float>(mSide)) + 0.5f));
    std::mt19937 gen(20240601u);
    std::uniform_real_distribution<float> radius(0.4f, 0.75f);
    for (int i = 0; i < 2 * mSide; ++i) {
      sl::GameObject& obj = mScene.CreateObject("Soldier" + std::to_string(i));
      AvoidanceAgent& agent = obj.AddComponent<AvoidanceAgent>();
      agent.SetRadius(radius(gen));
      mAgents.push_back(&agent);
      mStart.push_back(StartOf(i));
      obj.SetPosition(mStart.back());
    }
    mSystem = mScene.Service<sl::AvoidanceSystem>().get();
    mTarget.assign(mAgents.size(), -1);
    Reset();
  }

  // The soldiers' part of a frame: steer, then move by the planned delta.
  void Move() {
    for (size_t i = 0; i < mAgents.size(); ++i) {
      AvoidanceAgent& a = *mAgents[i];
      sl::GameObject& obj = a.gameObject();
      const Vector3 p = obj.position();
      const float forward = Player(i) ? 1.0f : -1.0f;
      if (mMelee) {
        const Vector3 q = mAgents[static_cast<size_t>(mTarget[i])]->gameObject().position();
        if (std::hypot(q.x - p.x, q.z - p.z) <= kAttackDistance) continue;  // fights
        a.SetDestination(q, 3.0f, 5.0f);
      } else {
        if (p.z * forward > mDepth) {  // out of the field: back to the start
          a.Warp(mStart[i]);
          continue;
        }
        a.SetDestination(p + Vector3{0, 0, 10 * forward}, 3.0f, 5.0f);
      }
      obj.SetPosition(p + a.MoveDelta(p, kStep));
    }
    if (mMelee && ++mFrames % 600 == 0) Reset();
  }
  void Step() { mSystem->Step(kStep); }
  const sl::AvoidanceSystem& system() const { return *mSystem; }
  int size() const { return static_cast<int>(mAgents.size()); }

 private:
  bool Player(size_t i) const { return static_cast<int>(i) < mSide; }
  Vector3 StartOf(int i) {
    const int k = i % mSide, rank = k / mFiles, file = k % mFiles;
    const float z = 4.0f + kSpacing * static_cast<float>(rank);
    mDepth = std::max(mDepth, z + 2.0f);
    const float x = (static_cast<float>(file) - 0.5f * static_cast<float>(mFiles - 1)) * kSpacing;
    return {x, 0, i < mSide ? -z : z};
  }
  void Reset() {
    for (size_t i = 0; i < mAgents.size(); ++i) mAgents[i]->Warp(mStart[i]);
    if (!mMelee) return;
    for (size_t i = 0; i < mAgents.size(); ++i) {
      float best = 1e30f;
      for (size_t j = 0; j < mAgents.size(); ++j) {
        if (Player(i) == Player(j)) continue;
        const float d = std::hypot(mStart[i].x - mStart[j].x, mStart[i].z - mStart[j].z);
        if (d < best) {
          best = d;
          mTarget[i] = static_cast<int>(j);
        }
      }
    }
  }

  sl::Scene mScene;
  sl::AvoidanceSystem* mSystem = nullptr;
  bool mMelee;
  int mSide;
  int mFiles = 10;
  float mDepth = 0;
  int64_t mFrames = 0;
  std::vector<AvoidanceAgent*> mAgents;
  std::vector<Vector3> mStart;
  std::vector<int> mTarget;
};

void RunSteps(benchmark::State& state, bool melee) {
  Armies armies(static_cast<int>(state.range(0)), melee);
  for (int i = 0; i < 300; ++i) {  // the armies meet before timing starts
    armies.Move();
    armies.Step();
  }
  int64_t candidates = 0, steps = 0;
  double seconds = 0;
  for (auto _ : state) {
    armies.Move();
    const auto begin = std::chrono::steady_clock::now();
    armies.Step();
    const auto end = std::chrono::steady_clock::now();
    const double took = std::chrono::duration<double>(end - begin).count();
    state.SetIterationTime(took);
    seconds += took;
    candidates += armies.system().lastCandidateCount();
    ++steps;
  }
  const double agentSteps = static_cast<double>(armies.size()) * static_cast<double>(std::max<int64_t>(steps, 1));
  state.counters["ns_per_agent"] = seconds * 1e9 / agentSteps;
  state.counters["candidates"] = static_cast<double>(candidates) / agentSteps;
}

void BM_AvoidanceCrossing(benchmark::State& state) { RunSteps(state, false); }
void BM_AvoidanceMelee(benchmark::State& state) { RunSteps(state, true); }

BENCHMARK(BM_AvoidanceCrossing)->Arg(100)->Arg(300)->Arg(1000)->Arg(3000)
    ->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AvoidanceMelee)->Arg(100)->Arg(300)->Arg(1000)->Arg(3000)
    ->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
