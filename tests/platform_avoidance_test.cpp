// Local avoidance: a lone agent's walk, pairs and crowds that must not
// overlap, soldiers closing in on their targets, a standing line to walk
// around, the neighbour grid against a brute-force search, disabled agents,
// two armies fighting it out, reproducible runs and reused buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/AvoidanceAgent.h"
#include "platform/AvoidanceSystem.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace sl {
namespace {

constexpr float kStep = 1.0f / 60;

// Uses its controller as a soldier does: each frame it may pick a
// destination (`think` returns whether to move), then adds the delta.
class Walker : public Component {
 public:
  AvoidanceAgent* agent = nullptr;
  std::function<bool(Walker&)> think;
  bool move = true;

 protected:
  void Update() override {
    if (think ? !think(*this) : !move) return;
    const Vector3 p = transform().position();
    transform().SetPosition(p + agent->MoveDelta(p, gameObject().scene()->deltaTime()));
  }
};

float Flat(Vector3 a, Vector3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// A scene of walkers.
class Field {
 public:
  Field() {
    scene.MakeCurrent();
    scene.Load();
  }

  Walker& Spawn(Vector3 p, float radius = 0.5f) {
    GameObject& obj = scene.CreateObject("Agent" + std::to_string(walkers.size()));
    obj.SetPosition(p);
    auto& agent = obj.AddComponent<AvoidanceAgent>();
    agent.SetRadius(radius);
    auto& w = obj.AddComponent<Walker>();
    w.agent = &agent;
    walkers.push_back(&w);
    return w;
  }
  AvoidanceSystem& system() { return *scene.Service<AvoidanceSystem>(); }
  Vector3 Pos(int i) const { return walkers[static_cast<size_t>(i)]->transform().position(); }

  // Smallest distance between two registered agents over the sum of their radii.
  float Crowding() const {
    float worst = 1e9f;
    for (size_t i = 0; i < walkers.size(); ++i)
      for (size_t j = i + 1; j < walkers.size(); ++j) {
        const AvoidanceAgent& a = *walkers[i]->agent;
        const AvoidanceAgent& b = *walkers[j]->agent;
        if (!a.registered() || !b.registered()) continue;
        worst = std::min(worst, Flat(Pos(int(i)), Pos(int(j))) / (a.radius() + b.radius()));
      }
    return worst;
  }
  // Steps `frames` frames; returns the worst crowding seen after each.
  float Run(int frames) {
    float worst = 1e9f;
    for (int f = 0; f < frames; ++f) {
      scene.Step(kStep);
      worst = std::min(worst, Crowding());
    }
    return worst;
  }

  Scene scene;
  std::vector<Walker*> walkers;
};

TEST(Avoidance, ALoneAgentWalksStraightToItsDestinationAtItsSpeed) {
  struct Case {
    const char* name;
    Vector3 to;
    float speed, maxSpeed;
  };
  const Case cases[] = {
      {"along z", {0, 0, 10}, 2.0f, 4.0f},
      {"diagonal", {-3, 0, 4}, 3.2f, 5.2f},
      {"speed above the maximum", {8, 0, 0}, 6.0f, 4.0f},
      {"slow", {0, 0, -1}, 0.5f, 0.5f},
      {"y of the destination ignored", {0, 7, 3}, 2.0f, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field t;
    Walker& w = t.Spawn({0, 0.25f, 0});
    AvoidanceAgent& agent = *w.agent;
    GameObject& obj = w.gameObject();
    agent.SetDestination(c.to, c.speed, c.maxSpeed);
    const Vector3 goal{c.to.x, 0.25f, c.to.z};
    const float distance = Flat({}, goal);
    const float speed = std::min(c.speed, c.maxSpeed);
    // The first frame has no plan yet; then one frame per speed × step.
    const int expected = 1 + static_cast<int>(std::ceil(distance / (speed * kStep) - 1e-3f));
    int arrived = -1;
    for (int f = 1; f <= expected + 60; ++f) {
      const Vector3 before = obj.position();
      t.scene.Step(kStep);
      const Vector3 after = obj.position();
      ASSERT_LE(Flat(before, after), c.maxSpeed * kStep * 1.0001f) << "frame " << f;
      ASSERT_EQ(after.y, 0.25f);
      if (f > 1 && arrived < 0) {
        // Straight toward the goal, at the speed until the last frame.
        EXPECT_NEAR(Flat(before, after), std::min(speed * kStep, Flat(before, goal)), 1e-4f) << "frame " << f;
        EXPECT_NEAR(Flat(after, goal) + Flat(before, after), Flat(before, goal), 1e-4f) << "frame " << f;
      }
      if (arrived < 0 && Flat(after, goal) < 1e-4f) arrived = f;
    }
    EXPECT_NEAR(arrived, expected, 1);
    EXPECT_LT(Flat(obj.position(), goal), 1e-4f);  // and it stays there
  }
}

TEST(Avoidance, TwoAgentsOnACollisionCourseKeepApart) {
  struct Case {
    const char* name;
    float offsetX;
    float scaleA, scaleB;
    bool bWalks;    // b walks to a's start; otherwise it stays
    bool bHasGoal;  // when staying: b has a destination but the game does not move it (a fighter)
  };
  const Case cases[] = {
      {"head on", 0.0f, 1, 1, true, false},
      {"slightly off the line", 0.15f, 1, 1, true, false},
      {"big and small", 0.0f, 1.5f, 0.8f, true, false},
      {"b stopped in the way", 0.0f, 1, 1, false, false},
      {"b fighting in the way", 0.05f, 1.5f, 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field t;
    Walker& a = t.Spawn({0, 0, -5});
    Walker& b = t.Spawn({c.offsetX, 0, 5});
    // The body radius follows the scale of a model under the agent.
    for (auto [w, s] : {std::pair{&a, c.scaleA}, std::pair{&b, c.scaleB}}) {
      GameObject& model = w->gameObject().AddChild("Model");
      model.SetLocalScale({s, s, s});
      w->agent->SetScaleSource(&model);
      ASSERT_FLOAT_EQ(w->agent->radius(), 0.5f * s);
    }
    a.agent->SetDestination({0, 0, 8}, 3.0f, 5.0f);
    if (c.bWalks) {
      b.agent->SetDestination({c.offsetX, 0, -8}, 3.0f, 5.0f);
    } else {
      b.move = false;
      if (c.bHasGoal) b.agent->SetDestination({c.offsetX, 0, 4}, 3.0f, 5.0f);
    }
    const float worst = t.Run(10 * 60);
    EXPECT_GE(worst, 0.9f);
    EXPECT_LT(Flat(t.Pos(0), {0, 0, 8}), 0.05f);
    if (c.bWalks) {
      EXPECT_LT(Flat(t.Pos(1), {c.offsetX, 0, -8}), 0.05f);
    }
  }
}

// Two soldiers that target each other close in until in attack range and
// stand there, front to front, instead of dodging or pushing each other away.
TEST(Avoidance, AgentsSteeringAtEachOtherMeetFrontToFront) {
  struct Case {
    float attackDistance;
    float scale;
    bool crowd;  // others cross their way
  };
  const Case cases[] = {
      {2.25f, 1.0f, false}, {1.0f, 1.5f, false}, {0.8f, 1.5f, false}, {2.25f, 1.0f, true}, {1.0f, 1.5f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.attackDistance << " scale " << c.scale << (c.crowd ? " crowd" : ""));
    Field t;
    Walker& a = t.Spawn({0.3f, 0, -6}, 0.5f * c.scale);
    Walker& b = t.Spawn({-0.3f, 0, 6}, 0.5f * c.scale);
    if (c.crowd) {
      const Vector3 crossing[] = {{-2.5f, 0, -1}, {2.5f, 0, 1}, {-2, 0, 2.5f}, {2, 0, -2.5f}};
      for (const Vector3& p : crossing) {
        Walker& other = t.Spawn(p);
        other.agent->SetDestination({-p.x, 0, -p.z}, 2.0f, 3.0f);
      }
    }
    auto chase = [c](Walker* other) {
      return [c, other](Walker& self) {
        const Vector3 target = other->transform().position();
        if (Flat(self.transform().position(), target) <= c.attackDistance) return false;
        self.agent->SetDestination(target, 3.0f, 5.0f);
        return true;
      };
    };
    a.think = chase(&b);
    b.think = chase(&a);
    int met = -1;
    for (int f = 0; f < 8 * 60 && met < 0; ++f) {
      t.scene.Step(kStep);
      if (Flat(t.Pos(0), t.Pos(1)) <= c.attackDistance) met = f;
    }
    ASSERT_GE(met, 0);
    EXPECT_LT(met, 3 * 60);  // 12 units at 3 + 3 per second, and a little
    t.Run(60);               // standing in range, nobody drives them apart
    const float d = Flat(t.Pos(0), t.Pos(1));
    EXPECT_LE(d, c.attackDistance);
    EXPECT_GE(d, 0.9f * t.system().goalContactFactor() * (a.agent->radius() + b.agent->radius()));
    // Alone they meet on the line between them: nobody stepped aside.
    if (!c.crowd) {
      EXPECT_NEAR(t.Pos(0).x + t.Pos(1).x, 0.0f, 1e-3f);
      EXPECT_GE(std::fabs(t.Pos(1).z - t.Pos(0).z) / d, 0.99f);
    }
  }
}

TEST(Avoidance, ACrowdConvergingOnOnePointDoesNotStack) {
  Field t;
  constexpr int kCount = 50;
  // One is there already; it is no target to close in on.
  t.Spawn({0, 0, 0}).agent->SetDestination({0, 0, 0}, 3.0f, 5.0f);
  for (int i = 1; i < kCount; ++i) {
    const float angle = 2 * kPi * static_cast<float>(i) / kCount;
    Walker& w = t.Spawn({12 * std::cos(angle), 0, 12 * std::sin(angle)}, i % 3 == 0 ? 0.6f : 0.45f);
    w.agent->SetDestination({0, 0, 0}, 3.0f, 5.0f);
  }
  const float worst = t.Run(20 * 60);
  EXPECT_GE(worst, 0.9f);
  // They did gather: 50 bodies fill a disc of about 4 units.
  int near = 0;
  for (int i = 0; i < kCount; ++i) near += Flat(t.Pos(i), {}) < 6.0f;
  EXPECT_GE(near, kCount * 9 / 10);
}

TEST(Avoidance, AnAgentBehindAStandingLineWalksAroundIt) {
  struct Case {
    const char* name;
    float startX;
    bool lineFights;  // the line has destinations but is not moved
  };
  const Case cases[] = {
      {"centred, line stopped", 0.0f, false},
      {"centred, line fighting", 0.0f, true},
      {"off centre", 0.7f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field t;
    Walker& w = t.Spawn({c.startX, 0, -3});
    for (int i = -4; i <= 4; ++i) {
      Walker& post = t.Spawn({static_cast<float>(i), 0, 0});
      post.move = false;
      if (c.lineFights) post.agent->SetDestination({static_cast<float>(i), 0, 3}, 3.0f, 5.0f);
    }
    w.agent->SetDestination({c.startX, 0, 4}, 3.0f, 5.0f);
    const float worst = t.Run(12 * 60);
    EXPECT_GE(worst, 0.9f);
    EXPECT_LT(Flat(t.Pos(0), {c.startX, 0, 4}), 0.05f);
  }
}

// Positions from a seeded generator, the same on every platform.
class Layout {
 public:
  explicit Layout(uint32_t seed) : mGen(seed) {}
  float Uniform(float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(mGen() >> 8) / static_cast<float>(1u << 24);
  }
  int Int(int lo, int hi) { return lo + static_cast<int>(mGen() % static_cast<uint32_t>(hi - lo + 1)); }

 private:
  std::mt19937 mGen;
};

TEST(Avoidance, GridNeighboursEqualABruteForceSearch) {
  struct Case {
    const char* name;
    int count;
    float spread;    // half the side of the square the agents fill
    float centre;    // its centre on both axes
    bool onCells;    // agents and queries on multiples of the cell size
    bool clustered;  // a few tight groups
  };
  const Case cases[] = {
      {"dense", 400, 12, 0, false, false},
      {"sparse", 300, 200, 0, false, false},
      {"negative side", 200, 20, -57.3f, false, false},
      {"on cell corners", 300, 15, 0, true, false},
      {"clusters", 300, 60, 10, false, true},
      {"far from the origin", 200, 30, 1.0e5f, false, false},
      {"on cell corners far out", 300, 15, -3.0e4f, true, false},
  };
  uint32_t seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field t;
    Layout rng(seed++);
    t.system().Step(kStep);  // sizes the cells
    const float cell = t.system().cellSize();
    auto coordinate = [&](float centre) {
      float v = centre + rng.Uniform(-c.spread, c.spread);
      return c.onCells ? std::round(v / cell) * cell : v;
    };
    std::vector<Vector3> clusters;
    for (int i = 0; i < 5; ++i) clusters.push_back({coordinate(c.centre), 0, coordinate(c.centre)});
    for (int i = 0; i < c.count; ++i) {
      Vector3 p{coordinate(c.centre), 0, coordinate(c.centre)};
      if (c.clustered) p = clusters[size_t(i % 5)] + Vector3{rng.Uniform(-2, 2), 0, rng.Uniform(-2, 2)};
      t.Spawn(p);
    }
    // Some agents leave before the step, some after: the grid must return none of them.
    for (int i = 5; i < c.count; i += 13) t.walkers[size_t(i)]->agent->SetEnabled(false);
    t.scene.Step(kStep);
    AvoidanceSystem& sys = t.system();
    std::vector<AvoidanceAgent*> order;  // registration order at the step
    for (int i = 0; i < sys.agentCount(); ++i) order.push_back(sys.agent(i));
    for (int i = 0; i < c.count; i += 17) t.walkers[size_t(i)]->agent->SetEnabled(false);

    std::vector<AvoidanceAgent*> found(64), expected;
    std::vector<std::pair<float, int>> all;
    for (int q = 0; q < 300; ++q) {
      const Vector3 point{coordinate(c.centre), 0, coordinate(c.centre)};
      const float radii[] = {0.0f, rng.Uniform(0.1f, 3), rng.Uniform(3, 12), 1e4f, cell};
      const float radius = radii[q % 5];
      const size_t k = static_cast<size_t>(rng.Int(1, 64));
      const AvoidanceAgent* exclude = q % 3 == 0 ? t.walkers[size_t(rng.Int(0, c.count - 1))]->agent : nullptr;
      // Brute force: every registered agent, by distance, then by registration order.
      all.clear();
      for (int i = 0; i < int(order.size()); ++i) {
        const AvoidanceAgent* a = order[size_t(i)];
        if (a == exclude || !a->registered()) continue;
        const Vector3 p = a->transform().position();
        const float dx = p.x - point.x, dz = p.z - point.z;
        const float d2 = dx * dx + dz * dz;
        if (d2 < radius * radius) all.push_back({d2, i});
      }
      std::sort(all.begin(), all.end());
      expected.clear();
      for (size_t i = 0; i < std::min(k, all.size()); ++i) expected.push_back(order[size_t(all[i].second)]);
      const int n = sys.FindNeighbours(point, radius, std::span(found.data(), k), exclude);
      ASSERT_EQ(std::vector<AvoidanceAgent*>(found.begin(), found.begin() + n), expected)
          << "query " << q << " radius " << radius << " k " << k;
    }
  }
}

TEST(Avoidance, TheStepTestsOnlyNearbyAgents) {
  Field t;
  Layout rng(7);
  constexpr int kCount = 1000;
  for (int i = 0; i < kCount; ++i) {
    Walker& w = t.Spawn({rng.Uniform(-20, 20), 0, rng.Uniform(-25, 25)}, 0.4f);
    w.agent->SetDestination({0, 0, i % 2 ? 30.0f : -30.0f}, 3, 5);
  }
  t.scene.Step(kStep);
  // A search over all pairs would test a million candidates.
  EXPECT_GT(t.system().lastCandidateCount(), 0);
  EXPECT_LT(t.system().lastCandidateCount(), 100 * kCount);
}

TEST(Avoidance, DisabledAgentsAreLeftOut) {
  Field t;
  Walker& w = t.Spawn({0, 0, -5});
  Walker& disabled = t.Spawn({0, 0, -1});
  Walker& inactive = t.Spawn({0.1f, 0, 1});
  Walker& dropped = t.Spawn({0, 0, 3});
  for (Walker* post : {&disabled, &inactive, &dropped}) post->move = false;
  dropped.agent->SetDestination({0, 0, 3.5f}, 2, 2);
  disabled.agent->SetEnabled(false);
  inactive.gameObject().SetActive(false);
  EXPECT_EQ(t.system().agentCount(), 2);
  EXPECT_FALSE(disabled.agent->registered());
  EXPECT_FALSE(inactive.agent->registered());

  // Disabling drops the destination: re-enabled, it stands until told.
  dropped.agent->SetEnabled(false);
  EXPECT_FALSE(dropped.agent->hasDestination());
  dropped.agent->SetEnabled(true);
  EXPECT_TRUE(dropped.agent->registered());
  EXPECT_EQ(dropped.agent->velocity(), Vector3{});
  dropped.agent->SetEnabled(false);

  w.agent->SetDestination({0, 0, 5}, 3, 5);
  for (int f = 0; f < 5 * 60; ++f) {
    t.scene.Step(kStep);
    AvoidanceAgent* near[8];
    ASSERT_EQ(t.system().FindNeighbours({0, 0, 0}, 100, near, w.agent), 0);
    ASSERT_EQ(t.Pos(0).x, 0.0f) << "frame " << f;  // walks straight through where they stand
  }
  EXPECT_LT(Flat(t.Pos(0), {0, 0, 5}), 1e-4f);

  // Back in: avoided again.
  disabled.agent->SetEnabled(true);
  inactive.gameObject().SetActive(true);
  w.agent->SetDestination({0, 0, -5}, 3, 5);
  EXPECT_GE(t.Run(5 * 60), 0.9f);
  EXPECT_LT(Flat(t.Pos(0), {0, 0, -5}), 0.05f);
}

// A seeded battle of two sides of `count` soldiers in ranks, numbered
// players first whatever order they were made in. The soldiers act as the
// game's do: chase the target and stand once in range; without a target run
// ahead toward the other side.
class Battle {
 public:
  enum class Mode {
    Duels,    // each fights its mirror image on the other side
    Nearest,  // each goes for the nearest enemy and hits it; the dead leave, the rest retarget
    Through,  // nobody fights: both sides run through each other
  };
  static constexpr float kAttackDistance = 2.25f;
  static constexpr int kHits = 3;            // hits a soldier takes
  static constexpr int kFramesPerHit = 30;  // in range this long for each hit

  Battle(Field& field, int count, uint32_t seed, Mode mode, bool reversed = false) : mCount(count), mMode(mode) {
    Layout rng(seed);
    const int n = 2 * count;
    std::vector<Vector3> at;
    std::vector<float> radius;
    // Ranks of ten, 1.7 apart, a little out of line: nobody starts touching.
    for (int i = 0; i < n; ++i) {
      const int rank = (i % count) / 10, file = (i % count) % 10;
      const float z = 9.0f + 1.7f * static_cast<float>(rank) + rng.Uniform(-0.1f, 0.1f);
      at.push_back({-7.65f + 1.7f * static_cast<float>(file) + rng.Uniform(-0.1f, 0.1f), 0, i < count ? -z : z});
      radius.push_back(rng.Uniform(0.4f, 0.75f));
    }
    soldiers.resize(size_t(n));
    for (int made = 0; made < n; ++made) {
      const int i = reversed ? n - 1 - made : made;
      soldiers[size_t(i)] = &field.Spawn(at[size_t(i)], radius[size_t(i)]);
    }
    target.assign(size_t(n), -1);
    hits.assign(size_t(n), 0);
    inRangeFrames.assign(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
      if (mode == Mode::Duels) target[size_t(i)] = (i + count) % n;
      if (mode == Mode::Nearest) Retarget(i);
      soldiers[size_t(i)]->think = [this, i](Walker& self) { return Think(i, self); };
    }
  }
  int size() const { return int(soldiers.size()); }
  Vector3 Pos(int i) const { return soldiers[size_t(i)]->transform().position(); }
  float Radius(int i) const { return soldiers[size_t(i)]->agent->radius(); }
  bool alive(int i) const { return soldiers[size_t(i)]->gameObject().activeSelf(); }
  bool InRange(int i) const {
    const int j = target[size_t(i)];
    return j >= 0 && Flat(Pos(i), Pos(j)) <= kAttackDistance;
  }
  int Alive(bool players) const {
    int alive = 0;
    for (int i = players ? 0 : mCount; i < (players ? mCount : 2 * mCount); ++i) alive += this->alive(i);
    return alive;
  }

  std::vector<Walker*> soldiers;
  std::vector<int> target;

 private:
  void Retarget(int i) {
    float best = 1e9f;
    target[size_t(i)] = -1;
    for (int j = 0; j < size(); ++j)
      if ((i < mCount) != (j < mCount) && alive(j) && Flat(Pos(i), Pos(j)) < best) {
        best = Flat(Pos(i), Pos(j));
        target[size_t(i)] = j;
      }
  }
  bool Think(int i, Walker& self) {
    const int j = target[size_t(i)];
    const Vector3 p = self.transform().position();
    if (j < 0) {
      self.agent->SetDestination(p + Vector3{0, 0, i < mCount ? 10.0f : -10.0f}, 3.0f, 5.0f);
      return true;
    }
    const Vector3 q = Pos(j);
    if (Flat(p, q) > kAttackDistance) {
      self.agent->SetDestination(q, 3.0f, 5.0f);
      return true;
    }
    if (mMode == Mode::Nearest && ++inRangeFrames[size_t(i)] % kFramesPerHit == 0 && ++hits[size_t(j)] == kHits) {
      soldiers[size_t(j)]->gameObject().SetActive(false);
      for (int k = 0; k < size(); ++k)
        if (alive(k) && target[size_t(k)] == j) Retarget(k);
    }
    return false;
  }

  int mCount;
  Mode mMode;
  std::vector<int> hits, inRangeFrames;
};

// Soldiers going for the nearest enemy crowd around the front ones; those
// who cannot reach theirs walk around the fighting line, nobody gets stuck,
// and the fight is over soon.
TEST(Avoidance, ABattleOfFiftyASideIsFoughtToTheEnd) {
  Field t;
  Battle battle(t, 50, 11, Battle::Mode::Nearest);
  const int n = battle.size();
  float worstStrangers = 1e9f, worstFoes = 1e9f;
  int frames = 0;
  for (; frames < 30 * 60 && battle.Alive(true) > 0 && battle.Alive(false) > 0; ++frames) {
    t.scene.Step(kStep);
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        if (!battle.alive(i) || !battle.alive(j)) continue;
        const float ratio = Flat(battle.Pos(i), battle.Pos(j)) / (battle.Radius(i) + battle.Radius(j));
        if ((i < n / 2) != (j < n / 2))
          worstFoes = std::min(worstFoes, ratio);  // may close in on each other as targets
        else
          worstStrangers = std::min(worstStrangers, ratio);
      }
  }
  EXPECT_TRUE(battle.Alive(true) == 0 || battle.Alive(false) == 0) << battle.Alive(true) << " " << battle.Alive(false);
  EXPECT_LT(frames, 25 * 60);
  EXPECT_GE(worstStrangers, 0.9f);
  EXPECT_GE(worstFoes, 0.9f * t.system().goalContactFactor());
}

// Each soldier has its own foe in the other army: the rear ranks must find a
// way past the pairs already fighting in front of them, around the flanks.
TEST(Avoidance, DuelsBehindAFightingLineAreReached) {
  Field t;
  Battle battle(t, 30, 7, Battle::Mode::Duels);
  const int n = battle.size();
  float worst = 1e9f;
  for (int f = 0; f < 30 * 60; ++f) {
    t.scene.Step(kStep);
    if (f % 10 == 0) worst = std::min(worst, t.Crowding());
  }
  int inRange = 0;
  for (int i = 0; i < n; ++i) inRange += battle.InRange(i);
  EXPECT_GE(inRange, n * 85 / 100);
  EXPECT_GE(worst, 0.9f * t.system().goalContactFactor());
}

TEST(Avoidance, TheSameBattleEndsInTheSamePlaces) {
  auto play = [](uint32_t seed, bool reversed) {
    Field t;
    Battle battle(t, 60, seed, Battle::Mode::Through, reversed);
    for (int f = 0; f < 6 * 60; ++f) t.scene.Step(kStep);
    std::vector<float> out;
    for (int i = 0; i < battle.size(); ++i) {
      out.push_back(battle.Pos(i).x);
      out.push_back(battle.Pos(i).z);
    }
    return out;
  };
  const std::vector<float> first = play(5, false);
  EXPECT_EQ(play(5, false), first);
  // Neither the order of registration nor of updates changes the outcome.
  EXPECT_EQ(play(5, true), first);
  EXPECT_NE(play(6, false), first);
}

TEST(Avoidance, StepsReuseTheirBuffersOnceWarm) {
  Field t;
  Battle battle(t, 100, 3, Battle::Mode::Nearest);
  for (int f = 0; f < 60; ++f) t.scene.Step(kStep);
  const int64_t warm = t.system().bufferGrowths();
  EXPECT_GT(warm, 0);
  for (int f = 0; f < 300; ++f) {
    // Soldiers leave and come back, as pooled ones do.
    battle.soldiers[size_t(f % 200)]->agent->SetEnabled(false);
    battle.soldiers[size_t((f + 150) % 200)]->agent->SetEnabled(true);
    t.scene.Step(kStep);
  }
  EXPECT_EQ(t.system().bufferGrowths(), warm);
}

}  // namespace
}  // namespace sl
