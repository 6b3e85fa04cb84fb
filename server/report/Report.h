// The operator's figures: what players do day by day, computed from the
// stored analytics events, plus the score reports kept aside as implausible.
//
// Days are UTC calendar days of the events' client times (already clamped by
// the server when they were received), so a game played offline counts on
// the day it was played, not the day its outbox was delivered.
//
// Definitions (per day):
// - active players: players with at least one event that day;
// - new players: players whose first event of all is on that day (the
//   retention cohort);
// - games started: "level"/"level_state"/"start" events; games won / lost:
//   "pass" / "fail"; win rate: won / (won + lost);
// - first-game completion: of the players whose first "start" is on that
//   day, the share whose next game event after it is a "pass" or "fail"
//   (a second "start" first, or nothing yet, means the first game was not
//   finished);
// - day-1 / day-7 retention: of that day's new players, the share active on
//   day + 1 / day + 7; given only once that later day is over.
//
// BuildReport is a pure function of the rows; ReportBuilder lets a store
// stream them in without holding every event. The renderers turn a Report
// into the text of `swipelegion-server report`, /operator/report.json and
// the /operator/ page (charts as inline SVG, no outside scripts or fonts).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/store/Store.h"

namespace sls {

struct DayFigures {
  int64_t day = 0;   // days since 1970-01-01, UTC
  std::string date;  // "2027-01-03"
  int64_t activePlayers = 0;
  int64_t newPlayers = 0;
  int64_t gamesStarted = 0;
  int64_t gamesWon = 0;
  int64_t gamesLost = 0;
  int64_t firstGamesStarted = 0;   // players whose first game started this day
  int64_t firstGamesFinished = 0;  // ... and whose first game was finished
  int64_t day1Returned = 0;        // new players of this day active the next day
  int64_t day7Returned = 0;        // ... active seven days later
  int64_t events = 0;
  int64_t clampedEvents = 0;

  int64_t GamesFinished() const { return gamesWon + gamesLost; }
  // Shares from 0 to 1; empty when there is nothing to divide by, or (the
  // retentions) while the later day has not ended.
  std::optional<double> winRate;
  std::optional<double> firstGameCompletion;
  std::optional<double> day1Retention;
  std::optional<double> day7Retention;
};

struct Report {
  int64_t generatedMs = 0;
  int64_t players = 0;  // every player that ever signed in
  int64_t eventsRead = 0;
  std::vector<DayFigures> days;         // oldest first, one per calendar day, no gaps
  std::vector<KeptAsideRow> keptAside;  // as the store lists them
};

// Reads events one at a time, in any order.
class ReportBuilder {
 public:
  ReportBuilder();
  ~ReportBuilder();
  ReportBuilder(const ReportBuilder&) = delete;
  ReportBuilder& operator=(const ReportBuilder&) = delete;

  void Add(const StoredEvent& event);
  // The figures of the last `days` days up to the day of `nowMs` (or the next
  // day, if it has events already), starting no earlier than the first event.
  // Called once: the builder lets go of what it read.
  Report Finish(int64_t players, std::vector<KeptAsideRow> keptAside, int64_t nowMs, int days);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

inline constexpr int kReportDays = 30;
inline constexpr int kReportKeptAside = 50;

Report BuildReport(const std::vector<StoredEvent>& events, int64_t players, std::vector<KeptAsideRow> keptAside,
                   int64_t nowMs, int days = kReportDays);

// Reads the store and builds the report; false with `error` when the store
// cannot be read (nothing partial is returned).
bool LoadReport(Store& store, int64_t nowMs, int days, Report& out, StoreStatus& error);

std::string RenderReportText(const Report& report);
std::string RenderReportJson(const Report& report);
std::string RenderReportHtml(const Report& report);

// `swipelegion-server report`: prints the text report; the exit code is 0, or
// 1 with a message when the store cannot be read.
int RunReportCommand(Store& store, std::ostream& out);
int RunReportCommand(Store& store, std::ostream& out, std::ostream& err, int64_t nowMs, int days);

// The operator's routes: "/operator/" (also "/operator") gives the page and
// "/operator/report.json" the figures. The HTTP layer checks the operator's
// authorisation before calling this; any other path gives nullopt.
struct OperatorReply {
  int status = 200;
  std::string contentType;
  std::string cacheControl = "no-store";
  std::string body;
};
bool IsOperatorPath(std::string_view path);
std::optional<OperatorReply> OperatorRoute(Store& store, std::string_view path, int64_t nowMs);

// "2027-01-03" for days since 1970-01-01.
std::string DayDate(int64_t day);
int64_t DayOfMs(int64_t ms);

}  // namespace sls
