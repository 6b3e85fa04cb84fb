/*
 * Turns the program's arguments into one run mode, carries it out and returns the exit code.
 * RunCommandLine passes the ghost tools on before option parsing, then checks single values, then
 * combinations, and at last picks a mode in a fixed order: screenshot, script, balance report, bot
 * games, headless run, window. The headless modes boot their own GameApp here, while window and
 * screenshot go through the callbacks in gFrontEnd, which SetFrontEndModes has to fill beforehand.
 * Refused arguments give 2, and a failed boot in the modes run here gives 1.
 */
#include "app/CommandLine.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <chrono>
#include <limits>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <thread>

#include "app/AutoPlayer.h"
#include "app/BalanceReport.h"
#include "app/GameApp.h"
#include "app/ScriptRunner.h"
#include "app/GhostCommand.h"
#include "linkboard/BoardChoice.h"
#include "platform/Application.h"
#include "services/BuildSettings.h"

namespace sl {
namespace {

// Printed after a refused argument; --help prints the parser's own text instead. It ends with a
// line break, so the messages that append it add none.
constexpr const char* kUsage =
    "usage: swipelegion [--size WxH] [--stats] [--server URL] [--data-dir DIR] [--seed N] [--verbose]\n"
    "       swipelegion --headless [--frames N | --autoplay N [--board swipe|link] [--pace fast|human] | --script FILE]\n"
    "                   [--server URL] [--data-dir DIR] [--seed N] [--verbose]\n"
    "       swipelegion --screenshot FILE.png [--frames N] [--script FILE] [--size WxH] [--data-dir DIR] [--seed N]\n"
    "       swipelegion --balance-report [--autoplay N] [--board swipe|link] [--pace fast|human] [--seed N]\n"
    "       swipelegion ghost show [FILE] [--data-dir DIR]\n"
    "       swipelegion --help | --version\n";

// Each callback is tested before it is called, so a program that never sets them can still run the
// headless modes.
FrontEndModes gFrontEnd;

// "WxH" with both sides from 16 to 8192 pixels.
bool ParseSize(const std::string& text, int& width, int& height) {
  int w = 0, h = 0;
  // The fourth conversion exists to catch trailing text: "720x1280" fills exactly three fields,
  // "720x1280p" fills four and "720x" only two, so the last two are refused.
  char x = 0, extra = 0;
  if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X')) return false;
  if (w < 16 || h < 16 || w > 8192 || h > 8192) return false;
  // Written only after every check, so a refused size leaves the caller's values as they were.
  width = w;
  height = h;
  return true;
}

// A whole number in decimal digits from `low` to `high`; anything else
// (a sign, a fraction, an empty word, a number past the range) is refused.
bool ParseCount(const std::string& text, uint64_t low, uint64_t high, uint64_t& out) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  uint64_t value = 0;
  // With only digits left, the failure still possible here is overflow: 99999999999999999999 does
  // not fit 64 bits and comes back as an error, not as a wrapped value.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) return false;
  out = value;
  return true;
}

// The user's word in a one-line message: cut when long, control characters shown as '?'.
std::string Shown(const std::string& text) {
  constexpr size_t kMax = 40;
  std::string shown = text.size() <= kMax ? text : text.substr(0, kMax) + "...";
  // The cast matters where char is signed: bytes from 0x80 up would compare as negative and turn
  // into '?', spoiling UTF-8 text.
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return "'" + shown + "'";
}

int RunHeadless(const CommandLine& cl) {
  // Before start-up, so a signal that comes during it still ends the run cleanly.
  Application::InstallSignalHandlers();
  GameApp app;
  std::string error;
  // The seed is passed on even when unset; the script and bot runs put 1 in its place.
  GameOptions options{cl.dataDir, cl.seed, cl.verbose, cl.server};
  if (!app.Boot(options, error)) {
    std::fprintf(stderr, "swipelegion: %s\n", error.c_str());
    return 1;
  }
  // A fixed clock: every frame is 1/60 s of game time. Without a frame
  // count the run goes on until interrupted, paced to real time.
  auto next = std::chrono::steady_clock::now();
  for (int64_t frame = 0; !Application::quitRequested(); ++frame) {
    // Tested before the step, so --frames 0 boots and quits without running a frame.
    if (cl.frames && frame >= *cl.frames) break;
    app.Step();
    if (!cl.frames) {
      // The deadline advances from the previous deadline, not from the present time, so delays are
      // made up. If a frame takes 20 ms, its sleep returns at once and the next frame has about
      // 13.3 ms until its own deadline.
      next += std::chrono::microseconds(16667);
      std::this_thread::sleep_until(next);
    }
  }
  app.Quit();
  return 0;
}

int RunScriptSession(const CommandLine& cl, const std::string& path) {
  GameApp app;
  std::string error;
  if (!app.Boot(GameOptions{cl.dataDir, cl.seed.value_or(1), cl.verbose, cl.server}, error)) {
    std::fprintf(stderr, "swipelegion: %s\n", error.c_str());
    return 1;
  }
  const bool ok = ScriptRunner::RunSession(app, path, std::cout, error);
  // The app is shut down whether or not the script succeeded, and only then is the failure
  // reported. A script failure returns 2, which tells it apart from a failed boot.
  app.Quit();
  if (!ok) {
    std::fprintf(stderr, "swipelegion: script %s: %s\n", path.c_str(), error.c_str());
    return 2;
  }
  return 0;
}

// `board` "swipe" or "link" is stored as the board choice, as the settings
// screen would; empty keeps the stored choice.
int RunBot(const CommandLine& cl, int games, const std::string& board, AutoPlayer::Pace pace) {
  Application::InstallSignalHandlers();  // Ctrl+C or SIGTERM: stop after the frame, flush, sum up
  GameApp app;
  std::string error;
  if (!app.Boot(GameOptions{cl.dataDir, cl.seed.value_or(1), cl.verbose, cl.server}, error)) {
    std::fprintf(stderr, "swipelegion: %s\n", error.c_str());
    return 1;
  }
  if (!board.empty()) BoardChoice::SetLink(board == "link");
  auto results = PlayGames(app, games, true, pace);
  app.Quit();
  // PlayGames drops the game that a quit request cut short. Asked for 10 and stopped during the
  // fourth, this is 3, and the run still returns 0 if those three finished.
  const int played = static_cast<int>(results.size());
  if (played < games && Application::quitRequested())
    std::fprintf(stderr, "swipelegion: interrupted after %d of %d games\n", played, games);
  int won = 0, unfinished = 0;
  for (auto& r : results) {
    won += r.won;
    unfinished += !r.finished;
  }
  // Trophies and coins are the totals after the last game, not sums over the results. The report
  // is built here just for its median.
  std::printf("summary: %d games, %d won, %d lost, median %d rounds, trophies %d, coins %d\n", played, won,
              played - won, BalanceReport::From(results).roundsMedian, results.empty() ? 0 : results.back().trophies,
              results.empty() ? 0 : results.back().coins);
  // A game given up at the time limit makes the run fail, while lost games do not.
  return unfinished == 0 ? 0 : 1;
}

// Series of games on `board`, each from an empty data folder (a temporary one),
// with seeds seed, seed+1, ...: the figures cover the first games of every series.
bool PlayBalanceSeries(const CommandLine& cl, int games, bool link, bool human, BalanceReport& out) {
  // From 20 games on the work is split in ten, which gives several first games to judge; below
  // that a single series plays them all. In ten series a sixth game appears only once more than 50
  // games are asked for.
  const int series = games >= 20 ? 10 : 1;
  std::vector<AutoPlayer::GameResult> all;
  for (int i = 0; i < series; ++i) {
    std::string dir = (std::filesystem::temp_directory_path() / "swipelegion-balance-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and from here
    // on dir holds the real path.
    if (!::mkdtemp(dir.data())) {
      std::fprintf(stderr, "swipelegion: cannot make a temporary data folder\n");
      return false;
    }
    {
      // Several apps run one after another in this process, so process-wide state is reset before
      // each one is built. The enclosing block destroys the app before its folder is deleted.
      GameApp::ResetProcessState();
      GameApp app;
      std::string error;
      // No server is passed on, in line with the refusal of --server for balance reports. The seed
      // is unsigned, so adding the series index to the largest seed wraps to 0.
      if (!app.Boot(GameOptions{dir, cl.seed.value_or(1) + static_cast<uint64_t>(i), cl.verbose}, error)) {
        std::fprintf(stderr, "swipelegion: %s\n", error.c_str());
        return false;
      }
      BoardChoice::SetLink(link);
      // The first series take the remainder, one game each: 25 games become five series of 3 and
      // five of 2. Each call numbers its games from 1, which BalanceReport::From relies on to tell
      // first games from later ones.
      auto results = PlayGames(app, games / series + (i < games % series ? 1 : 0), false,
                               human ? AutoPlayer::Pace::Human() : AutoPlayer::Pace::Fast());
      all.insert(all.end(), results.begin(), results.end());
      app.Quit();
    }
    std::error_code ec;
    // The overload with an error code does not throw for a file system error, so a folder that
    // cannot be deleted does not stop the report.
    std::filesystem::remove_all(dir, ec);
  }
  out = BalanceReport::From(all);
  // These must be set before the report is printed or judged, since humanPace selects the targets
  // and the others fill the table's heading.
  out.series = series;
  out.board = link ? "link" : "swipe";
  out.humanPace = human;
  return true;
}

// The fast bot's table, then the human pace's (or only the one of `pace`);
// 1 when a target is missed (a game given up misses one).
int RunBalanceReport(const CommandLine& cl, int games, const std::string& board, const std::string& pace) {
  if (!cl.dataDir.empty()) {
    std::fprintf(stderr, "swipelegion: --balance-report always plays from fresh temporary data folders\n%s", kUsage);
    return 2;
  }
  bool allHold = true, first = true;
  for (bool human : {false, true}) {
    if (!pace.empty() && human != (pace == "human")) continue;
    BalanceReport figures;
    if (!PlayBalanceSeries(cl, games, board == "link", human, figures)) return 1;
    std::printf("%s%s", first ? "" : "\n", figures.Table().c_str());
    // Flushed so that the first table can be read while the second pace is still playing.
    std::fflush(stdout);
    first = false;
    // A miss is remembered but does not end the loop, so the other pace still gets its table.
    allHold = allHold && figures.Missed().empty();
  }
  return allHold ? 0 : 1;
}

}  // namespace

void SetFrontEndModes(const FrontEndModes& modes) { gFrontEnd = modes; }

// The words are expected without the program's name, as args[0] is already the first argument.
int RunCommandLine(const std::vector<std::string>& args) {
  // "ghost ..." tools, also after a leading --data-dir DIR.
  if (!args.empty() && args[0] == "ghost") return RunGhostCommand({args.begin() + 1, args.end()});
  if (args.size() >= 3 && args[0] == "--data-dir" && args[2] == "ghost") {
    std::vector<std::string> rest(args.begin() + 3, args.end());
    // The folder option moves behind the tool's own words: "--data-dir D ghost show F" is passed
    // on as "show F --data-dir D".
    rest.insert(rest.end(), {"--data-dir", args[1]});
    return RunGhostCommand(rest);
  }
  CLI::App cli{"Swipe Legion: merge tiles, raise soldiers, break the enemy base.", "swipelegion"};
  CommandLine cl;
  // Numbers are taken as words and read below, so a wrong one gets a short reason.
  std::string frames, seed, autoplayText;
  cli.add_flag("--headless", cl.headless, "Run without a window");
  auto* framesOpt = cli.add_option("--frames", frames, "Frames to run headless (1/60 s each)");
  auto* autoplayOpt = cli.add_option("--autoplay", autoplayText, "The bot plays N whole games headless");
  std::string script;
  auto* scriptOpt =
      cli.add_option("--script", script, "Run a scripted session headless, or before --screenshot (see the README)");
  auto* screenshotOpt =
      cli.add_option("--screenshot", cl.screenshot, "Draw offscreen after --frames N (default 1) into a PNG file");
  std::string size;
  auto* sizeOpt = cli.add_option("--size", size, "Size of the window or the screenshot in pixels, e.g. 720x1280");
  cli.add_flag("--stats", cl.stats, "Print the frame time of the window each second");
  // The parser refuses other words for the board and the pace, so later code can compare with one
  // word and treat the rest as the other choice or as not given.
  std::string board;
  auto* boardOpt = cli.add_option("--board", board,
                                  "With --autoplay or --balance-report: the board the bot plays on, swipe or link")
                       ->check(CLI::IsMember({"swipe", "link"}));
  std::string pace;
  auto* paceOpt = cli.add_option("--pace", pace, "With --autoplay or --balance-report: fast, or a person's pace (human)")
                      ->check(CLI::IsMember({"fast", "human"}));
  bool balance = false;
  cli.add_flag("--balance-report", balance, "Bot games from an empty data folder, then the balance figures");
  // Giving both is reported by the parser itself as a parse error, so no check for this pair
  // follows below.
  framesOpt->excludes(autoplayOpt);
  cli.add_option("--data-dir", cl.dataDir, "Folder for the saved game (default: the XDG data folder)");
  auto* seedOpt = cli.add_option("--seed", seed, "Seed for every random choice, for a reproducible run");
  cli.add_flag("--verbose", cl.verbose, "Echo the debug log to standard error");
  auto* serverOpt = cli.add_option("--server", cl.server, "The game-services server, e.g. http://127.0.0.1:8080");
  cli.set_version_flag("--version", std::string("swipelegion ") + SWIPELEGION_VERSION);

  // The vector form of CLI11's parse takes words from the back, so they have to be handed over in
  // reverse.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    // Help and version requests arrive as exceptions derived from ParseError, so their handlers
    // must stand before the general one, or both would be reported as errors with code 2.
    cli.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    std::printf("%s", cli.help().c_str());
    return 0;
  } catch (const CLI::CallForVersion&) {
    std::printf("swipelegion %s\n", SWIPELEGION_VERSION);
    return 0;
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "swipelegion: %s\n%s", e.what(), kUsage);
    return 2;
  }
  // The limits are those of the signed types that receive the values, so the casts further down
  // cannot overflow.
  constexpr uint64_t kMaxFrames = std::numeric_limits<int64_t>::max();
  constexpr uint64_t kMaxGames = std::numeric_limits<int>::max();
  uint64_t framesValue = 0, seedValue = 0, games = 0;
  // The option's count, not the text, tells whether it was given: an empty word after --frames is
  // refused, while a missing option is accepted.
  if (framesOpt->count() && !ParseCount(frames, 0, kMaxFrames, framesValue)) {
    std::fprintf(stderr, "swipelegion: --frames needs a whole number from 0 to %llu, not %s\n%s",
                 static_cast<unsigned long long>(kMaxFrames), Shown(frames).c_str(), kUsage);
    return 2;
  }
  if (seedOpt->count() && !ParseCount(seed, 0, std::numeric_limits<uint64_t>::max(), seedValue)) {
    std::fprintf(stderr, "swipelegion: --seed needs a whole number from 0 to %llu, not %s\n%s",
                 static_cast<unsigned long long>(std::numeric_limits<uint64_t>::max()), Shown(seed).c_str(), kUsage);
    return 2;
  }
  if (autoplayOpt->count() && !ParseCount(autoplayText, 1, kMaxGames, games)) {
    std::fprintf(stderr, "swipelegion: --autoplay needs a number of games from 1 to %llu, not %s\n%s",
                 static_cast<unsigned long long>(kMaxGames), Shown(autoplayText).c_str(), kUsage);
    return 2;
  }
  // Stays 0 without --autoplay. A given count is at least 1, but the code below still asks the
  // option itself.
  const int autoplay = static_cast<int>(games);
  const bool screenshot = screenshotOpt->count() > 0;
  if (sizeOpt->count() && !ParseSize(size, cl.width, cl.height)) {
    std::fprintf(stderr, "swipelegion: --size needs WxH from 16x16 to 8192x8192, not %s\n%s", Shown(size).c_str(), kUsage);
    return 2;
  }
  if (screenshot && (cl.screenshot.empty() || autoplayOpt->count() || balance || cl.stats)) {
    std::fprintf(stderr, "swipelegion: --screenshot takes a file name and goes with --frames, --script, --size,"
                         " --data-dir and --seed\n%s", kUsage);
    return 2;
  }
  if (serverOpt->count() && !BuildSettings::IsServerUrl(cl.server)) {
    std::fprintf(stderr, "swipelegion: --server needs an http:// or https:// URL, not %s\n%s", Shown(cl.server).c_str(),
                 kUsage);
    return 2;
  }
  if (serverOpt->count() && (balance || screenshot)) {
    std::fprintf(stderr, "swipelegion: --server goes with a window, --headless, --autoplay or --script\n%s", kUsage);
    return 2;
  }
  if (cl.stats && cl.headless) {
    std::fprintf(stderr, "swipelegion: --stats is for the window\n%s", kUsage);
    return 2;
  }
  if (framesOpt->count()) {
    if (!cl.headless && !screenshot) {
      std::fprintf(stderr, "swipelegion: --frames needs --headless or --screenshot\n%s", kUsage);
      return 2;
    }
    // Set only when the option was given, because RunHeadless takes an unset count to mean running
    // until interrupted.
    cl.frames = static_cast<int64_t>(framesValue);
  }
  if (seedOpt->count()) cl.seed = seedValue;
  if (autoplayOpt->count() && !cl.headless && !balance) {
    std::fprintf(stderr, "swipelegion: --autoplay needs --headless\n%s", kUsage);
    return 2;
  }
  if ((boardOpt->count() || paceOpt->count()) && !autoplayOpt->count() && !balance) {
    std::fprintf(stderr, "swipelegion: --board and --pace go with --autoplay N or --balance-report\n%s", kUsage);
    return 2;
  }
  if (screenshot) {
    // The front end receives nothing but cl, so the script's path has to be stored there before
    // the call.
    cl.script = script;
    if (!gFrontEnd.screenshot) {
      std::fprintf(stderr, "swipelegion: this build has no SDL front end, so no screenshots\n");
      return 1;
    }
    return gFrontEnd.screenshot(cl);
  }
  if (scriptOpt->count()) {
    if (!cl.headless) {
      std::fprintf(stderr, "swipelegion: --script needs --headless or --screenshot\n%s", kUsage);
      return 2;
    }
    return RunScriptSession(cl, script);
  }
  // The default of 200 makes ten series of 20, so each has five first games and 15 later ones. The
  // count applies to each pace: without --pace, 400 games are played.
  if (balance) return RunBalanceReport(cl, autoplayOpt->count() ? autoplay : 200, board, pace);
  if (autoplayOpt->count())
    return RunBot(cl, autoplay, board, pace == "human" ? AutoPlayer::Pace::Human() : AutoPlayer::Pace::Fast());

  if (cl.headless) return RunHeadless(cl);
  // Reached when no other mode was asked for; with no window callback the run ends with 1.
  if (gFrontEnd.window) return gFrontEnd.window(cl);
  std::fprintf(stderr, "swipelegion: this build has no window front end; run it with --headless\n");
  return 1;
}

}  // namespace sl
