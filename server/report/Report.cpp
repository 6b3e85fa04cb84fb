/*
 * Turns stored analytics events into figures per UTC day and renders them as text, JSON or HTML.
 * LoadReport streams the events through ReportBuilder::Add, which gathers counts per day and a
 * track per player; Finish then picks the window of days, fills its rows and works out the shares.
 * The renderers read only the finished Report, never the store. RunReportCommand serves the
 * command line and OperatorRoute the web pages, and both go through LoadReport. Days are whole
 * numbers counted from 1970-01-01, so neighbouring days differ by one.
 */
#include "server/report/Report.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <map>
#include <ostream>
#include <sstream>
#include <unordered_map>

#include <nlohmann/json.hpp>

namespace sls {

namespace {

constexpr int64_t kDayMs = 24LL * 60 * 60 * 1000;

enum class GameMark : uint8_t { Start, Pass, Fail };

// A start, pass or fail of one player. Finish sorts these by ms, then seq, to find the player's
// first game.
struct LevelEvent {
  int64_t ms;
  uint64_t seq;  // arrival order breaks ties of equal client times
  GameMark mark;
};

struct PlayerTrack {
  std::vector<int64_t> days;  // days with an event; sorted and made unique at the end
  std::vector<LevelEvent> games;
};

// Counts for one day over all players, filed under the client's time of each event. A game started
// before midnight and won after it adds to started on one day and to won on the next.
struct DayCounts {
  int64_t events = 0, clamped = 0, started = 0, won = 0, lost = 0;
};

// Gives nullopt rather than 0 when there is nothing to divide by, so "no data" stays apart from "0
// %": it ends up as "-" in text, null in JSON and a gap in a chart line.
std::optional<double> Share(int64_t part, int64_t whole) {
  if (whole <= 0) return std::nullopt;
  return static_cast<double>(part) / static_cast<double>(whole);
}

// Needs the days sorted, as it searches by halves; Finish sorts each track before it asks.
bool Has(const std::vector<int64_t>& sortedDays, int64_t day) {
  return std::binary_search(sortedDays.begin(), sortedDays.end(), day);
}

}  // namespace

// Rounds down for negative times too, where plain division would round towards zero. For ms = -1
// it takes (1 + 86399999) / 86400000 = 1 and gives day -1, while ms = 0 gives day 0.
int64_t DayOfMs(int64_t ms) { return ms >= 0 ? ms / kDayMs : -((-ms + kDayMs - 1) / kDayMs); }

// Day 0 gives "1970-01-01" and day 31 gives "1970-02-01".
std::string DayDate(int64_t day) {
  const std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{day}}};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return text;
}

// What Add gathers and Finish uses up. The days are in an ordered map because Finish looks for the
// first day and for the last one up to tomorrow; the players can be unordered, as each only adds
// to counters.
struct ReportBuilder::State {
  std::unordered_map<int64_t, PlayerTrack> players;
  std::map<int64_t, DayCounts> days;
  uint64_t seq = 0;
  int64_t eventsRead = 0;
};

ReportBuilder::ReportBuilder() : state_(std::make_unique<State>()) {}
// Defined here and not in the class, because destroying the State needs its full type, which only
// this file has.
ReportBuilder::~ReportBuilder() = default;

// Files one event under its day and its player. Events may come in any order, since Finish sorts;
// arrival order matters only between game marks of one player with equal client times.
void ReportBuilder::Add(const StoredEvent& event) {
  State& s = *state_;
  const int64_t day = DayOfMs(event.clientMs);
  ++s.eventsRead;
  DayCounts& counts = s.days[day];
  ++counts.events;
  if (event.clamped) ++counts.clamped;

  PlayerTrack& track = s.players[event.player];
  // Skips a repeat of the day just before and no other, which keeps the list short when events
  // come roughly in order. Days 5, 5, 6, 5 are stored as 5, 6, 5, and Finish removes the rest.
  if (track.days.empty() || track.days.back() != day) track.days.push_back(day);

  // Any event makes its player active that day, which is why the counts above come first; from
  // here on only game marks matter.
  if (event.name != "level" || event.param != "level_state") return;
  GameMark mark;
  if (event.value == "start") {
    mark = GameMark::Start;
    ++counts.started;
  } else if (event.value == "pass") {
    mark = GameMark::Pass;
    ++counts.won;
  } else if (event.value == "fail") {
    mark = GameMark::Fail;
    ++counts.lost;
  } else {
    // An unknown state has been counted as an event and as activity, but is no game mark.
    return;
  }
  // The number grows only with stored marks, which is enough, as it is compared only between marks
  // of the same player.
  track.games.push_back({event.clientMs, s.seq++, mark});
}

// Works in a fixed order: choose the window, make one row per day, add each player to the rows,
// then divide. The shares come last because they need the complete counts. It empties the builder,
// so a second call would report no events.
Report ReportBuilder::Finish(int64_t players, std::vector<KeptAsideRow> keptAside, int64_t nowMs, int days) {
  State& s = *state_;
  Report report;
  report.generatedMs = nowMs;
  report.players = players;
  report.eventsRead = s.eventsRead;
  report.keptAside = std::move(keptAside);

  const int64_t today = DayOfMs(nowMs);
  int64_t lastDay = today;
  int64_t firstEventDay = today;
  if (!s.days.empty()) {
    // A client clock may run a few minutes ahead of the server's; a day after
    // tomorrow can only come from a wrong clock and is left out.
    const auto latest = s.days.upper_bound(today + 1);
    // latest is the first day after tomorrow, so the entry before it is the last day to keep. With
    // today 100 and events on days 98, 101 and 140, lastDay becomes 101; if no event lies on 101
    // or earlier, it stays 100.
    if (latest != s.days.begin()) lastDay = std::max(today, std::prev(latest)->first);
    firstEventDay = s.days.begin()->first;
  }
  // At most `days` rows, and none before the first event. With days = 30 and lastDay = 101 the
  // lower bound is 72: a first event on day 98 gives 98 to 101, one on day 20 gives 72 to 101. The
  // max with 1 keeps the lower bound from passing lastDay, which std::clamp requires.
  const int64_t firstDay = std::clamp(firstEventDay, lastDay - std::max(days, 1) + 1, lastDay);
  // The row of a day, or null outside the window. It indexes report.days, so it may be called only
  // after the resize below, and its pointers hold because the vector is not resized again.
  const auto slot = [&](int64_t day) -> DayFigures* {
    if (day < firstDay || day > lastDay) return nullptr;
    return &report.days[static_cast<size_t>(day - firstDay)];
  };

  report.days.resize(static_cast<size_t>(lastDay - firstDay + 1));
  for (int64_t day = firstDay; day <= lastDay; ++day) {
    DayFigures& f = *slot(day);
    f.day = day;
    f.date = DayDate(day);
    const auto counts = s.days.find(day);
    // A day without events keeps its row with the default figures, so the table and the charts
    // have no missing dates.
    if (counts == s.days.end()) continue;
    f.events = counts->second.events;
    f.clampedEvents = counts->second.clamped;
    f.gamesStarted = counts->second.started;
    f.gamesWon = counts->second.won;
    f.gamesLost = counts->second.lost;
  }

  for (auto& [player, track] : s.players) {
    // Sorting has to come before unique, which drops only neighbouring repeats, and before the
    // searches by Has.
    std::sort(track.days.begin(), track.days.end());
    track.days.erase(std::unique(track.days.begin(), track.days.end()), track.days.end());
    for (const int64_t day : track.days) {
      // The days are unique by now, so a player counts once per day however many events there
      // were.
      if (DayFigures* f = slot(day)) ++f->activePlayers;
    }
    // Never empty: Add stores a day for each player it creates. This is the first day among all
    // events added, so a player first seen before the window is not counted as new inside it.
    const int64_t firstSeen = track.days.front();
    if (DayFigures* f = slot(firstSeen)) {
      ++f->newPlayers;
      // A return is booked on the row of the first day, not on the day of the return. A player
      // active on days 90, 91 and 97 raises newPlayers, day1Returned and day7Returned, all on row
      // 90.
      if (Has(track.days, firstSeen + 1)) ++f->day1Returned;
      if (Has(track.days, firstSeen + 7)) ++f->day7Returned;
    }

    // Orders by the client's clock, as events may reach the store later than they happened.
    std::sort(track.games.begin(), track.games.end(), [](const LevelEvent& a, const LevelEvent& b) {
      return a.ms != b.ms ? a.ms < b.ms : a.seq < b.seq;
    });
    // A pass or fail before the first start is skipped, as it belongs to a game whose start was
    // not recorded.
    const auto start = std::find_if(track.games.begin(), track.games.end(),
                                    [](const LevelEvent& e) { return e.mark == GameMark::Start; });
    if (start == track.games.end()) continue;
    // The first game counts on the day it started, even when it ended after midnight.
    if (DayFigures* f = slot(DayOfMs(start->ms))) {
      ++f->firstGamesStarted;
      const auto next = start + 1;
      // Only the mark right after the first start decides. Start, fail counts as finished; start,
      // start, pass does not, because the first game was left for another one.
      if (next != track.games.end() && next->mark != GameMark::Start) ++f->firstGamesFinished;
    }
  }

  for (DayFigures& f : report.days) {
    // Games count on the day they ended, so a day can have a win rate without a single start.
    f.winRate = Share(f.gamesWon, f.GamesFinished());
    f.firstGameCompletion = Share(f.firstGamesFinished, f.firstGamesStarted);
    // A retention is read once its later day is over; until then it would only grow.
    if (f.day + 1 < today) f.day1Retention = Share(f.day1Returned, f.newPlayers);
    // With today = 100 the last row with a day-7 figure is day 92, as 92 + 7 = 99 is over; the
    // last with a day-1 figure is day 98.
    if (f.day + 7 < today) f.day7Retention = Share(f.day7Returned, f.newPlayers);
  }
  // s refers to the builder's own state, so this frees the tracks and restarts the arrival
  // numbers.
  s = State{};
  return report;
}

// The same calculation as LoadReport, over events already in memory and with the player count and
// the rows kept aside supplied by the caller.
Report BuildReport(const std::vector<StoredEvent>& events, int64_t players, std::vector<KeptAsideRow> keptAside,
                   int64_t nowMs, int days) {
  ReportBuilder builder;
  for (const StoredEvent& event : events) builder.Add(event);
  return builder.Finish(players, std::move(keptAside), nowMs, days);
}

// Stops at the first store call that fails and leaves its status in error. out is written only
// after all three reads succeeded, so on false the caller's report is unchanged.
bool LoadReport(Store& store, int64_t nowMs, int days, Report& out, StoreStatus& error) {
  int64_t players = 0;
  error = store.CountPlayers(players);
  if (!error.ok()) return false;
  std::vector<KeptAsideRow> kept;
  error = store.KeptAside(kReportKeptAside, kept);
  if (!error.ok()) return false;
  // First-seen days and retention need every event of a player, not only the window's.
  ReportBuilder builder;
  // Events go straight into the builder one at a time, so the full history is not held here as a
  // list; what remains in memory is the tracks and the day counts.
  error = store.ForEachEvent(0, [&](const StoredEvent& event) { builder.Add(event); });
  if (!error.ok()) return false;
  out = builder.Finish(players, std::move(kept), nowMs, days);
  return true;
}

// ---- text -------------------------------------------------------------------

namespace {

// Rounds to a whole percent: 0.456 gives "46%". A missing share gives "-".
std::string Percent(const std::optional<double>& share) {
  if (!share) return "-";
  char text[16];
  std::snprintf(text, sizeof text, "%.0f%%", *share * 100.0);
  return text;
}

// inDay is never negative, because DayOfMs rounds down. 90060000 is day 1 plus 3660000 ms, so
// "1970-01-02 01:01 UTC"; -60000 gives "1969-12-31 23:59 UTC".
std::string Clock(int64_t ms) {
  const int64_t day = DayOfMs(ms);
  const int64_t inDay = ms - day * kDayMs;
  char text[48];
  std::snprintf(text, sizeof text, "%s %02d:%02d UTC", DayDate(day).c_str(), static_cast<int>(inDay / 3600000),
                static_cast<int>(inDay / 60000 % 60));
  return text;
}

struct Totals {
  int64_t started = 0, won = 0, lost = 0, events = 0, clamped = 0;
};

// Adds up the rows of the window only, so its events can be fewer than report.eventsRead, which
// also counts those outside it.
Totals Sum(const Report& report) {
  Totals t;
  for (const DayFigures& f : report.days) {
    t.started += f.gamesStarted;
    t.won += f.gamesWon;
    t.lost += f.gamesLost;
    t.events += f.events;
    t.clamped += f.clampedEvents;
  }
  return t;
}

}  // namespace

// Lays the report out for a terminal, oldest day first, in columns of fixed width.
std::string RenderReportText(const Report& report) {
  std::ostringstream out;
  const Totals t = Sum(report);
  out << "Swipe Legion: players report, " << Clock(report.generatedMs) << "\n";
  out << "players signed in: " << report.players << "; events read: " << report.eventsRead << "\n";
  // front() and back() need at least one row, which a Report filled by hand may lack.
  if (!report.days.empty()) {
    out << "last " << report.days.size() << " days (" << report.days.front().date << " to "
        << report.days.back().date << "): " << t.started << " games started, " << (t.won + t.lost)
        << " finished, win rate " << Percent(Share(t.won, t.won + t.lost)) << ", " << t.events << " events ("
        << t.clamped << " with clamped times)\n";
  }
  out << "\n";
  char line[256];
  // The widths here and in the row format below must match, or the headings no longer stand over
  // their columns.
  std::snprintf(line, sizeof line, "%-10s %7s %6s %8s %8s %5s %6s %5s %5s %8s\n", "day", "active", "new", "started",
                "finished", "win", "first", "d1", "d7", "events");
  out << line;
  for (const DayFigures& f : report.days) {
    // The casts fit %lld, as int64_t is long on some platforms and long long on others. The
    // strings from Percent live until the call ends, so their c_str() stays valid.
    std::snprintf(line, sizeof line, "%-10s %7lld %6lld %8lld %8lld %5s %6s %5s %5s %8lld\n", f.date.c_str(),
                  static_cast<long long>(f.activePlayers), static_cast<long long>(f.newPlayers),
                  static_cast<long long>(f.gamesStarted), static_cast<long long>(f.GamesFinished()),
                  Percent(f.winRate).c_str(), Percent(f.firstGameCompletion).c_str(), Percent(f.day1Retention).c_str(),
                  Percent(f.day7Retention).c_str(), static_cast<long long>(f.events));
    out << line;
  }
  out << "\n(win: won / finished; first: first games finished / first games started; d1, d7: new players active\n"
         " a day / a week later, shown once that day is over; days are UTC)\n\n";
  out << "score reports kept aside";
  if (report.keptAside.empty()) {
    out << ": none\n";
  } else {
    out << " (newest " << report.keptAside.size() << "):\n";
    for (const KeptAsideRow& row : report.keptAside) {
      out << "  " << Clock(row.receivedMs) << "  player " << row.player << "  total " << row.total << "  "
          << row.reason << "\n";
    }
  }
  return out.str();
}

// ---- JSON -------------------------------------------------------------------

namespace {

// Keeps four decimals, so 0.45678 becomes 0.4568, which is 45.68 %. An unknown share becomes null,
// so a reader can tell it from zero.
nlohmann::json OrNull(const std::optional<double>& share) {
  if (!share) return nullptr;
  return std::round(*share * 10000.0) / 10000.0;
}

}  // namespace

// Writes the same rows as the text, oldest first, but with raw numbers: times stay in milliseconds
// and shares are fractions from 0 to 1. The rows kept aside also carry their key and client time,
// which the other two forms leave out.
std::string RenderReportJson(const Report& report) {
  nlohmann::json days = nlohmann::json::array();
  for (const DayFigures& f : report.days) {
    days.push_back({{"date", f.date},
                    {"activePlayers", f.activePlayers},
                    {"newPlayers", f.newPlayers},
                    {"gamesStarted", f.gamesStarted},
                    {"gamesFinished", f.GamesFinished()},
                    {"gamesWon", f.gamesWon},
                    {"gamesLost", f.gamesLost},
                    {"winRate", OrNull(f.winRate)},
                    {"firstGamesStarted", f.firstGamesStarted},
                    {"firstGamesFinished", f.firstGamesFinished},
                    {"firstGameCompletion", OrNull(f.firstGameCompletion)},
                    {"day1Retention", OrNull(f.day1Retention)},
                    {"day7Retention", OrNull(f.day7Retention)},
                    {"events", f.events},
                    {"clampedEvents", f.clampedEvents}});
  }
  nlohmann::json kept = nlohmann::json::array();
  for (const KeptAsideRow& row : report.keptAside) {
    kept.push_back({{"player", row.player},
                    {"key", row.key},
                    {"total", row.total},
                    {"time", row.clientMs},
                    {"received", row.receivedMs},
                    {"reason", row.reason}});
  }
  const nlohmann::json doc = {{"generated", report.generatedMs},
                              {"players", report.players},
                              {"eventsRead", report.eventsRead},
                              {"days", std::move(days)},
                              {"keptAside", std::move(kept)}};
  // Replace rather than throw on bytes that are not UTF-8 (a reason quoting a client's text).
  return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// ---- HTML -------------------------------------------------------------------

namespace {

// Replaces both kinds of quotes as well, so the result fits in an attribute value such as
// aria-label and not just between tags. Each character is looked at once, so the '&' of an
// inserted "&lt;" is not escaped again.
std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// One decimal is enough for drawing positions and keeps the SVG short; labels ask for 0 decimals.
std::string Num(double v, int decimals = 1) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// One set of bars or one line. values[i] belongs to days[i] of the chart, and nullopt means there
// is no figure for that day. colour is written into the markup as it stands, so pass one of the
// constants below.
struct Series {
  std::string name;
  std::string colour;
  std::vector<std::optional<double>> values;
};

// The y axis: a round step (1, 2, 2.5 or 5 times a power of ten; whole
// numbers for counts) and at most five steps up to at least `most`.
struct Axis {
  double step = 1;
  int steps = 1;
  double Top() const { return step * steps; }
};

// Tries the steps 1, 2, 2.5, 5, 10 and so on, and takes the first that needs no more than five.
// For 37 they need 37, 19, 15, 8 and 4, so the step is 10 with a top of 40. With nothing to show
// it keeps one step of 1, so the top is never 0 and Chart can divide by it. The 1e-9 stops a
// rounding error in the quotient from adding a step.
Axis CountAxis(double most) {
  Axis axis;
  if (most <= 0) return axis;
  for (double power = 1;; power *= 10) {
    for (const double m : {1.0, 2.0, 2.5, 5.0}) {
      const double step = m * power;
      if (std::ceil(most / step - 1e-9) <= 5) {
        axis.step = step;
        axis.steps = std::max(1, static_cast<int>(std::ceil(most / step - 1e-9)));
        return axis;
      }
    }
  }
}

std::string Legend(const std::vector<Series>& series) {
  std::string out = "<p class=\"legend\">";
  for (const Series& s : series) {
    out += "<span><i style=\"background:" + s.colour + "\"></i>" + Escape(s.name) + "</span>";
  }
  return out + "</p>";
}

enum class ChartKind { Bars, Lines };

// One chart: days along x; counts (axis from 0 to a round top) or shares (0 to 100 %).
std::string Chart(const std::string& title, const std::string& note, const std::vector<DayFigures>& days,
                  const std::vector<Series>& series, ChartKind kind, bool shares) {
  // Units of the viewBox, not pixels, since the style sheet stretches the SVG to its card. The
  // margins leave room for the labels at the left and below, and a plot of 352 by 174.
  constexpr double W = 400, H = 210, L = 40, R = 8, T = 10, B = 26;
  const double plotW = W - L - R, plotH = H - T - B;
  const size_t n = days.size();
  // Shares use a fixed axis of four steps of 25 %, so their charts can be compared at a glance.
  Axis axis{0.25, 4};
  if (!shares) {
    double most = 0;
    for (const Series& s : series) {
      // A missing value counts as 0 here, so it cannot raise the axis.
      for (const auto& v : s.values) most = std::max(most, v.value_or(0));
    }
    axis = CountAxis(most);
  }
  const double top = axis.Top();
  // SVG counts y downwards, so 0 lies at 184 and the top value at 10. With a top of 40, the value
  // 10 lands at 184 - 174 * 10 / 40 = 140.5. A value above the top is drawn at the top edge.
  const auto y = [&](double v) { return T + plotH - plotH * std::min(v, top) / top; };
  // The max avoids a division by zero when there are no days.
  const double slotW = plotW / static_cast<double>(std::max<size_t>(n, 1));
  // The middle of a day's slot: with 8 days a slot is 44 wide, and day 0 has its middle at 40 + 22
  // = 62.
  const auto xMid = [&](size_t i) { return L + slotW * (static_cast<double>(i) + 0.5); };

  std::string svg = "<svg viewBox=\"0 0 " + Num(W, 0) + " " + Num(H, 0) +
                    "\" role=\"img\" aria-label=\"" + Escape(title) + "\">";
  // Grid lines and their labels.
  for (int k = 0; k <= axis.steps; ++k) {
    const double v = axis.step * k;
    const std::string label = shares ? Num(v * 100, 0) + "%" : Num(v, 0);
    svg += "<line class=\"grid\" x1=\"" + Num(L) + "\" x2=\"" + Num(W - R) + "\" y1=\"" + Num(y(v)) + "\" y2=\"" +
           Num(y(v)) + "\"/>";
    svg += "<text class=\"axis\" x=\"" + Num(L - 4) + "\" y=\"" + Num(y(v) + 4) + "\" text-anchor=\"end\">" + label +
           "</text>";
  }
  // At most about seven day labels along x.
  const size_t every = std::max<size_t>(1, (n + 6) / 7);
  // With 30 days, every is 36 / 7 = 5, so days 0, 5, 10, 15, 20 and 25 get a label. substr(5)
  // drops the year: "2024-03-09" shows as "03-09".
  for (size_t i = 0; i < n; i += every) {
    svg += "<text class=\"axis\" x=\"" + Num(xMid(i)) + "\" y=\"" + Num(H - 8) + "\" text-anchor=\"middle\">" +
           days[i].date.substr(5) + "</text>";
  }
  // Browsers show a title element inside a shape as its tooltip, so the exact value can be read
  // without a script.
  const auto tip = [&](size_t i, const Series& s, double v) {
    return "<title>" + days[i].date + " " + Escape(s.name) + ": " +
           (shares ? Num(v * 100, 0) + "%" : Num(v, 0)) + "</title>";
  };
  if (kind == ChartKind::Bars) {
    // The bars of a day share 80 % of its slot, with 10 % free at each side. With 8 days and two
    // series a bar is 17.6 wide, and those of day 0 begin at 44.4 and 62.0.
    const double groupW = slotW * 0.8;
    const double barW = groupW / static_cast<double>(std::max<size_t>(series.size(), 1));
    for (size_t j = 0; j < series.size(); ++j) {
      const Series& s = series[j];
      for (size_t i = 0; i < n && i < s.values.size(); ++i) {
        // A missing value and a zero look the same here: no bar.
        if (!s.values[i] || *s.values[i] <= 0) continue;
        const double x = L + slotW * static_cast<double>(i) + slotW * 0.1 + barW * static_cast<double>(j);
        const double v = *s.values[i];
        // The 0.5 taken off the width leaves a thin gap between neighbours, and the lower limit
        // keeps bars visible when many days make them narrow.
        svg += "<rect x=\"" + Num(x) + "\" y=\"" + Num(y(v)) + "\" width=\"" + Num(std::max(barW - 0.5, 0.5)) +
               "\" height=\"" + Num(T + plotH - y(v)) + "\" fill=\"" + s.colour + "\">" + tip(i, s, v) + "</rect>";
      }
    }
  } else {
    for (const Series& s : series) {
      // A missing value breaks the line; every known value gets a dot.
      std::string points;
      // Draws the points gathered so far as one line. They are separated by spaces, so a text
      // without a space is a single point and gets only its dot.
      const auto flush = [&] {
        if (points.find(' ') != std::string::npos) {
          svg += "<polyline fill=\"none\" stroke=\"" + s.colour + "\" stroke-width=\"2\" points=\"" + points +
                 "\"/>";
        }
        points.clear();
      };
      // The values 0.4, 0.5, none, 0.6 give one line through the first two; the last stands alone.
      for (size_t i = 0; i < n && i < s.values.size(); ++i) {
        if (!s.values[i]) {
          flush();
          continue;
        }
        if (!points.empty()) points += ' ';
        points += Num(xMid(i)) + "," + Num(y(*s.values[i]));
      }
      // Draws the last run, which no missing value has ended.
      flush();
      // A second pass, because SVG paints in order and the dots should lie on top of the line.
      for (size_t i = 0; i < n && i < s.values.size(); ++i) {
        if (!s.values[i]) continue;
        svg += "<circle cx=\"" + Num(xMid(i)) + "\" cy=\"" + Num(y(*s.values[i])) + "\" r=\"3\" fill=\"" +
               s.colour + "\">" + tip(i, s, *s.values[i]) + "</circle>";
      }
    }
  }
  svg += "</svg>";
  return "<section class=\"card\"><h2>" + Escape(title) + "</h2>" + Legend(series) + svg + "<p class=\"note\">" +
         Escape(note) + "</p></section>";
}

// Reads one figure from each row, keeping their order and number, so that index i means the same
// day in days and in values. pick may return a double or an optional double.
template <typename F>
std::vector<std::optional<double>> Column(const std::vector<DayFigures>& days, F pick) {
  std::vector<std::optional<double>> out;
  out.reserve(days.size());
  for (const DayFigures& f : days) out.push_back(pick(f));
  return out;
}

std::string Tile(const std::string& label, const std::string& value) {
  return "<div class=\"tile\"><b>" + Escape(value) + "</b><span>" + Escape(label) + "</span></div>";
}

constexpr const char* kBlue = "#2b6cb0";
constexpr const char* kOrange = "#dd6b20";
constexpr const char* kGreen = "#2f855a";
constexpr const char* kPurple = "#6b46c1";

// Goes into the page's style element as it stands. The class names are those written by Legend,
// Chart, Tile and RenderReportHtml, so rename them in both places. A closing bracket followed by a
// double quote would end the literal.
constexpr const char* kStyle = R"(
*{box-sizing:border-box}
body{margin:0;font:15px/1.4 system-ui,-apple-system,"Segoe UI",Roboto,sans-serif;background:#f4f5f7;color:#1a202c}
header{background:#1f2a44;color:#fff;padding:14px 16px}
header h1{margin:0;font-size:20px}
header p{margin:4px 0 0;opacity:.8;font-size:13px}
main{padding:12px;max-width:1280px;margin:0 auto}
.tiles{display:grid;grid-template-columns:repeat(auto-fit,minmax(140px,1fr));gap:10px;margin-bottom:12px}
.tile{background:#fff;border-radius:8px;padding:10px 12px;box-shadow:0 1px 2px rgba(0,0,0,.08)}
.tile b{display:block;font-size:24px}
.tile span{font-size:13px;color:#4a5568}
.charts{display:grid;grid-template-columns:repeat(auto-fit,minmax(min(100%,420px),1fr));gap:12px}
.card{background:#fff;border-radius:8px;padding:10px 12px;box-shadow:0 1px 2px rgba(0,0,0,.08);overflow-x:auto}
.card h2{margin:0;font-size:16px}
svg{width:100%;height:auto;display:block}
svg text{font-size:12px;fill:#4a5568}
svg .grid{stroke:#e2e8f0;stroke-width:1}
.legend{margin:4px 0;font-size:13px}
.legend span{margin-right:12px;white-space:nowrap}
.legend i{display:inline-block;width:10px;height:10px;border-radius:2px;margin-right:4px;vertical-align:-1px}
.note{margin:2px 0 0;font-size:12px;color:#718096}
table{border-collapse:collapse;width:100%;font-size:13px}
th,td{padding:4px 6px;text-align:right;border-bottom:1px solid #edf2f7;white-space:nowrap}
th:first-child,td:first-child{text-align:left}
.kept{margin:6px 0 0;padding:0;list-style:none}
.kept li{padding:6px 0;border-bottom:1px solid #edf2f7;overflow-wrap:anywhere}
.wide{margin-top:12px}
)";

}  // namespace

// Builds one page that carries its own styles and inline SVG, with no script. It runs from the
// tiles over the charts and the rows kept aside to a folded table of days.
std::string RenderReportHtml(const Report& report) {
  const std::vector<DayFigures>& days = report.days;
  const Totals t = Sum(report);
  // Null for a report without days, which the heading and the "active today" tile check for.
  const DayFigures* today = days.empty() ? nullptr : &days.back();
  std::string html =
      "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
      "<title>Swipe Legion: operator</title><style>";
  html += kStyle;
  html += "</style></head><body><header><h1>Swipe Legion: players</h1><p>";
  if (today) html += Escape(days.front().date) + " to " + Escape(today->date) + " (UTC) &middot; ";
  html += "made " + Escape(Clock(report.generatedMs)) +
          " &middot; <a style=\"color:#bee3f8\" href=\"/operator/report.json\">figures as JSON</a></p></header><main>";

  html += "<div class=\"tiles\">";
  html += Tile("players signed in", std::to_string(report.players));
  html += Tile("active today", std::to_string(today ? today->activePlayers : 0));
  html += Tile("games started (" + std::to_string(days.size()) + " days)", std::to_string(t.started));
  html += Tile("win rate (" + std::to_string(days.size()) + " days)", Percent(Share(t.won, t.won + t.lost)));
  html += Tile("events (" + std::to_string(days.size()) + " days)", std::to_string(t.events));
  // A "+" marks a list as long as the limit LoadReport asks for, since the store may hold more.
  html += Tile("score reports kept aside", std::to_string(report.keptAside.size()) +
                                               (report.keptAside.size() >= kReportKeptAside ? "+" : ""));
  html += "</div><div class=\"charts\">";

  // Counts are turned into plain doubles, so these series have no gaps; the shares further down
  // are passed on as optionals, and their lines break where there is no figure.
  html += Chart("Daily active players", "Players with at least one event that day; new: first seen that day.", days,
                {{"active", kBlue, Column(days, [](const DayFigures& f) { return double(f.activePlayers); })},
                 {"new", kOrange, Column(days, [](const DayFigures& f) { return double(f.newPlayers); })}},
                ChartKind::Bars, false);
  html += Chart("Games started and finished", "Finished: won or lost.", days,
                {{"started", kBlue, Column(days, [](const DayFigures& f) { return double(f.gamesStarted); })},
                 {"finished", kGreen, Column(days, [](const DayFigures& f) { return double(f.GamesFinished()); })}},
                ChartKind::Bars, false);
  html += Chart("Win rate", "Games won of games finished.", days,
                {{"win rate", kGreen, Column(days, [](const DayFigures& f) { return f.winRate; })}}, ChartKind::Lines,
                true);
  html += Chart("First-game completion", "Of the players whose first game started that day, those who finished it.",
                days,
                {{"first game finished", kPurple,
                  Column(days, [](const DayFigures& f) { return f.firstGameCompletion; })}},
                ChartKind::Lines, true);
  html += Chart("Day-1 and day-7 retention",
                "Of the players first seen that day, those active a day / a week later (once that day is over).",
                days,
                {{"day 1", kBlue, Column(days, [](const DayFigures& f) { return f.day1Retention; })},
                 {"day 7", kOrange, Column(days, [](const DayFigures& f) { return f.day7Retention; })}},
                ChartKind::Lines, true);
  html += Chart("Events per day", "Analytics events by the day they happened on the player's device.", days,
                {{"events", kBlue, Column(days, [](const DayFigures& f) { return double(f.events); })},
                 {"clamped time", kOrange, Column(days, [](const DayFigures& f) { return double(f.clampedEvents); })}},
                ChartKind::Bars, false);
  html += "</div>";

  html += "<section class=\"card wide\"><h2>Score reports kept aside</h2>";
  if (report.keptAside.empty()) {
    html += "<p class=\"note\">None: every score report was believable.</p>";
  } else {
    html += "<ul class=\"kept\">";
    for (const KeptAsideRow& row : report.keptAside) {
      // The reason may quote text sent by a client, so it has to go through Escape.
      html += "<li><b>player " + std::to_string(row.player) + ", total " + std::to_string(row.total) +
              "</b> <span class=\"note\">" + Escape(Clock(row.receivedMs)) + "</span><br>" + Escape(row.reason) +
              "</li>";
    }
    html += "</ul>";
  }
  html += "</section>";

  html += "<section class=\"card wide\"><details><summary><b>Every day in figures</b></summary><table>"
          "<tr><th>day</th><th>active</th><th>new</th><th>started</th><th>finished</th><th>win</th>"
          "<th>first game</th><th>day 1</th><th>day 7</th><th>events</th></tr>";
  // Newest day first, the reverse of the charts and of the JSON.
  for (auto it = days.rbegin(); it != days.rend(); ++it) {
    const DayFigures& f = *it;
    html += "<tr><td>" + f.date + "</td><td>" + std::to_string(f.activePlayers) + "</td><td>" +
            std::to_string(f.newPlayers) + "</td><td>" + std::to_string(f.gamesStarted) + "</td><td>" +
            std::to_string(f.GamesFinished()) + "</td><td>" + Percent(f.winRate) + "</td><td>" +
            Percent(f.firstGameCompletion) + "</td><td>" + Percent(f.day1Retention) + "</td><td>" +
            Percent(f.day7Retention) + "</td><td>" + std::to_string(f.events) + "</td></tr>";
  }
  html += "</table></details></section></main></body></html>\n";
  return html;
}

// ---- entry points -----------------------------------------------------------

namespace {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Takes the time and the number of days from the caller, so the same store contents give the same
// report. Returns an exit status: 1 when the store could not be read.
int RunReportCommand(Store& store, std::ostream& out, std::ostream& err, int64_t nowMs, int days) {
  Report report;
  StoreStatus status;
  if (!LoadReport(store, nowMs, days, report, status)) {
    err << "swipelegion-server: cannot read the report from the " << store.Kind() << " store: " << status.message
        << "\n";
    return 1;
  }
  out << RenderReportText(report);
  // A stream that failed while writing also gives 1, so a cut-off report does not pass for a good
  // one.
  return out ? 0 : 1;
}

// The form main calls: the current time and the default window.
int RunReportCommand(Store& store, std::ostream& out) {
  return RunReportCommand(store, out, out, NowMs(), kReportDays);
}

// Compares whole paths, so "/operator/other" is not one of them.
bool IsOperatorPath(std::string_view path) {
  return path == "/operator" || path == "/operator/" || path == "/operator/report.json";
}

// nullopt means the path is not an operator page, and the caller can answer in its own way; a
// store failure still gives a reply, with an error status. Each call reads the events again, so
// the page shows the current state and takes longer as the history grows.
std::optional<OperatorReply> OperatorRoute(Store& store, std::string_view path, int64_t nowMs) {
  if (!IsOperatorPath(path)) return std::nullopt;
  const bool json = path == "/operator/report.json";
  OperatorReply reply;
  Report report;
  StoreStatus status;
  if (!LoadReport(store, nowMs, kReportDays, report, status)) {
    // 503 tells the client that a later try may work; other failures give 500. The body has a
    // fixed message and leaves out the store's own text.
    const bool down = status.code == StoreError::Unavailable;
    reply.status = down ? 503 : 500;
    reply.contentType = "application/json";
    reply.body = nlohmann::json{{"error", down ? "unavailable" : "internal"},
                                {"message", "the report could not be read from the store"}}
                     .dump();
    return reply;
  }
  if (json) {
    reply.contentType = "application/json";
    reply.body = RenderReportJson(report);
  } else {
    reply.contentType = "text/html; charset=utf-8";
    reply.body = RenderReportHtml(report);
  }
  return reply;
}

}  // namespace sls
