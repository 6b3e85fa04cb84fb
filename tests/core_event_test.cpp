// The event hub: handler order, duplicates, removal, changes made during a
// raise (nested raises included) and handlers that throw.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/GameEvent.h"
#include "platform/Event.h"

namespace sl {
namespace {

// A listener that writes its tag into a shared log when called.
struct Listener {
  Listener(std::vector<std::string>& rLog, std::string rTag) : log(rLog), tag(std::move(rTag)) {}
  void OnInt(int n) { log.push_back(tag + std::to_string(n)); }
  void OnPing() { log.push_back(tag); }
  std::vector<std::string>& log;
  std::string tag;
};

class EventTest : public ::testing::Test {
 protected:
  void SetUp() override { GameEvent::ClearAllForTesting(); }
  void TearDown() override { GameEvent::ClearAllForTesting(); }
  std::vector<std::string> log;
  Listener a{log, "a"}, b{log, "b"}, c{log, "c"};
};

TEST_F(EventTest, HandlersRunInSubscriptionOrderWithTheArguments) {
  GameEvent::OnDailySign.Add(&b, &Listener::OnInt);
  GameEvent::OnDailySign.Add(&log, [this](int n) { log.push_back("fn" + std::to_string(n)); });
  GameEvent::OnDailySign.Add(&a, &Listener::OnInt);
  GameEvent::OnDailySign.Invoke(4);
  EXPECT_EQ(log, (std::vector<std::string>{"b4", "fn4", "a4"}));
}

TEST_F(EventTest, RaisingAnEmptyEventDoesNothing) {
  EXPECT_TRUE(GameEvent::BlockMove.empty());
  GameEvent::BlockMove.Invoke();
  GameEvent::BlockMove.Add(&a, &Listener::OnPing);
  GameEvent::BlockMove.Remove(&a, &Listener::OnPing);
  EXPECT_TRUE(GameEvent::BlockMove.empty());
  GameEvent::BlockMove.Invoke();
  EXPECT_TRUE(log.empty());
}

TEST_F(EventTest, DuplicateEntriesAreCalledOncePerEntryAndRemovedOneAtATime) {
  Event<> ev;
  ev.Add(&a, &Listener::OnPing);
  ev.Add(&a, &Listener::OnPing);
  ev.Invoke();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "a"}));
  ev.Remove(&a, &Listener::OnPing);
  EXPECT_EQ(ev.count(), 1u);
  log.clear();
  ev.Invoke();
  EXPECT_EQ(log, (std::vector<std::string>{"a"}));
  ev.Remove(&a, &Listener::OnPing);
  ev.Remove(&a, &Listener::OnPing);  // no longer there: nothing happens
  EXPECT_TRUE(ev.empty());
}

TEST_F(EventTest, RemoveTakesOffTheMostRecentEntry) {
  Event<> ev;
  ev.Add(&a, &Listener::OnPing);
  ev.Add(&b, &Listener::OnPing);
  ev.Add(&a, &Listener::OnPing);
  ev.Remove(&a, &Listener::OnPing);
  ev.Invoke();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));  // not "b", "a"
}

// Pooled soldiers come and go by the hundred: a long list keeps the entries
// removed from it for a while, and those must neither run nor be removed again.
TEST_F(EventTest, EntriesRemovedEarlierNeitherRunNorTakeALaterRemoval) {
  Event<> ev;
  std::vector<Listener> crowd;
  crowd.reserve(20);
  for (int i = 0; i < 20; ++i) crowd.emplace_back(log, "s" + std::to_string(i));
  ev.Add(&a, &Listener::OnPing);
  for (Listener& l : crowd) ev.Add(&l, &Listener::OnPing);
  ev.Add(&b, &Listener::OnPing);
  ev.Add(&a, &Listener::OnPing);
  for (int i = 0; i < 20; i += 2) ev.Remove(&crowd[static_cast<size_t>(i)], &Listener::OnPing);
  ev.Remove(&a, &Listener::OnPing);  // the later of a's two entries
  ev.Add(&c, &Listener::OnPing);
  ev.Add(&a, &Listener::OnPing);
  ev.Remove(&a, &Listener::OnPing);  // the one just added, not the one removed before
  EXPECT_EQ(ev.count(), 13u);
  ev.Invoke();
  std::vector<std::string> expected{"a"};
  for (int i = 1; i < 20; i += 2) expected.push_back("s" + std::to_string(i));
  expected.insert(expected.end(), {"b", "c"});
  EXPECT_EQ(log, expected);

  // Once most are gone the rest still run in order, and the list takes new ones.
  for (int i = 1; i < 20; i += 2) ev.Remove(&crowd[static_cast<size_t>(i)], &Listener::OnPing);
  ev.Remove(&a, &Listener::OnPing);
  ev.Add(&crowd[0], &Listener::OnPing);
  log.clear();
  ev.Invoke();
  EXPECT_EQ(log, (std::vector<std::string>{"b", "c", "s0"}));
  EXPECT_EQ(ev.count(), 3u);
}

TEST_F(EventTest, RemovalIsByObjectAndHandler) {
  Event<int> ev;
  ev.Add(&a, &Listener::OnInt);
  ev.Add(&b, &Listener::OnInt);
  int calls = 0;
  ev.Add(&calls, [&calls](int) { ++calls; });
  ev.Remove(&c, &Listener::OnInt);  // never subscribed
  ev.Remove(&calls);                // the callable keyed by &calls
  ev.Remove(&b, &Listener::OnInt);
  ev.Invoke(1);
  EXPECT_EQ(log, (std::vector<std::string>{"a1"}));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(ev.count(), 1u);
}

TEST_F(EventTest, SubscribingDuringARaiseAffectsOnlyLaterRaises) {
  Event<> ev;
  bool added = false;
  ev.Add(&added, [&] {
    log.push_back("adder");
    if (!added) {
      added = true;
      ev.Add(&c, &Listener::OnPing);
    }
  });
  ev.Add(&a, &Listener::OnPing);
  ev.Invoke();
  EXPECT_EQ(log, (std::vector<std::string>{"adder", "a"}));
  log.clear();
  ev.Invoke();
  EXPECT_EQ(log, (std::vector<std::string>{"adder", "a", "c"}));
}

TEST_F(EventTest, UnsubscribingDuringARaiseAffectsOnlyLaterRaises) {
  Event<> ev;
  ev.Add(&log, [&] {
    log.push_back("remover");
    ev.Remove(&c, &Listener::OnPing);  // a later entry: still called this time
    ev.Remove(&log);                   // itself: it is running already
  });
  ev.Add(&c, &Listener::OnPing);
  ev.Invoke();
  EXPECT_EQ(log, (std::vector<std::string>{"remover", "c"}));
  log.clear();
  ev.Invoke();
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(ev.empty());
}

TEST_F(EventTest, NestedRaiseSeesChangesMadeBeforeItBeganButTheOuterRaiseDoesNot) {
  Event<int> ev;
  ev.Add(&log, [&](int depth) {
    log.push_back("outer" + std::to_string(depth));
    if (depth == 0) {
      ev.Remove(&b, &Listener::OnInt);
      ev.Add(&c, &Listener::OnInt);
      ev.Invoke(1);
    }
  });
  ev.Add(&b, &Listener::OnInt);
  ev.Invoke(0);
  // Nested raise (1): b already gone, c already there. Outer raise (0): b was
  // there when it began, c was not.
  EXPECT_EQ(log, (std::vector<std::string>{"outer0", "outer1", "c1", "b0"}));
}

TEST_F(EventTest, RemovalInsideANestedRaiseDoesNotSkipTheOuterRaise) {
  Event<int> ev;
  ev.Add(&log, [&](int depth) {
    if (depth == 0) ev.Invoke(1);
  });
  ev.Add(&a, &Listener::OnInt);
  ev.Add(&b, &Listener::OnInt);
  ev.Add(&c, [&](int depth) {
    if (depth == 1) ev.Remove(&b, &Listener::OnInt);
  });
  ev.Invoke(0);
  EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "a0", "b0"}));
  log.clear();
  ev.Invoke(2);
  EXPECT_EQ(log, (std::vector<std::string>{"a2"}));
}

TEST_F(EventTest, AHandlerMayGrowTheListWhileItRuns) {
  // Growing the list moves its entries; the running callable must survive.
  Event<> ev;
  std::vector<Listener> many;
  many.reserve(64);
  for (int i = 0; i < 64; ++i) many.emplace_back(log, "m");
  std::string captured = "captured state that outlives the growth";
  ev.Add(&captured, [&, captured] {
    for (auto& l : many) ev.Add(&l, &Listener::OnPing);
    log.push_back(captured);
  });
  ev.Invoke();
  EXPECT_EQ(log, (std::vector<std::string>{captured}));
  EXPECT_EQ(ev.count(), 65u);
}

TEST_F(EventTest, AThrowingHandlerEndsThatRaiseOnly) {
  Event<int> ev;
  ev.Add(&a, &Listener::OnInt);
  ev.Add(&log, [&](int n) {
    ev.Remove(&c, &Listener::OnInt);  // made during the failing raise, must still hold
    if (n == 1) throw std::runtime_error("boom");
  });
  ev.Add(&b, &Listener::OnInt);
  ev.Add(&c, &Listener::OnInt);
  EXPECT_THROW(ev.Invoke(1), std::runtime_error);
  EXPECT_EQ(log, (std::vector<std::string>{"a1"}));
  EXPECT_EQ(ev.count(), 3u);
  log.clear();
  ev.Invoke(2);
  EXPECT_EQ(log, (std::vector<std::string>{"a2", "b2"}));
  // Later subscriptions still work on the list the failed raise left.
  ev.Add(&c, &Listener::OnInt);
  log.clear();
  ev.Invoke(3);
  EXPECT_EQ(log, (std::vector<std::string>{"a3", "b3", "c3"}));
}

TEST_F(EventTest, ClearingDuringARaiseLetsThatRaiseFinish) {
  // Tests reset the hub between cases; a reset from inside a handler must
  // not pull the list from under the running raise.
  Event<> ev;
  ev.Add(&log, [&] {
    log.push_back("clearer");
    ev.Clear();
  });
  ev.Add(&a, &Listener::OnPing);
  ev.Add(&b, &Listener::OnPing);
  ev.Invoke();
  EXPECT_EQ(log, (std::vector<std::string>{"clearer", "a", "b"}));
  EXPECT_TRUE(ev.empty());
  log.clear();
  ev.Invoke();
  EXPECT_TRUE(log.empty());
}

TEST_F(EventTest, GameEventsAreIndependentLists) {
  GameEvent::StartFight.Add(&a, &Listener::OnPing);
  GameEvent::RoundWin.Add(&b, &Listener::OnPing);
  GameEvent::StartFight.Invoke();
  EXPECT_EQ(log, (std::vector<std::string>{"a"}));
  GameEvent::ClearAllForTesting();
  GameEvent::StartFight.Invoke();
  GameEvent::RoundWin.Invoke();
  EXPECT_EQ(log, (std::vector<std::string>{"a"}));
}

}  // namespace
}  // namespace sl
