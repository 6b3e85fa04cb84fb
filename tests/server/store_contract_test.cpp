// What every store backend must do, run on the backend StoreFixture.h picks.
#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/server/StoreFixture.h"

namespace sls::test {
namespace {

constexpr int64_t kDay0 = 1'767'225'600'000;  // 2026-01-01

// Binary mode keeps the bytes as they are on disk, which the byte-for-byte comparison in the
// schema test relies on. A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// ---- players ----

TEST_F(StoreTest, SignInGivesEachDeviceOnePlayerForGood) {
  PlayerRow first, again, other;
  ASSERT_TRUE(store->SignIn("aa01", kDay0, first).ok());
  ASSERT_TRUE(store->SignIn("aa01", kDay0 + 5000, again).ok());
  ASSERT_TRUE(store->SignIn("bb02", kDay0 + 9000, other).ok());
  EXPECT_EQ(again.id, first.id);
  EXPECT_EQ(again.createdMs, kDay0) << "a later sign-in must not move the creation time";
  EXPECT_EQ(first.name, "Player " + std::to_string(first.id));
  EXPECT_NE(other.id, first.id);
  EXPECT_EQ(other.name, "Player " + std::to_string(other.id));

  PlayerRow read;
  ASSERT_TRUE(store->GetPlayer(other.id, read).ok());
  EXPECT_EQ(read.id, other.id);
  EXPECT_EQ(read.name, other.name);
  EXPECT_EQ(read.createdMs, kDay0 + 9000);
  // An id far above the two handed out stands for a player that does not exist.
  EXPECT_EQ(store->GetPlayer(other.id + 1000, read).code, StoreError::NotFound);

  // Three sign-ins came from two devices, so a repeated sign-in must not add a row.
  int64_t players = 0;
  ASSERT_TRUE(store->CountPlayers(players).ok());
  EXPECT_EQ(players, 2);

  Reopen();
  ASSERT_TRUE(store->SignIn("aa01", kDay0 + 99999, again).ok());
  EXPECT_EQ(again.id, first.id) << "the device's player must survive a restart";
}

// ---- ranks ----

struct RankCase {
  const char* name;
  std::vector<std::pair<char, int64_t>> reports;  // in the order they arrive
  std::map<char, int64_t> ranks;                  // 0: not ranked
};

TEST_F(StoreTest, BestTotalIsKeptAndTiesGoToWhoReachedItFirst) {
  // In "mixed", C reaches 300 before A does, so C is first and A second. D follows with 250, and B
  // keeps 200 in spite of the later 150. A rank of 0, as for C in "zero is a total", means the
  // player never reported and must not appear, whereas a reported total of 0 does earn a rank.
  const std::vector<RankCase> cases = {
      {"equal totals", {{'A', 100}, {'B', 100}}, {{'A', 1}, {'B', 2}}},
      {"reaching one's own best again keeps the first time", {{'B', 100}, {'A', 100}, {'B', 100}}, {{'B', 1}, {'A', 2}}},
      {"a lower report keeps the best", {{'A', 100}, {'B', 90}, {'A', 50}}, {{'A', 1}, {'B', 2}}},
      {"the first to reach, not the first to report", {{'A', 50}, {'B', 100}, {'A', 100}}, {{'B', 1}, {'A', 2}}},
      {"zero is a total", {{'B', 0}, {'A', 0}}, {{'B', 1}, {'A', 2}, {'C', 0}}},
      {"mixed",
       {{'C', 300}, {'A', 200}, {'B', 200}, {'D', 250}, {'A', 300}, {'B', 150}},
       {{'C', 1}, {'A', 2}, {'D', 3}, {'B', 4}}},
  };
  int run = 0;
  for (const RankCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    // Made in reverse so that player ids run against the letters: ids must not break ties.
    std::map<char, int64_t> ids;
    for (char p : {'D', 'C', 'B', 'A'}) ids[p] = NewPlayer(std::string("dev-") + p + std::to_string(run));
    int key = 0;
    for (auto [p, total] : c.reports) {
      EXPECT_EQ(Report(ids[p], "key-" + std::to_string(key++) + "-padding", total).status, ReportStatus::Ranked);
    }
    int64_t rankedCount = 0;
    std::map<char, int64_t> best;
    // The count check lets a first report stand as its own best. In C++17 the right side of an
    // assignment is evaluated first, so best[p] on the left has not yet added the entry when count
    // looks for it.
    for (auto [p, total] : c.reports) best[p] = std::max(best.count(p) ? best[p] : total, total);
    for (auto [p, rank] : c.ranks) {
      LeaderboardPage page = Page(ids[p]);
      if (rank == 0) {
        EXPECT_FALSE(page.me) << p;
        continue;
      }
      ++rankedCount;
      ASSERT_TRUE(page.me) << p;
      EXPECT_EQ(page.me->rank, rank) << p;
      EXPECT_EQ(page.me->total, best[p]) << p;
      // Stops the test before the index below could run past the rows; ranks start at 1 and rows
      // at 0.
      ASSERT_GE(page.top.size(), static_cast<size_t>(rank));
      EXPECT_EQ(page.top[rank - 1].player, ids[p]) << p;
    }
    // The page counts ranked players, not everyone signed in: "zero is a total" makes four players
    // but expects 2.
    EXPECT_EQ(Page(ids['A']).players, static_cast<int64_t>(best.size()));
    ++run;
  }
}

// Random reports against a model of the rules: best kept, ties by first reach.
TEST_F(StoreTest, RanksMatchAModelAfterRandomReports) {
  // 40 players fit within the 100 top rows asked for below, so one page can be compared with the
  // whole model.
  constexpr int kPlayers = 40, kReports = 600;
  std::vector<int64_t> ids;
  for (int i = 0; i < kPlayers; ++i) ids.push_back(NewPlayer("model-" + std::to_string(i)));
  struct Best {
    // -1 marks a player with no report yet, so that a first total of 0 still counts as an
    // improvement.
    int64_t total = -1, reached = 0;
  };
  std::vector<Best> model(kPlayers);
  std::mt19937 rng(5);
  // Nine values shared by 40 players force many ties. Neighbours such as 65535 and 65536, or
  // 99,999,999 and 100,000,000, would show an order that breaks where a number grows by a byte or
  // a digit.
  const std::vector<int64_t> common = {0, 1, 7, 128, 1000, 65535, 65536, 99'999'999, 100'000'000};
  for (int i = 0; i < kReports; ++i) {
    int who = static_cast<int>(rng() % kPlayers);
    // About two thirds of the reports take a common value; the rest are spread over 0 to
    // 100,000,000 inclusive.
    int64_t total = rng() % 3 ? common[rng() % common.size()] : static_cast<int64_t>(rng() % 100'000'001);
    Report(ids[who], "model-key-" + std::to_string(i), total);
    // The comparison is strict, so equalling one's own best keeps the earlier reached, the same
    // rule the store has to follow.
    if (total > model[who].total) model[who] = {total, i};
  }
  std::vector<int> order;
  for (int i = 0; i < kPlayers; ++i) {
    if (model[i].total >= 0) order.push_back(i);
  }
  // reached holds the index of a report, which belongs to one player only, so two players never
  // compare equal and the expected order is unambiguous.
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    return model[a].total != model[b].total ? model[a].total > model[b].total : model[a].reached < model[b].reached;
  });
  LeaderboardPage full = Page(ids[0], 100, 0);
  ASSERT_EQ(full.players, static_cast<int64_t>(order.size()));
  ASSERT_EQ(full.top.size(), order.size());
  for (size_t r = 0; r < order.size(); ++r) {
    SCOPED_TRACE("rank " + std::to_string(r + 1));
    EXPECT_EQ(full.top[r].player, ids[order[r]]);
    EXPECT_EQ(full.top[r].total, model[order[r]].total);
    LeaderboardPage page = Page(ids[order[r]], 0, 3);
    ASSERT_TRUE(page.me);
    EXPECT_EQ(page.me->rank, static_cast<int64_t>(r + 1));
    // The expected window is three rows either side, cut off at the ends of the board. For r = 1
    // on a board of 40 it is indexes 0 to 4, ranks 1 to 5; for r = 39 it is 36 to 39. The test on
    // r comes before the subtraction because size_t would wrap below zero.
    size_t from = r >= 3 ? r - 3 : 0, to = std::min(order.size(), r + 4);
    ASSERT_EQ(page.around.size(), to - from);
    for (size_t k = from; k < to; ++k) {
      EXPECT_EQ(page.around[k - from].player, ids[order[k]]);
      EXPECT_EQ(page.around[k - from].rank, static_cast<int64_t>(k + 1));
    }
  }
}

// ---- plausibility ----

// Growth may not exceed the client milliseconds since the previous report;
// a first report may be at most 100. Records what it was shown.
struct GrowthCheck {
  std::vector<std::optional<LastReport>> seen;
  // The returned function holds this, so the GrowthCheck must stay alive and in place for as long
  // as the function may be called.
  PlausibilityCheck fn() {
    return [this](const LastReport* previous, const ScoreReport& r) -> std::string {
      // A null previous means there is no base yet and is recorded as nullopt, so the test can
      // tell it apart from a base of zeros.
      seen.push_back(previous ? std::optional<LastReport>(*previous) : std::nullopt);
      if (!previous) return r.total <= 100 ? "" : "first report too high";
      // From 10 at time 0, a total of 5000 at time 10 grows by 4990 in 10 ms and is refused, while
      // 30 at time 40 grows by 20 and passes. A falling total gives a negative growth, which
      // passes as long as time does not run backwards.
      return r.total - previous->total <= r.clientMs - previous->clientMs ? "" : "grew too fast";
    };
  }
};

// The third step is the heart of the table: it is checked against {10, 0}, not against the refused
// {5000, 10}, because otherwise a kept-aside report could serve as the base for the next. The
// fourth step shows that a plausible total below the best is still accepted as Ranked, though the
// best stays 30.
TEST_F(StoreTest, ImplausibleReportsAreKeptAsideAndNeverBecomeTheBase) {
  int64_t a = NewPlayer("aa"), b = NewPlayer("bb");
  struct Step {
    const char* key;
    int64_t total, clientMs;
    ReportStatus status;
    std::optional<LastReport> previous;  // what the check must be shown
  };
  const std::vector<Step> steps = {
      {"a-report-0000001", 10, 0, ReportStatus::Ranked, std::nullopt},
      {"a-report-0000002", 5000, 10, ReportStatus::KeptAside, LastReport{10, 0}},
      {"a-report-0000003", 30, 40, ReportStatus::Ranked, LastReport{10, 0}},
      {"a-report-0000004", 20, 50, ReportStatus::Ranked, LastReport{30, 40}},
  };
  GrowthCheck check;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.key);
    ReportOutcome o = Report(a, s.key, s.total, s.clientMs, check.fn());
    EXPECT_EQ(o.status, s.status);
    // A reason is given exactly when the report was kept aside.
    EXPECT_EQ(o.reason.empty(), s.status == ReportStatus::Ranked) << o.reason;
    // back() below needs at least one recorded call, so this also proves that the store ran the
    // check.
    ASSERT_FALSE(check.seen.empty());
    ASSERT_EQ(check.seen.back().has_value(), s.previous.has_value());
    if (s.previous) {
      EXPECT_EQ(check.seen.back()->total, s.previous->total);
      EXPECT_EQ(check.seen.back()->clientMs, s.previous->clientMs);
    }
  }
  EXPECT_EQ(Report(b, "b-report-0000001", 500, 7, check.fn()).status, ReportStatus::KeptAside);

  LeaderboardPage page = Page(a);
  ASSERT_TRUE(page.me);
  EXPECT_EQ(page.me->total, 30) << "a kept-aside total must not be ranked";
  EXPECT_EQ(page.players, 1);
  EXPECT_FALSE(Page(b).me) << "a player with only kept-aside reports is not ranked";

  std::vector<KeptAsideRow> kept;
  ASSERT_TRUE(store->KeptAside(10, kept).ok());
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].player, b) << "newest first";
  EXPECT_EQ(kept[0].reason, "first report too high");
  EXPECT_EQ(kept[1].player, a);
  EXPECT_EQ(kept[1].key, "a-report-0000002");
  EXPECT_EQ(kept[1].total, 5000);
  EXPECT_EQ(kept[1].clientMs, 10);
  // Report is given a single time, 10 here, and the row is expected to show it both as client and
  // as receive time.
  EXPECT_EQ(kept[1].receivedMs, 10);
  EXPECT_EQ(kept[1].reason, "grew too fast");
  // kept still holds two rows from the call above, so a size of 1 shows that the call replaces the
  // list as well as obeying the limit.
  ASSERT_TRUE(store->KeptAside(1, kept).ok());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].player, b);
}

// ---- exactly once ----

TEST_F(StoreTest, EachReportIsStoredOnceByItsKey) {
  int64_t a = NewPlayer("aa"), b = NewPlayer("bb");
  // Sends one batch, expects the call itself to succeed, and reduces the outcomes to their
  // statuses, in the order of the reports.
  auto send = [&](int64_t player, const std::vector<ScoreReport>& reports, const PlausibilityCheck& check = nullptr) {
    std::vector<ReportOutcome> outcomes;
    StoreStatus st = store->ReportScores(player, reports, check, outcomes);
    EXPECT_TRUE(st.ok()) << st.message;
    std::vector<ReportStatus> statuses;
    for (const auto& o : outcomes) statuses.push_back(o.status);
    return statuses;
  };
  using RS = ReportStatus;
  // The repeated key is caught inside a single batch too: its 999 is dropped, so the best stays
  // 100. The third report scores lower but has a new key, so it is Ranked.
  EXPECT_EQ(send(a, {{"k1-aaaaaaaaaaaaa", 100, 1, 1}, {"k1-aaaaaaaaaaaaa", 999, 2, 2}, {"k2-aaaaaaaaaaaaa", 50, 3, 3}}),
            (std::vector<RS>{RS::Ranked, RS::Duplicate, RS::Ranked}));
  // Like a client that never got the answer and sends everything again: the call succeeds and
  // stores nothing new.
  EXPECT_EQ(send(a, {{"k1-aaaaaaaaaaaaa", 100, 1, 1}, {"k2-aaaaaaaaaaaaa", 50, 3, 3}}),
            (std::vector<RS>{RS::Duplicate, RS::Duplicate}));
  EXPECT_EQ(Page(a).me->total, 100) << "a duplicate key must not replace the stored total";
  EXPECT_EQ(send(b, {{"k1-aaaaaaaaaaaaa", 70, 1, 1}}), (std::vector<RS>{RS::Ranked})) << "keys are per player";

  // A kept-aside report repeated stays one row, its duplicate tells the first reason.
  PlausibilityCheck never = [](const LastReport*, const ScoreReport&) { return std::string("nope"); };
  std::vector<ReportOutcome> outcomes;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(store->ReportScores(a, {{"k3-aaaaaaaaaaaaa", 7, 4, 4}}, never, outcomes).ok());
  }
  // The same vector went through both calls, so one entry means each call starts its outcomes
  // afresh.
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].status, RS::Duplicate);
  EXPECT_EQ(outcomes[0].reason, "nope");
  std::vector<KeptAsideRow> kept;
  ASSERT_TRUE(store->KeptAside(10, kept).ok());
  EXPECT_EQ(kept.size(), 1u);

  // A batch that fails stores none of its reports.
  EXPECT_FALSE(store->ReportScores(b, {{"k9-aaaaaaaaaaaaa", 5000, 5, 5}, {"", 1, 6, 6}}, nullptr, outcomes).ok());
  // The empty key made the batch above fail. Had its first report been stored all the same, this
  // one would come back as Duplicate.
  EXPECT_EQ(send(b, {{"k9-aaaaaaaaaaaaa", 5000, 5, 5}}), (std::vector<RS>{RS::Ranked}));
  // The sum is larger than either id, so it names no player.
  EXPECT_EQ(store->ReportScores(a + b + 100, {{"k1-aaaaaaaaaaaaa", 1, 1, 1}}, nullptr, outcomes).code,
            StoreError::NotFound);

  Reopen();
  EXPECT_EQ(send(a, {{"k1-aaaaaaaaaaaaa", 100, 1, 1}}), (std::vector<RS>{RS::Duplicate})) << "keys survive a restart";
}

// ---- the page around me ----

TEST_F(StoreTest, PageAroundMeAtTheEdges) {
  // Ranks 1..7; ranks 2-4 share a total and are ordered by who reached it first.
  const std::vector<int64_t> totals = {70, 60, 60, 60, 30, 20, 10};
  // Filled in rank order, so ids[r - 1] and totals[r - 1] belong to rank r throughout the test.
  std::vector<int64_t> ids;
  for (size_t i = 0; i < totals.size(); ++i) ids.push_back(NewPlayer("dev" + std::to_string(i)));
  int64_t idle = NewPlayer("idle");
  // Report from the bottom up so the order of arrival differs from the rank order
  // except inside the tie.
  for (size_t i = totals.size(); i-- > 0;) {
    // Going down from i = 6, the players arrive as indexes 6, 5, 4, 1, 2, 3, 0. Inside the tie 4 -
    // i turns the order round, so index 1 reaches 60 first and takes rank 2.
    size_t who = (i >= 1 && i <= 3) ? 4 - i : i;  // the tie arrives as rank 2, 3, 4
    Report(ids[who], "key-rank-" + std::to_string(who + 1), totals[who]);
  }
  struct Case {
    const char* name;
    int meRank;  // 0: the idle player
    int top, around;
    std::vector<int64_t> topRanks, aroundRanks;
  };
  // around counts rows on each side of the player and is cut at the ends of the board: rank 7 with
  // 2 around gives 5, 6, 7. With 0 around the player's own row is still there, and an unranked
  // player gets the top rows but none around.
  const std::vector<Case> cases = {
      {"first", 1, 3, 2, {1, 2, 3}, {1, 2, 3}},
      {"last", 7, 3, 2, {1, 2, 3}, {5, 6, 7}},
      {"middle, inside the tie", 3, 1, 2, {1}, {1, 2, 3, 4, 5}},
      {"just after the tie", 5, 1, 1, {1}, {4, 5, 6}},
      {"no rows around", 4, 0, 0, {}, {4}},
      {"wider than the board", 4, 100, 25, {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7}},
      {"not ranked", 0, 2, 2, {1, 2}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int64_t me = c.meRank ? ids[c.meRank - 1] : idle;
    LeaderboardPage page = Page(me, c.top, c.around);
    EXPECT_EQ(page.players, 7);
    // A failed ASSERT inside the lambda leaves only the lambda; the test goes on with the next
    // check.
    auto check = [&](const std::vector<RankRow>& rows, const std::vector<int64_t>& ranks) {
      ASSERT_EQ(rows.size(), ranks.size());
      for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].rank, ranks[i]);
        EXPECT_EQ(rows[i].player, ids[ranks[i] - 1]) << "rank " << ranks[i];
        EXPECT_EQ(rows[i].total, totals[ranks[i] - 1]);
        EXPECT_EQ(rows[i].name, "Player " + std::to_string(ids[ranks[i] - 1]));
      }
    };
    check(page.top, c.topRanks);
    check(page.around, c.aroundRanks);
    // Also guards the reads below, since page.me is empty for the idle player.
    ASSERT_EQ(page.me.has_value(), c.meRank != 0);
    if (page.me) {
      EXPECT_EQ(page.me->rank, c.meRank);
      EXPECT_EQ(page.me->player, me);
    }
  }
  // A negative row count is refused with an error rather than taken as zero.
  LeaderboardPage page;
  EXPECT_EQ(store->Leaderboard(ids[0], -1, 2, page).code, StoreError::Invalid);
}

// ---- events ----

TEST_F(StoreTest, EventBatchesAreStoredOnceAndReadBackInOrder) {
  int64_t a = NewPlayer("aa"), b = NewPlayer("bb");
  // The third value holds a quote and SQL text, which must come back unchanged as plain data. The
  // rows also cover an empty value and a set clamped flag.
  const std::vector<EventRow> first = {
      {"level", "level_state", "start", kDay0 + 1, false},
      {"level", "level_state", "pass", kDay0 + 2, false},
      {"shop", "buy_item", "x'); DROP TABLE events; --", kDay0 + 3, true},
      {"ads", "ads_init", "", kDay0 + 4, false},
  };
  // Starts as true so that the false expected below must have been written by the call.
  bool duplicate = true;
  ASSERT_TRUE(store->AddEvents(a, "batch-0000000001", first, kDay0 + 100, duplicate).ok());
  EXPECT_FALSE(duplicate);
  // The key alone decides: this batch has other contents, yet it is reported as a duplicate and
  // its event is not stored.
  ASSERT_TRUE(store->AddEvents(a, "batch-0000000001", {{"level", "level_state", "fail", 5, false}}, kDay0 + 200,
                               duplicate)
                  .ok());
  EXPECT_TRUE(duplicate);
  ASSERT_TRUE(store->AddEvents(b, "batch-0000000001", {{"level", "level_state", "fail", kDay0 + 9, false}},
                               kDay0 + 300, duplicate)
                  .ok());
  EXPECT_FALSE(duplicate) << "keys are per player";
  EXPECT_EQ(store->AddEvents(a + b + 100, "batch-0000000002", first, kDay0, duplicate).code, StoreError::NotFound);

  std::vector<StoredEvent> all;
  ASSERT_TRUE(store->ForEachEvent(0, [&](const StoredEvent& e) { all.push_back(e); }).ok());
  // Four events from the first batch and one from b; the duplicate batch and the one for an
  // unknown player add nothing.
  ASSERT_EQ(all.size(), 5u);
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(all[i].player, a);
    EXPECT_EQ(all[i].name, first[i].name);
    EXPECT_EQ(all[i].param, first[i].param);
    EXPECT_EQ(all[i].value, first[i].value);
    EXPECT_EQ(all[i].clientMs, first[i].clientMs);
    EXPECT_EQ(all[i].receivedMs, kDay0 + 100);
    EXPECT_EQ(all[i].clamped, first[i].clamped);
  }
  EXPECT_EQ(all[4].player, b);
  EXPECT_EQ(all[4].value, "fail");

  std::vector<int64_t> later;
  // The limit applies to the receive time, not the client time. The first batch arrived at +100
  // and drops out, while b's event arrived at +300 and stays, though its client time is only +9.
  ASSERT_TRUE(store->ForEachEvent(kDay0 + 101, [&](const StoredEvent& e) { later.push_back(e.player); }).ok());
  EXPECT_EQ(later, std::vector<int64_t>{b});
}

// ---- backups and transfer codes ----

TEST_F(StoreTest, BackupVersionsConflictsAndForce) {
  int64_t a = NewPlayer("aa");
  const std::map<std::string, std::string> v1 = {{"preferences.json", "{\"a\":1}"}};
  // The explicit length of 4 matters: without it the string would end at the leading NUL and the
  // test would save an empty file instead of raw bytes.
  const std::map<std::string, std::string> v2 = {{"preferences.json", "{\"a\":2}"},
                                                 {"fakeplayer.dat", std::string("\0\x01\xff\xfe", 4)}};
  const std::map<std::string, std::string> v3 = {{"leaderboard.json", ""}};
  const int64_t expires = kDay0 + 86'400'000;
  int64_t version = 0;
  // The second argument is the version the caller last knew, 0 when there is none. A save goes
  // through when it matches the stored version and then raises it by one.
  ASSERT_TRUE(store->SaveBackup(a, 0, false, v1, kDay0, "AAAA-BBBB", expires, version).ok());
  EXPECT_EQ(version, 1);
  ASSERT_TRUE(store->SaveBackup(a, 1, false, v2, kDay0 + 10, "CCCC-DDDD", expires, version).ok());
  EXPECT_EQ(version, 2);

  // The stored version is 2 by now, so a save that still builds on 1 must be refused and leave
  // both files and code untouched, which the restores below confirm.
  StoreStatus st = store->SaveBackup(a, 1, false, v3, kDay0 + 20, "EEEE-FFFF", expires, version);
  EXPECT_EQ(st.code, StoreError::Conflict);
  EXPECT_EQ(version, 2) << "a conflict tells the stored version";

  Backup got;
  EXPECT_EQ(store->Restore("AAAA-BBBB", "dd", kDay0 + 30, got).code, StoreError::NotFound)
      << "a new backup replaces the previous code";
  EXPECT_EQ(store->Restore("EEEE-FFFF", "dd", kDay0 + 30, got).code, StoreError::NotFound)
      << "a refused backup binds no code";
  ASSERT_TRUE(store->Restore("CCCC-DDDD", "dd", kDay0 + 30, got).ok());
  EXPECT_EQ(got.version, 2);
  EXPECT_EQ(got.savedMs, kDay0 + 10);
  EXPECT_EQ(got.files, v2) << "raw bytes come back as saved";
  EXPECT_EQ(got.player, a);

  // The same outdated base of 1 goes through with force set, and the version continues from the
  // stored 2 to 3 rather than from the base.
  ASSERT_TRUE(store->SaveBackup(a, 1, true, v3, kDay0 + 40, "EEEE-FFFF", expires, version).ok());
  EXPECT_EQ(version, 3);
  ASSERT_TRUE(store->Restore("eeeeffff", "dd", kDay0 + 50, got).ok()) << "case and dash do not matter";
  EXPECT_EQ(got.version, 3);
  EXPECT_EQ(got.files, v3) << "files of the previous backup must not linger";

  EXPECT_EQ(store->SaveBackup(a + 100, 0, false, v1, kDay0, "GGGG-HHHH", expires, version).code,
            StoreError::NotFound);
}

TEST_F(StoreTest, TransferCodesExpireAndBelongToOnePlayer) {
  int64_t a = NewPlayer("aa"), b = NewPlayer("bb");
  const int64_t expires = kDay0 + 1000;
  int64_t version = 0;
  ASSERT_TRUE(store->SaveBackup(a, 0, false, {{"preferences.json", "{}"}}, kDay0, "K7PM-Q2XD", expires, version).ok());
  struct Case {
    const char* code;
    int64_t now;
    StoreError result;
  };
  // The expiry is exclusive: with a lifetime of 1000 the code works at +999 and no longer at
  // +1000. The first two rows both succeed, so a restore does not use the code up.
  const std::vector<Case> cases = {
      {"K7PM-Q2XD", expires - 1, StoreError::None},
      {"k7pm-q2xd", kDay0, StoreError::None},
      {"K7PM-Q2XD", expires, StoreError::NotFound},
      {"K7PM-Q2XE", kDay0, StoreError::NotFound},
      {"", kDay0, StoreError::NotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " at +" + std::to_string(c.now - kDay0));
    Backup got;
    EXPECT_EQ(store->Restore(c.code, "restorer", c.now, got).code, c.result);
  }
  // One millisecond before the expiry the code still belongs to a, so b cannot bind it. At the
  // expiry itself, in the next call, it is free.
  StoreStatus st =
      store->SaveBackup(b, 0, false, {{"preferences.json", "{}"}}, expires - 1, "K7PM-Q2XD", expires + 5, version);
  EXPECT_FALSE(st.ok()) << "another player's live code cannot be taken";
  ASSERT_TRUE(
      store->SaveBackup(b, 0, false, {{"preferences.json", "{}"}}, expires, "K7PM-Q2XD", expires + 5, version).ok())
      << "an expired code can be given again";
  Backup got;
  // b's code runs until +1005, so +1001 is in time, and the backup found must be b's, not a's
  // older one.
  ASSERT_TRUE(store->Restore("K7PM-Q2XD", "restorer", expires + 1, got).ok());
  EXPECT_EQ(got.player, b);
}

TEST_F(StoreTest, RestoreJoinsTheDeviceToTheBackedUpPlayer) {
  int64_t a = NewPlayer("phone-a"), b = NewPlayer("phone-b");
  // Gives b a score before its device moves over, so the end of the test can show that the score
  // is neither lost nor merged into a.
  Report(b, "b-score-00000001", 40);
  int64_t version = 0;
  ASSERT_TRUE(store->SaveBackup(a, 0, false, {{"preferences.json", "{}"}}, kDay0, "K7PM-Q2XD", kDay0 + 1000, version)
                  .ok());
  Backup got;
  // phone-b already has a player and is moved to a; phone-new, in the next call, has none and is
  // attached directly.
  ASSERT_TRUE(store->Restore("K7PM-Q2XD", "phone-b", kDay0 + 1, got).ok());
  ASSERT_TRUE(store->Restore("K7PM-Q2XD", "phone-new", kDay0 + 2, got).ok());
  EXPECT_EQ(got.player, a);
  for (const char* device : {"phone-a", "phone-b", "phone-new"}) {
    PlayerRow row;
    ASSERT_TRUE(store->SignIn(device, kDay0 + 3, row).ok());
    EXPECT_EQ(row.id, a) << device;
  }
  int64_t players = 0;
  ASSERT_TRUE(store->CountPlayers(players).ok());
  EXPECT_EQ(players, 2) << "a restoring device makes no new player";
  Report(a, "a-score-00000001", 10);
  EXPECT_EQ(Page(a).me->total, 10) << "the joined device's scores count for the backed-up player";
  EXPECT_EQ(Page(b).me->total, 40) << "the old player's row stays";
}

// ---- concurrency ----

TEST_F(StoreTest, ConcurrentWritersLeaveExactRanks) {
  constexpr int kThreads = 8, kPerThread = 4, kReports = 30;
  std::vector<std::vector<int64_t>> players(kThreads);
  // Sized before the threads start, so each thread writes to its own slot and needs no lock.
  // failures and rankedContested are shared by all and therefore atomic.
  std::vector<int64_t> shared(kThreads), contested(kThreads);
  std::atomic<int> failures{0}, rankedContested{0};
  {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        PlayerRow row;
        // Errors are only counted here and checked after the join, because a fatal assertion in a
        // worker would end that thread's function, not the test.
        if (!store->SignIn("shared-device", kDay0, row).ok()) ++failures;
        shared[t] = row.id;
        if (!store->SignIn("contested-device", kDay0, row).ok()) ++failures;
        contested[t] = row.id;
        for (int p = 0; p < kPerThread; ++p) {
          if (!store->SignIn("dev-" + std::to_string(t) + "-" + std::to_string(p), kDay0, row).ok()) ++failures;
          players[t].push_back(row.id);
        }
        std::vector<ReportOutcome> outcomes;
        for (int i = 1; i <= kReports; ++i) {
          for (int p = 0; p < kPerThread; ++p) {
            // Final best 1000 + 10 * (player index): every best differs.
            int64_t total = i == kReports ? 1000 + 10 * (t * kPerThread + p) : i * 10;
            std::string key = "r-" + std::to_string(t) + "-" + std::to_string(p) + "-" + std::to_string(i);
            // The last round decides the rank: thread 2, player 1 has index 9 and ends on 1090.
            // The rounds before it send 10 to 290, below every final total.
            if (!store->ReportScores(players[t][p], {{key, total, i, i}}, nullptr, outcomes).ok()) ++failures;
          }
          // Every thread sends the same keys for one player: each is stored once.
          std::string key = "contested-key-" + std::to_string(i);
          if (!store->ReportScores(contested[t], {{key, i, i, i}}, nullptr, outcomes).ok()) ++failures;
          // Eight threads send the same 30 keys, so each key should come back as Ranked to one of
          // them and as Duplicate to the other seven: 30 in all, not 240.
          if (!outcomes.empty() && outcomes[0].status == ReportStatus::Ranked) ++rankedContested;
          // Reads run in between the writes; only their success is checked here, as the ranks are
          // still changing.
          LeaderboardPage page;
          if (!store->Leaderboard(players[t][0], 10, 2, page).ok()) ++failures;
        }
      });
    }
    for (auto& th : threads) th.join();
  }
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(rankedContested.load(), kReports);
  EXPECT_EQ(std::set<int64_t>(shared.begin(), shared.end()).size(), 1u) << "one device, one player";
  EXPECT_EQ(std::set<int64_t>(contested.begin(), contested.end()).size(), 1u);

  // 32 players with their own scores plus the contested one make 33. The player of shared-device
  // never reports and so is not counted.
  const int64_t ranked = kThreads * kPerThread + 1;  // the contested player too
  for (int t = 0; t < kThreads; ++t) {
    for (int p = 0; p < kPerThread; ++p) {
      int index = t * kPerThread + p;
      LeaderboardPage page = Page(players[t][p], 0, 1);
      ASSERT_TRUE(page.me);
      EXPECT_EQ(page.players, ranked);
      EXPECT_EQ(page.me->total, 1000 + 10 * index);
      // A higher index has a higher total: index 31 is first and index 0 is 32nd. The contested
      // player's best is only 30, which puts it last at 33.
      EXPECT_EQ(page.me->rank, kThreads * kPerThread - index);
    }
  }
  EXPECT_EQ(Page(contested[0]).me->rank, ranked);
}

// ---- durability ----

// A writer killed with SIGKILL: every write it was told was stored is there
// after a restart, the one in flight at most once.
TEST_F(StoreTest, AcknowledgedWritesSurviveAKilledWriter) {
  int64_t player = NewPlayer("killed-writer");
  // Closed before the fork, because an open SQLite connection must not be carried into a child
  // process. The child opens a store of its own.
  store.reset();
  int acks[2];
  ASSERT_EQ(pipe(acks), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(acks[0]);
    std::string error;
    auto writer = OpenStore(backend->Url(), backend->RedisUrl(), error);
    // _exit ends the child without running the test framework's exit work or the parent's
    // destructors a second time. The codes 2 to 5 tell which step failed.
    if (!writer) _exit(2);
    std::vector<ReportOutcome> outcomes;
    bool duplicate = false;
    for (int32_t i = 0;; ++i) {
      std::string key = "killed-key-" + std::to_string(i);
      if (!writer->ReportScores(player, {{key, i, i, i}}, nullptr, outcomes).ok()) _exit(3);
      if (!writer->AddEvents(player, key, {{"level", "level_state", "pass", i, false}}, i, duplicate).ok()) _exit(4);
      // The index goes out only after both the report and the event have been confirmed, so a
      // number in the pipe vouches for both.
      if (write(acks[1], &i, sizeof i) != sizeof i) _exit(5);
    }
  }
  // The parent has to give up its copy of the write end; otherwise the draining loop below would
  // never see the end of the pipe and would hang once the child is dead.
  close(acks[1]);
  // acked is the highest index confirmed. The indexes count up from 0, so it stands for acked + 1
  // confirmed rounds.
  int32_t acked = -1, got = 0;
  while (acked < 150 && read(acks[0], &got, sizeof got) == sizeof got) acked = got;
  kill(child, SIGKILL);
  int wstatus = 0;
  waitpid(child, &wstatus, 0);
  // Acknowledgements still in the pipe count too: the writer went on until the kill landed.
  while (read(acks[0], &got, sizeof got) == sizeof got) acked = got;
  close(acks[0]);
  // A child that left through _exit was not ended by a signal, so a failed write in the child
  // shows up here with its code.
  ASSERT_TRUE(WIFSIGNALED(wstatus)) << "the writer stopped early: exit " << WEXITSTATUS(wstatus);
  ASSERT_GE(acked, 150);

  Open();
  std::vector<ReportOutcome> outcomes;
  for (int32_t i = 0; i <= acked; ++i) {
    // Sending the same key again is the probe: Duplicate means the report was there after the
    // restart, Ranked would mean it had been lost and was stored only now.
    ASSERT_TRUE(store->ReportScores(player, {{"killed-key-" + std::to_string(i), i, i, i}}, nullptr, outcomes).ok());
    ASSERT_EQ(outcomes[0].status, ReportStatus::Duplicate) << "acknowledged report " << i << " was lost";
  }
  // Each event carries its index as client time, so the map counts how often each one was stored.
  std::map<int64_t, int> seen;
  ASSERT_TRUE(store->ForEachEvent(0, [&](const StoredEvent& e) { ++seen[e.clientMs]; }).ok());
  ASSERT_GE(seen.size(), static_cast<size_t>(acked + 1));
  // One more than the confirmed events is allowed, for the round cut off by the kill: with acked
  // at 150, events 0 to 150 must be there and 151 may be, which gives 151 or 152.
  EXPECT_LE(seen.size(), static_cast<size_t>(acked + 2));
  for (auto [time, count] : seen) EXPECT_EQ(count, 1) << "event " << time;
}

// ---- schema ----

TEST_F(StoreTest, SchemaIsCurrentWhenFreshAndKeptOnReopen) {
  int version = store->SchemaVersion();
  EXPECT_GE(version, 1);
  int64_t a = NewPlayer("aa");
  Report(a, "key-000000000001", 5);
  Reopen();
  EXPECT_EQ(store->SchemaVersion(), version);
  ASSERT_TRUE(Page(a).me);
  EXPECT_EQ(Page(a).me->total, 5);
}

TEST_F(StoreTest, NewerSchemaIsRefusedWithoutWriting) {
  int known = store->SchemaVersion();
  NewPlayer("aa");
  // Closed first, so that the test's own connection cannot change the file between the two
  // readings compared below.
  store.reset();
  std::string error;
  if (!backend->ForceSchemaVersion(known + 1, error)) GTEST_SKIP() << "backend cannot force a version: " << error;
  std::string before;
  std::string path;
  // Only the SQLite backend has a file to compare. For others path stays empty and just the
  // refusal and its message are checked.
  if (auto* sqlite = dynamic_cast<SqliteTestBackend*>(backend.get())) {
    path = sqlite->File();
    before = ReadFile(path);
  }
  store = OpenStore(backend->Url(), backend->RedisUrl(), error);
  EXPECT_FALSE(store);
  EXPECT_NE(error.find("has schema version " + std::to_string(known + 1) + "; this server knows up to " +
                       std::to_string(known) + ": upgrade the server"),
            std::string::npos)
      << error;
  if (!path.empty()) {
    EXPECT_EQ(error.find("the database at " + path), 0u) << error;
    EXPECT_EQ(ReadFile(path), before) << "a refused database must not be written";
  }
  // Puts the known version back so that the store can be opened again and the player made at the
  // start can be counted.
  ASSERT_TRUE(backend->ForceSchemaVersion(known, error)) << error;
  Open();
  int64_t players = 0;
  ASSERT_TRUE(store->CountPlayers(players).ok());
  EXPECT_EQ(players, 1);
}

}  // namespace
}  // namespace sls::test
