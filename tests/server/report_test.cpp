// The operator's figures from a small history of events across days, and the
// renderers and routes that show them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "server/report/Report.h"
#include "tests/server/StoreFixture.h"

namespace sls {
namespace {

constexpr int64_t kDay0 = 20819;  // 2027-01-01
constexpr int64_t kDayMs = 86400000;

int64_t At(int day, int hour, int minute = 0) {
  return (kDay0 + day) * kDayMs + (hour * 60 + minute) * 60000LL;
}

StoredEvent Game(int64_t player, const char* value, int64_t ms) {
  return {player, "level", "level_state", value, ms, ms + 1000, false};
}
StoredEvent Shop(int64_t player, int64_t ms, bool clamped = false) {
  return {player, "shop", "shop_open", "normal_shop", ms, ms, clamped};
}

// Five players over eight days, written the way a server may list them: not
// in time order, one batch delivered late.
std::vector<StoredEvent> History() {
  return {
      // 1: two games on day 0, back on day 1 and day 7.
      Game(1, "start", At(0, 10)), Game(1, "pass", At(0, 10, 5)), Game(1, "start", At(0, 11)),
      Game(1, "fail", At(0, 11, 10)), Game(1, "start", At(1, 9)), Game(1, "pass", At(1, 9, 4)), Shop(1, At(7, 8)),
      // 2: only the shop on day 0; on day 2 abandons a first game, then loses the next.
      Shop(2, At(0, 12)), Game(2, "start", At(2, 8)), Game(2, "start", At(2, 8, 30)), Game(2, "fail", At(2, 8, 40)),
      // 3: an old client's "pass" without a start, then a first game it finishes.
      Game(3, "pass", At(1, 7)), Game(3, "start", At(1, 8)), Game(3, "pass", At(1, 8, 6)),
      // 4: a first game across midnight; its end counts on day 2.
      Game(4, "start", At(1, 23, 59)), Game(4, "pass", At(2, 0, 3)),
      // 5: its batch arrives newest first, with a clamped shop visit.
      Shop(5, At(3, 12), true), Game(5, "pass", At(3, 11)), Game(5, "start", At(3, 11)),
      Game(5, "fail", At(3, 10, 30)), Game(5, "start", At(3, 10)),
      // 1 again, an unrelated level value that is not a game.
      {1, "level", "level_state", "skip", At(7, 9), At(7, 9), false},
  };
}

struct DayCase {
  int day;
  int64_t active, fresh, started, won, lost, firstStarted, firstFinished, events, clamped;
  std::optional<double> win, firstGame, day1, day7;
};

TEST(Report, DailyFiguresFromEventsAcrossDays) {
  const Report report = BuildReport(History(), 9, {}, At(8, 12), 30);
  ASSERT_EQ(report.days.size(), 9u);  // day 0 to today, no gaps
  EXPECT_EQ(report.players, 9);
  EXPECT_EQ(report.eventsRead, static_cast<int64_t>(History().size()));

  const std::vector<DayCase> cases = {
      // day active new started won lost 1st-started 1st-finished events clamped win first d1 d7
      {0, 2, 2, 2, 1, 1, 1, 1, 5, 0, 0.5, 1.0, 0.5, 0.5},
      {1, 3, 2, 3, 3, 0, 2, 2, 6, 0, 1.0, 1.0, 0.5, std::nullopt},
      {2, 2, 0, 2, 1, 1, 1, 0, 4, 0, 0.5, 0.0, std::nullopt, std::nullopt},
      {3, 1, 1, 2, 1, 1, 1, 1, 5, 1, 0.5, 1.0, 0.0, std::nullopt},
      {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {7, 1, 0, 0, 0, 0, 0, 0, 2, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {8, 0, 0, 0, 0, 0, 0, 0, 0, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const DayCase& c : cases) {
    SCOPED_TRACE("day " + std::to_string(c.day));
    const DayFigures& f = report.days[static_cast<size_t>(c.day)];
    EXPECT_EQ(f.date, DayDate(kDay0 + c.day));
    EXPECT_EQ(f.activePlayers, c.active);
    EXPECT_EQ(f.newPlayers, c.fresh);
    EXPECT_EQ(f.gamesStarted, c.started);
    EXPECT_EQ(f.gamesWon, c.won);
    EXPECT_EQ(f.gamesLost, c.lost);
    EXPECT_EQ(f.firstGamesStarted, c.firstStarted);
    EXPECT_EQ(f.firstGamesFinished, c.firstFinished);
    EXPECT_EQ(f.events, c.events);
    EXPECT_EQ(f.clampedEvents, c.clamped);
    EXPECT_EQ(f.winRate, c.win);
    EXPECT_EQ(f.firstGameCompletion, c.firstGame);
    EXPECT_EQ(f.day1Retention, c.day1);
    EXPECT_EQ(f.day7Retention, c.day7);
  }
}

TEST(Report, RetentionWaitsForItsDayToEnd) {
  // Day 0's cohort (players 1 and 2): player 1 is back on day 1 and day 7.
  struct Case {
    int nowDay;
    std::optional<double> day1, day7;
  };
  for (const Case& c : std::vector<Case>{{0, std::nullopt, std::nullopt},
                                         {1, std::nullopt, std::nullopt},
                                         {2, 0.5, std::nullopt},
                                         {7, 0.5, std::nullopt},
                                         {8, 0.5, 0.5}}) {
    SCOPED_TRACE("today is day " + std::to_string(c.nowDay));
    const Report report = BuildReport(History(), 5, {}, At(c.nowDay, 23, 59), 30);
    ASSERT_FALSE(report.days.empty());
    EXPECT_EQ(report.days.front().date, DayDate(kDay0));
    EXPECT_EQ(report.days.front().day1Retention, c.day1);
    EXPECT_EQ(report.days.front().day7Retention, c.day7);
  }
}

TEST(Report, WindowKeepsFirstSeenFromTheWholeHistory) {
  // The last three days: player 1, first seen on day 0, is active on day 7 but not new there.
  const Report report = BuildReport(History(), 5, {}, At(8, 12), 3);
  ASSERT_EQ(report.days.size(), 3u);
  EXPECT_EQ(report.days[0].date, DayDate(kDay0 + 6));
  EXPECT_EQ(report.days[1].activePlayers, 1);
  EXPECT_EQ(report.days[1].newPlayers, 0);
  EXPECT_EQ(report.days[1].events, 2);

  // A later event than "now" (a client clock a few minutes ahead at midnight) extends the range.
  std::vector<StoredEvent> ahead = History();
  ahead.push_back(Shop(6, At(9, 0, 2)));
  const Report late = BuildReport(ahead, 6, {}, At(8, 23, 58), 30);
  EXPECT_EQ(late.days.back().date, DayDate(kDay0 + 9));
  EXPECT_EQ(late.days.back().newPlayers, 1);

  // A day beyond tomorrow comes from a wrong clock: it does not stretch the range.
  ahead.push_back(Shop(7, At(40, 12)));
  const Report wrong = BuildReport(ahead, 7, {}, At(8, 23, 58), 30);
  EXPECT_EQ(wrong.days.back().date, DayDate(kDay0 + 9));
  EXPECT_EQ(wrong.eventsRead, static_cast<int64_t>(ahead.size()));
}

TEST(Report, NoEventsGivesTodayWithNothingToDivide) {
  const Report report = BuildReport({}, 0, {}, At(3, 5), 30);
  ASSERT_EQ(report.days.size(), 1u);
  const DayFigures& f = report.days[0];
  EXPECT_EQ(f.date, DayDate(kDay0 + 3));
  EXPECT_EQ(f.activePlayers, 0);
  EXPECT_FALSE(f.winRate || f.firstGameCompletion || f.day1Retention || f.day7Retention);
  // Every renderer copes with an empty history.
  EXPECT_NE(RenderReportText(report).find("kept aside: none"), std::string::npos);
  EXPECT_TRUE(nlohmann::json::accept(RenderReportJson(report)));
  EXPECT_NE(RenderReportHtml(report).find("<svg"), std::string::npos);
}

std::vector<KeptAsideRow> Kept() {
  return {{3, "k-0123456789abcdef", 90000, At(2, 9), At(2, 9), "grew 90000 in 3 s; at most 240 possible"},
          {4, "k-fedcba9876543210", 5, At(2, 10), At(2, 10), "<script>alert(1)</script> & \xff"}};
}

TEST(Report, RenderersShowTheSameFigures) {
  const Report report = BuildReport(History(), 9, Kept(), At(8, 12), 30);

  const std::string text = RenderReportText(report);
  EXPECT_NE(text.find("players signed in: 9"), std::string::npos);
  EXPECT_NE(text.find("2027-01-01       2      2        2        2   50%   100%   50%   50%        5"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("grew 90000 in 3 s; at most 240 possible"), std::string::npos);

  const nlohmann::json json = nlohmann::json::parse(RenderReportJson(report));
  ASSERT_EQ(json["days"].size(), 9u);
  EXPECT_EQ(json["players"], 9);
  EXPECT_EQ(json["days"][0]["date"], "2027-01-01");
  EXPECT_EQ(json["days"][0]["winRate"], 0.5);
  EXPECT_EQ(json["days"][0]["gamesFinished"], 2);
  EXPECT_TRUE(json["days"][4]["winRate"].is_null());
  EXPECT_TRUE(json["days"][1]["day7Retention"].is_null());
  ASSERT_EQ(json["keptAside"].size(), 2u);
  EXPECT_EQ(json["keptAside"][0]["reason"], "grew 90000 in 3 s; at most 240 possible");
  EXPECT_EQ(json["keptAside"][1]["player"], 4);

  const std::string html = RenderReportHtml(report);
  size_t charts = 0;
  for (size_t at = html.find("<svg"); at != std::string::npos; at = html.find("<svg", at + 1)) ++charts;
  EXPECT_EQ(charts, 6u);
  for (const char* title : {"Daily active players", "Games started and finished", "Win rate",
                            "First-game completion", "Day-1 and day-7 retention", "Events per day"}) {
    EXPECT_NE(html.find(title), std::string::npos) << title;
  }
  // Reasons are shown as text, and the page reaches nothing outside the server.
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt; &amp;"), std::string::npos);
  EXPECT_EQ(html.find("http://"), std::string::npos);
  EXPECT_EQ(html.find("https://"), std::string::npos);
  EXPECT_EQ(html.find("@import"), std::string::npos);
  EXPECT_NE(html.find("name=\"viewport\""), std::string::npos);
}

// A store that holds the history, or is down.
class HistoryStore final : public Store {
 public:
  bool down = false;
  std::string Kind() const override { return "sqlite"; }
  int SchemaVersion() const override { return 1; }
  StoreStatus Ping() override { return Status(); }
  StoreStatus SignIn(const std::string&, int64_t, PlayerRow&) override { return Status(); }
  StoreStatus GetPlayer(int64_t, PlayerRow&) override { return Status(); }
  StoreStatus ReportScores(int64_t, const std::vector<ScoreReport>&, const PlausibilityCheck&,
                           std::vector<ReportOutcome>&) override {
    return Status();
  }
  StoreStatus Leaderboard(int64_t, int, int, LeaderboardPage&) override { return Status(); }
  StoreStatus AddEvents(int64_t, const std::string&, const std::vector<EventRow>&, int64_t, bool&) override {
    return Status();
  }
  StoreStatus SaveBackup(int64_t, int64_t, bool, const std::map<std::string, std::string>&, int64_t,
                         const std::string&, int64_t, int64_t&) override {
    return Status();
  }
  StoreStatus Restore(const std::string&, const std::string&, int64_t, bool, Backup&) override { return Status(); }
  StoreStatus ForEachEvent(int64_t fromMs, const std::function<void(const StoredEvent&)>& fn) override {
    if (down) return Status();
    for (const StoredEvent& e : History()) {
      if (e.clientMs >= fromMs) fn(e);
    }
    return {};
  }
  StoreStatus KeptAside(int limit, std::vector<KeptAsideRow>& out) override {
    out = Kept();
    if (static_cast<int>(out.size()) > limit) out.resize(static_cast<size_t>(limit));
    return Status();
  }
  StoreStatus CountPlayers(int64_t& players) override {
    players = 5;
    return Status();
  }

 private:
  StoreStatus Status() const {
    if (!down) return {};
    return {StoreError::Unavailable, "connection refused"};
  }
};

TEST(Report, CommandAndRoutesReadTheStore) {
  HistoryStore store;
  std::ostringstream out, err;
  EXPECT_EQ(RunReportCommand(store, out, err, At(8, 12), 30), 0);
  EXPECT_NE(out.str().find("players signed in: 5; events read: " + std::to_string(History().size())),
            std::string::npos);
  EXPECT_NE(out.str().find("2027-01-01       2      2"), std::string::npos) << out.str();

  struct Route {
    const char* path;
    bool served;
    const char* type;
  };
  for (const Route& r : std::vector<Route>{{"/operator/", true, "text/html; charset=utf-8"},
                                           {"/operator", true, "text/html; charset=utf-8"},
                                           {"/operator/report.json", true, "application/json"},
                                           {"/operator/../v1/scores", false, ""},
                                           {"/operator/report.json/", false, ""},
                                           {"/v1/leaderboard", false, ""}}) {
    SCOPED_TRACE(r.path);
    EXPECT_EQ(IsOperatorPath(r.path), r.served);
    const auto reply = OperatorRoute(store, r.path, At(8, 12));
    ASSERT_EQ(reply.has_value(), r.served);
    if (!reply) continue;
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->contentType, r.type);
    EXPECT_EQ(reply->cacheControl, "no-store");
  }
  EXPECT_EQ(nlohmann::json::parse(OperatorRoute(store, "/operator/report.json", At(8, 12))->body)["players"], 5);

  // A store that cannot be reached: the command says so and fails, the routes answer 503.
  store.down = true;
  std::ostringstream downOut, downErr;
  EXPECT_EQ(RunReportCommand(store, downOut, downErr, At(8, 12), 30), 1);
  EXPECT_TRUE(downOut.str().empty());
  EXPECT_NE(downErr.str().find("cannot read the report from the sqlite store: connection refused"),
            std::string::npos);
  for (const char* path : {"/operator/", "/operator/report.json"}) {
    const auto reply = OperatorRoute(store, path, At(8, 12));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 503);
    EXPECT_EQ(nlohmann::json::parse(reply->body)["error"], "unavailable");
  }
}

// The same figures from rows a real store kept (SQLite, or the backend the
// store tests run on): what ForEachEvent and KeptAside give back is what the
// report counts.
using ReportStore = test::StoreTest;

TEST_F(ReportStore, FiguresComeFromTheStoredRows) {
  const int64_t one = NewPlayer("report-device-one");
  const int64_t two = NewPlayer("report-device-two");
  struct Batch {
    int64_t player;
    const char* key;
    std::vector<EventRow> events;
  };
  const std::vector<Batch> batches = {
      {one, "report-batch-0001",
       {{"level", "level_state", "start", At(0, 10)}, {"level", "level_state", "pass", At(0, 10, 5)}}},
      {one, "report-batch-0002", {{"shop", "shop_open", "normal_shop", At(1, 9)}}},
      {two, "report-batch-0003",
       {{"level", "level_state", "start", At(1, 12)}, {"level", "level_state", "fail", At(1, 12, 9), true}}},
      {one, "report-batch-0001", {{"level", "level_state", "start", At(1, 20)}}},  // a resend: not stored
  };
  for (const Batch& b : batches) {
    bool duplicate = false;
    ASSERT_TRUE(store->AddEvents(b.player, b.key, b.events, b.events.front().clientMs, duplicate).ok());
  }
  Report(two, "report-score-00001", 90000, At(1, 13),
         [](const LastReport*, const ScoreReport&) { return std::string("grew 90000 in 0 s; at most 584 possible"); });

  sls::Report report;
  StoreStatus status;
  ASSERT_TRUE(LoadReport(*store, At(3, 12), 30, report, status)) << status.message;
  EXPECT_EQ(report.players, 2);
  EXPECT_EQ(report.eventsRead, 5);
  ASSERT_EQ(report.days.size(), 4u);
  const DayFigures& d0 = report.days[0];
  const DayFigures& d1 = report.days[1];
  EXPECT_EQ(d0.date, DayDate(kDay0));
  EXPECT_EQ(std::make_tuple(d0.activePlayers, d0.newPlayers, d0.gamesStarted, d0.gamesWon, d0.events),
            std::make_tuple(1, 1, 1, 1, 2));
  EXPECT_EQ(std::make_tuple(d1.activePlayers, d1.newPlayers, d1.gamesStarted, d1.gamesLost, d1.clampedEvents),
            std::make_tuple(2, 1, 1, 1, 1));
  EXPECT_EQ(d0.day1Retention, 1.0);
  EXPECT_EQ(d1.firstGameCompletion, 1.0);
  ASSERT_EQ(report.keptAside.size(), 1u);
  EXPECT_EQ(report.keptAside[0].player, two);
  EXPECT_EQ(report.keptAside[0].total, 90000);
  EXPECT_EQ(report.keptAside[0].reason, "grew 90000 in 0 s; at most 584 possible");
}

}  // namespace
}  // namespace sls
