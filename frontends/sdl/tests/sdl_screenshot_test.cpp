// The desktop front end as a person or a tester meets it: screenshots taken
// with the built executable and looked at pixel by pixel, the window started
// on a virtual display and ended, and the plain refusals (no display, bad
// sizes, a file that cannot be written).
#include <gtest/gtest.h>
#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frontends/sdl/SdlHandles.h"
#include "platform/Assets.h"
#include "platform/DeviceClock.h"
#include "tests/TestSupport.h"

namespace sl {
namespace {

using sdl::SurfacePtr;

struct Output {
  int code = -1;
  std::string out, err;
};

// Runs the executable with `args` after the environment changes in `env` (shell syntax).
Output Launch(const std::string& args, const std::string& env = "") {
  test::TempDir tmp;
  std::string cmd = env + " " + std::string(SWIPELEGION_BINARY) + " " + args + " 2>" + tmp.file("err");
  Output r;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  int status = ::pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = test::ReadAll(tmp.file("err"));
  return r;
}

void WriteText(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

struct Rgb {
  int r = 0, g = 0, b = 0;
  int Distance(Rgb o) const { return std::max({std::abs(r - o.r), std::abs(g - o.g), std::abs(b - o.b)}); }
};

Rgb Hex(const std::string& html) {
  unsigned v = std::stoul(html.substr(1, 6), nullptr, 16);
  return {int(v >> 16) & 0xFF, int(v >> 8) & 0xFF, int(v) & 0xFF};
}

SurfacePtr LoadPng(const std::string& path) {
  SurfacePtr loaded{IMG_Load(path.c_str())};
  if (!loaded) return nullptr;
  return SurfacePtr{SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0)};
}

Rgb At(SDL_Surface* s, int x, int y) {
  const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
  const Uint32 p = row[x];
  return {int(p >> 16) & 0xFF, int(p >> 8) & 0xFF, int(p) & 0xFF};
}

// The mean colour of a block of the image.
Rgb Mean(SDL_Surface* s, int x0, int y0, int x1, int y1) {
  long r = 0, g = 0, b = 0, n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++n) {
      Rgb c = At(s, x, y);
      r += c.r;
      g += c.g;
      b += c.b;
    }
  return n ? Rgb{int(r / n), int(g / n), int(b / n)} : Rgb{};
}

size_t DistinctColours(SDL_Surface* s) {
  std::set<uint32_t> seen;
  for (int y = 0; y < s->h; y += 2)
    for (int x = 0; x < s->w; x += 2) {
      Rgb c = At(s, x, y);
      seen.insert(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b));
    }
  return seen.size();
}

// A surface point (UI units, 720x1280, origin bottom-left) in a 720x1280 image.
std::pair<int, int> Pixel(float x, float y) { return {int(x), int(1280 - y)}; }

TEST(SdlScreenshotTest, AFreshStartDrawsAFullPictureAndWritesOnlyThePng) {
  test::TempDir data, out;
  const std::string png = out.file("start.png");
  Output r = Launch("--screenshot " + png + " --frames 5 --seed 1 --data-dir " + data.path());
  ASSERT_EQ(r.code, 0) << r.err;
  SurfacePtr img = LoadPng(png);
  ASSERT_TRUE(img) << IMG_GetError();
  EXPECT_EQ(img->w, 720);
  EXPECT_EQ(img->h, 1280);
  // Art, text and gradients: far more than a handful of flat colours.
  EXPECT_GT(DistinctColours(img.get()), 300u);
  // The file went in whole: nothing else is left beside it.
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(out.path())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"start.png"});
}

TEST(SdlScreenshotTest, AScriptedStartShowsTheHudTheBattlefieldAndTheTilesOfTheBoard) {
  test::TempDir data, out;
  const std::string script = out.file("start.txt");
  WriteText(script, "tap UIRoot/DailySign/Panel/BtnClose\ntap UIRoot/Tutorial/PlayBtn\nwait 1\ndump\n");
  const std::string png = out.file("game.png");
  Output r = Launch("--screenshot " + png + " --script " + script + " --seed 1 --data-dir " + data.path());
  ASSERT_EQ(r.code, 0) << r.err;
  auto dump = nlohmann::json::parse(r.out);
  ASSERT_TRUE(dump["playing"].get<bool>()) << r.out;
  SurfacePtr img = LoadPng(png);
  ASSERT_TRUE(img);
  ASSERT_EQ(img->w, 720);

  // The board's frame and its empty cells in their scene colours.
  nlohmann::json board = nlohmann::json::parse(test::ReadAll(Assets::Path("scene/Board.json")));
  const Rgb frame = Hex(board["Background"]["Color"]), cell = Hex(board["Background"]["CellColor"]);
  const float pitch = board["GridDistance"], startX = board["GridStartPosition"][0], startY = board["GridStartPosition"][1];
  const float frameLeft = float(board["Background"]["Position"][0]) - float(board["Background"]["Size"][0]) / 2;
  // Left edge of the frame, between the cells and the border.
  auto [fx, fy] = Pixel(frameLeft + 5, float(board["Background"]["Position"][1]));
  EXPECT_LE(At(img.get(), fx, fy).Distance(frame), 12) << "frame at " << fx << "," << fy;
  // Every cell shows the empty colour or its tile's level colour, read near its corners (the
  // tutorial's hand may cover some of them, the digit covers the middle).
  nlohmann::json gconst = nlohmann::json::parse(test::ReadAll(Assets::Path("scene/GameConst.json")));
  int tiles = 0;
  for (int row = 0; row < 4; ++row)
    for (int x = 0; x < 4; ++x) {
      const int y = 3 - row;  // the dump lists the top row first
      const int level = dump["grid"][row][x].get<int>();
      const Rgb want = level > 0 ? Hex(gconst["BlockColor"][level - 1]) : cell;
      int best = 255;
      for (auto [dx, dy] : {std::pair{-60, -60}, {60, -60}, {-60, 60}, {60, 60}}) {
        auto [px, py] = Pixel(startX + pitch * x + dx, startY + pitch * y + dy);
        best = std::min(best, At(img.get(), px, py).Distance(want));
      }
      EXPECT_LE(best, 12) << "cell " << x << "," << y << " level " << level;
      tiles += level > 0;
    }
  EXPECT_GE(tiles, 2) << "a game starts with tiles on the board";

  // The heads-up bar at the top is not the battlefield under it.
  const Rgb hud = Mean(img.get(), 0, 0, 720, 90), field = Mean(img.get(), 0, 250, 720, 550);
  EXPECT_GT(hud.Distance(field), 40) << "hud " << hud.r << "," << hud.g << "," << hud.b;
}

// A leading clock line sets the day the start-up sees, as in a headless
// session: a player who signed in that day meets no calendar in either.
TEST(SdlScreenshotTest, AScriptsLeadingClockLineAppliesBeforeTheStartUpAsHeadless) {
  test::TempDir data;
  const int64_t midnight = DeviceClock::FromCivil(2020, 1, 1);
  WriteText(data.file("preferences.json"),
            R"({"format":"swipelegion-preferences","version":1,"int":{"firstgame":0,"signcount":1},"float":{},)"
            R"("string":{"lastdailysignkey":")" + std::to_string(midnight) + R"("}})");
  const std::string script = data.file("s.txt");
  WriteText(script, "clock 2020-01-01T12:00\ndump\n");
  const std::string png = data.file("shot.png");
  for (const std::string& mode : {"--screenshot " + png, std::string("--headless")}) {
    SCOPED_TRACE(mode);
    Output r = Launch(mode + " --script " + script + " --seed 1 --data-dir " + data.path());
    ASSERT_EQ(r.code, 0) << r.err;
    const auto dump = nlohmann::json::parse(r.out);
    const std::vector<std::string> screens = dump["screens"];
    EXPECT_EQ(std::find(screens.begin(), screens.end(), "DailySign"), screens.end()) << r.out;
    EXPECT_NE(std::find(screens.begin(), screens.end(), "Main"), screens.end()) << r.out;
  }
}

TEST(SdlScreenshotTest, AWideImageLetterboxesThePortraitPicture) {
  test::TempDir data, out;
  const std::string png = out.file("wide.png");
  Output r = Launch("--screenshot " + png + " --size 1000x800 --seed 1 --data-dir " + data.path());
  ASSERT_EQ(r.code, 0) << r.err;
  SurfacePtr img = LoadPng(png);
  ASSERT_TRUE(img);
  ASSERT_EQ(img->w, 1000);
  ASSERT_EQ(img->h, 800);
  // 450x800 in the middle: bars of one dark colour at the sides, the picture between.
  std::set<uint32_t> bar;
  for (int y = 0; y < 800; y += 10)
    for (int x : {0, 100, 270, 731, 800, 999}) {
      Rgb c = At(img.get(), x, y);
      bar.insert(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b));
      EXPECT_LT(std::max({c.r, c.g, c.b}), 40) << x << "," << y;
    }
  EXPECT_EQ(bar.size(), 1u);
  SurfacePtr middle{SDL_CreateRGBSurfaceWithFormat(0, 450, 800, 32, SDL_PIXELFORMAT_ARGB8888)};
  SDL_Rect src{275, 0, 450, 800};
  SDL_BlitSurface(img.get(), &src, middle.get(), nullptr);
  EXPECT_GT(DistinctColours(middle.get()), 200u);
}

TEST(SdlScreenshotTest, RefusalsSayWhyAndLeaveNoFile) {
  test::TempDir data, out;
  struct Case {
    std::string args;
    int code;
    const char* message;
  } cases[] = {
      {"--screenshot " + out.file("a.png") + " --size 10x10", 2, "--size needs WxH"},
      {"--screenshot " + out.file("a.png") + " --size big", 2, "--size needs WxH"},
      {"--screenshot " + out.file("a.png") + " --autoplay 2", 2, "--screenshot takes a file name"},
      {"--screenshot " + out.file("missing/a.png"), 1, "cannot write"},
      {"--screenshot " + out.file("a.png") + " --script " + out.file("none.txt"), 2, "cannot read the script"},
      {"--stats --headless --frames 1", 2, "--stats is for the window"},
      {"--frames 3", 2, "--frames needs --headless or --screenshot"},
  };
  for (const Case& c : cases) {
    Output r = Launch(c.args + " --data-dir " + data.path());
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
  }
  EXPECT_TRUE(std::filesystem::is_empty(out.path()));
}

// A screenshot never replaces a device node or a FIFO given as its file.
TEST(SdlScreenshotTest, AFileThatIsNotRegularIsNotReplaced) {
  test::TempDir data, out;
  ASSERT_EQ(::mkfifo(out.file("fifo.png").c_str(), 0644), 0);
  std::vector<std::string> targets = {out.file("fifo.png")};
  if (::mknod(out.file("full.png").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) targets.push_back(out.file("full.png"));
  for (const std::string& target : targets) {
    const auto type = std::filesystem::symlink_status(target).type();
    Output r = Launch("--screenshot " + target + " --frames 1 --data-dir " + data.path());
    EXPECT_EQ(r.code, 1) << target << "\n" << r.err;
    EXPECT_NE(r.err.find("is not a regular file"), std::string::npos) << r.err;
    EXPECT_EQ(std::filesystem::symlink_status(target).type(), type) << target << " was replaced";
  }
}

TEST(SdlWindowTest, WithoutADisplayTheWindowSaysSoInOneLine) {
  test::TempDir data;
  Output r = Launch("--data-dir " + data.path(), "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "swipelegion: no display available; run with --headless (see --help)\n");
}

// A virtual X display for the window test; not there on machines without Xvfb.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) return;
    int fds[2];
    if (::pipe(fds) != 0) return;
    mPid = ::fork();
    if (mPid == 0) {
      ::close(fds[0]);
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      const std::string fd = std::to_string(fds[1]);
      ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "720x1280x24", "-nolisten", "tcp",
              nullptr);
      ::_exit(127);
    }
    ::close(fds[1]);
    // Xvfb writes the number of the display it took once it accepts clients.
    pollfd p{fds[0], POLLIN, 0};
    std::string number;
    char c;
    while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) mDisplay = ":" + number;
  }
  ~VirtualDisplay() {
    if (mPid > 0) {
      ::kill(mPid, SIGTERM);
      ::waitpid(mPid, nullptr, 0);
    }
  }
  const std::string& display() const { return mDisplay; }

 private:
  pid_t mPid = -1;
  std::string mDisplay;
};

// A virtual display has no graphics card: the window draws into its own surface, not through software
// OpenGL, and keeps its own pace of about 60 frames a second (SDL's software framebuffer does not wait).
TEST(SdlWindowTest, TheWindowRunsPacedFramesAndQuitsOnSigtermWithTheSaveFlushed) {
  VirtualDisplay x;
  if (x.display().empty()) GTEST_SKIP() << "no Xvfb here";
  // The window's own choice, SDL's software renderer by name, and SDL's first choice of OpenGL.
  for (const char* driver : {"", "software", "opengl"}) {
    SCOPED_TRACE(*driver ? driver : "default renderer");
    test::TempDir data;
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(out[1], 1);
      ::dup2(out[1], 2);
      ::close(out[0]);
      ::setenv("DISPLAY", x.display().c_str(), 1);
      // Leak reports of the system's display libraries (D-Bus, Mesa) are not ours to fix.
      ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      ::unsetenv("WAYLAND_DISPLAY");
      ::unsetenv("SDL_VIDEODRIVER");
      if (*driver) ::setenv("SDL_RENDER_DRIVER", driver, 1);
      ::execl(SWIPELEGION_BINARY, SWIPELEGION_BINARY, "--stats", "--verbose", "--size", "360x500", "--data-dir",
              data.path().c_str(), nullptr);
      ::_exit(127);
    }
    ::close(out[1]);
    // --stats prints a line a second once frames are being drawn; the second line is a whole second of frames.
    std::string text;
    pollfd p{out[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto lines = [&] {
      size_t n = 0;
      for (size_t at = text.find(" present "); at != std::string::npos; at = text.find(" present ", at + 1))
        n += text.find(" fps\n", at) != std::string::npos;
      return n;
    };
    while (lines() < 2 && std::chrono::steady_clock::now() < deadline) {
      if (::poll(&p, 1, 500) <= 0) continue;
      char buf[256];
      ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      text.append(buf, static_cast<size_t>(n));
    }
    // Every save replaces the file by a rename: a new file after the quit means the quit saved.
    struct stat before {};
    ::stat(data.file("preferences.json").c_str(), &before);
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(out[0]);
    ASSERT_GE(lines(), 2u) << text;
    if (std::string(driver) != "opengl") {
      EXPECT_NE(text.find("renderer software into the window's surface"), std::string::npos) << text;
    }
    // The last full line: "frame A ms (update B + draw C + present D), N fps".
    const size_t begin = text.rfind("frame ", text.rfind(" present "));
    ASSERT_NE(begin, std::string::npos) << text;
    double frame = 0, update = 0, draw = 0, present = 0, fps = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + begin, "frame %lf ms (update %lf + draw %lf + present %lf), %lf fps", &frame,
                          &update, &draw, &present, &fps),
              5)
        << text.substr(begin);
    EXPECT_NEAR(frame, update + draw + present, 0.02);
    // Behind OpenGL's vsync the loop's own pace is only a ceiling a quarter above the display's rate.
    EXPECT_LE(fps, std::string(driver) == "opengl" ? 80 : 70) << "paced, not spinning";
    EXPECT_GE(fps, 10);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    struct stat after {};
    ASSERT_EQ(::stat(data.file("preferences.json").c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "quitting flushes the preference store";
  }
}

}  // namespace
}  // namespace sl
