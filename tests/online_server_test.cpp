// The game against the real swipelegion-server over the desktop's curl
// transport: ten bot games played while no server is up, then the server
// started on a free port, the final total found on the leaderboard, and
// the progress moved to a fresh device with a transfer code.
#if defined(SWIPELEGION_HAVE_CURL) && defined(SWIPELEGION_SERVER_BINARY)

#include <gtest/gtest.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/AutoPlayer.h"
#include "app/GameApp.h"
#include "frontends/desktop/CurlTransport.h"
#include "model/Model.h"
#include "platform/FileSystem.h"
#include "platform/GameServicesSdk.h"
#include "platform/HttpTransport.h"
#include "platform/Scene.h"
#include "services/OnlineClient.h"
#include "services/OnlineServices.h"
#include "tests/TestSupport.h"

namespace sl {
namespace {

// A loopback port nothing listens on (bound, then let go).
int ClosedPort() {
  // With sin_port left at zero by addr{}, bind lets the system pick a free port. The socket is
  // closed without ever listening, so a later connection to that port is refused at once instead
  // of hanging. If the socket calls fail, port 1 is returned.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return 1;
  const int port = ntohs(addr.sin_port);
  ::close(fd);
  return port;
}

// Owns one child process. Start forks it and learns its port; the destructor stops it. A Server
// must be declared after the data folder it uses, so that the process has ended before the folder
// object is destroyed.
class Server {
 public:
  // Starts the server on a free port with a fresh data folder; 0 on failure.
  int Start(const std::string& data) {
    // With "--port 0" the parent can't know the port in advance, so it waits for the child to
    // write the number into this file.
    const std::string portFile = data + "/port";
    // Everything the child needs is made before the fork: this process has threads.
    std::vector<std::string> words = {SWIPELEGION_SERVER_BINARY, "--listen", "127.0.0.1", "--port", "0",
                                      "--port-file", portFile, "--data", data};
    std::vector<std::string> env = {"SWIPELEGION_SERVER_KEY=" + OnlineClient::RandomHex(32)};
    // The inherited environment is passed on except for a key variable already set there, so the
    // child sees the new random key alone. rfind with position 0 is a test for the prefix.
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("SWIPELEGION_SERVER_KEY=", 0) != 0) env.emplace_back(*e);
    // These hold bare pointers into words and env, so neither vector may grow or change from here
    // until the child has called execve.
    std::vector<char*> argv, envp;
    for (std::string& w : words) argv.push_back(w.data());
    for (std::string& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    // O_CLOEXEC closes this descriptor in the child at execve, while the copies dup2 makes on 1
    // and 2 lack the flag and stay open.
    const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // In a process with threads the child may make only async-signal-safe calls before execve, and
    // it allocates nothing. If execve fails, _exit ends it without running exit handlers or
    // flushing buffers copied from the parent.
    mPid = ::fork();
    if (mPid == 0) {
      ::dup2(devnull, 1);
      ::dup2(devnull, 2);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(devnull);
    for (int i = 0; i < 400; ++i) {  // up to 20 s on a loaded machine
      std::string text;
      // The file can exist before the number is in it, so an empty read counts as not ready and
      // the loop goes on.
      if (FileSystem::ReadFile(portFile, text, 64) && !text.empty()) return std::stoi(text);
      int status = 0;
      // A child that has already ended will never write its port, so Start gives up at once. The
      // pid is reaped by this call and may be reused, which is why mPid is cleared before the
      // destructor can signal it.
      if (::waitpid(mPid, &status, WNOHANG) == mPid) {
        mPid = -1;
        return 0;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // After 400 waits of 50 ms the child may still be running; mPid is kept so that the destructor
    // stops it.
    return 0;
  }
  ~Server() {
    // kill with 0 or -1 would signal a whole group of processes, so nothing is sent unless a child
    // is known.
    if (mPid <= 0) return;
    ::kill(mPid, SIGTERM);
    int status = 0;
    ::waitpid(mPid, &status, 0);
  }

 private:
  pid_t mPid = -1;
};

// A loopback listener that answers each connection with `answer` after
// reading the request (an empty `answer`: holds the connection, never answers).
class CannedServer {
 public:
  // The socket listens before the thread starts, so Url() can be used as soon as the constructor
  // returns; early connections wait in the backlog.
  explicit CannedServer(std::string answer) : mAnswer(std::move(answer)) {
    mFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(mFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(mFd, 8);
    ::getsockname(mFd, reinterpret_cast<sockaddr*>(&addr), &len);
    mPort = ntohs(addr.sin_port);
    mThread = std::thread([this] {
      for (;;) {
        const int c = ::accept(mFd, nullptr, nullptr);
        if (c < 0) return;
        char buf[4096];
        ::recv(c, buf, sizeof buf, 0);
        // Keeping the descriptor open means the client sees neither data nor an end of connection,
        // so its request stays in flight.
        if (mAnswer.empty()) {
          mHeld.push_back(c);
          continue;
        }
        ::send(c, mAnswer.data(), mAnswer.size(), MSG_NOSIGNAL);
        ::close(c);
      }
    });
  }
  // The shutdown makes the blocked accept fail, which ends the thread's loop. Only after the join
  // is mHeld read here, so it needs no lock.
  ~CannedServer() {
    ::shutdown(mFd, SHUT_RDWR);
    ::close(mFd);
    mThread.join();
    for (int c : mHeld) ::close(c);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(mPort) + "/v1/scores"; }

 private:
  std::string mAnswer;
  int mFd = -1, mPort = 0;
  std::vector<int> mHeld;
  std::thread mThread;
};

TEST(CurlTransportTest, AnswersComeBackFromPollWithStatusBodyAndRetryAfter) {
  CannedServer limited(
      "HTTP/1.1 429 Too Many Requests\r\nRetry-After: 7\r\nContent-Type: application/json\r\n"
      "Content-Length: 24\r\nConnection: close\r\n\r\n{\"error\":\"rate_limited\"}");
  CurlTransport transport;
  std::optional<HttpResponse> answer, refused;
  HttpRequest request;
  request.method = "POST";
  request.url = limited.Url();
  request.body = "{}";
  transport.Send(request, [&](const HttpResponse& r) { answer = r; });
  HttpRequest nowhere;
  nowhere.url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
  transport.Send(nowhere, [&](const HttpResponse& r) { refused = r; });
  // Both requests count as pending until Poll hands over their answers, even if the refusal has
  // already come back.
  EXPECT_EQ(transport.Pending(), 2u);
  for (int i = 0; i < 2000 && !(answer && refused); ++i) {
    // Answers are never handed over outside Poll.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    transport.Poll();
  }
  ASSERT_TRUE(answer && refused);
  EXPECT_EQ(answer->status, 429);
  EXPECT_EQ(answer->retryAfterSeconds, 7);
  EXPECT_EQ(answer->body, "{\"error\":\"rate_limited\"}");
  // Status 0 stands for no HTTP answer at all; the reason is then in error.
  EXPECT_EQ(refused->status, 0);
  EXPECT_FALSE(refused->error.empty());
  EXPECT_EQ(transport.Pending(), 0u);
}

TEST(CurlTransportTest, LeavingWithARequestThatIsNeverAnsweredDoesNotWaitForItsTimeout) {
  CannedServer silent("");
  const auto start = std::chrono::steady_clock::now();
  bool called = false;
  {
    CurlTransport transport;
    HttpRequest request;
    request.url = silent.Url();
    request.timeoutMs = 60000;
    transport.Send(request, [&](const HttpResponse&) { called = true; });
    // Gives the request time to reach the listener, so the transport is destroyed at the closing
    // brace with a transfer really under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    transport.Poll();
  }
  // Far below the request's own minute, whatever the machine's load.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_FALSE(called);  // completions not polled are dropped
}

TEST(OnlineServerTest, TenGamesPlayedOfflineReachTheLeaderboardOnceTheServerIsUp) {
  test::TempDir game, serverData;
  HttpTransport::Install(std::make_unique<CurlTransport>());
  // Client times follow the games' own time, as a player's clock would.
  const int64_t start = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch()).count() - 24 * 3600 * 1000;
  int64_t played = 0;  // ms of game time of the runs before
  // Captures by reference, so raising played after the first run also moves the clock already
  // copied into options. With start a day back, a run's simulated time can run ahead of real time
  // without stamps landing in the future, as long as it stays under 24 hours.
  auto clock = [&] { return start + played + static_cast<int64_t>(Time::time() * 1000); };

  int trophies = 0;
  {
    test::ResetGameState();
    GameApp app;
    std::string error;
    GameOptions options{game.path(), 11, false, "http://127.0.0.1:" + std::to_string(ClosedPort())};
    options.onlineClock = clock;
    ASSERT_TRUE(app.Boot(options, error)) << error;
    const auto results = PlayGames(app, 10, false);
    ASSERT_EQ(results.size(), 10u);
    trophies = Model::Instance().Game().PlayerTrophy();
    ASSERT_GT(trophies, 0);
    ASSERT_NE(app.online(), nullptr);
    EXPECT_FALSE(app.online()->outbox().Scores().empty());
    // Carried over before Quit, with a minute added, so the second run's times begin after the
    // first run's last ones.
    played += static_cast<int64_t>(Time::time() * 1000) + 60'000;
    app.Quit();
  }

  Server server;
  const int port = server.Start(serverData.path());
  ASSERT_GT(port, 0) << "the server did not start";
  test::ResetGameState();
  GameApp app;
  std::string error;
  // The same game folder as the first run, so the scores left undelivered there are what this run
  // has to send.
  GameOptions options{game.path(), 12, false, "http://127.0.0.1:" + std::to_string(port)};
  options.onlineClock = clock;
  ASSERT_TRUE(app.Boot(options, error)) << error;
  // Frames until the outbox is delivered (bounded, never timed).
  auto waitFor = [&](const std::function<bool()>& done) {
    // Up to 3000 steps with 5 ms pauses, at least 15 s before giving up. The frames are needed
    // because answers arrive only while the app is stepped.
    for (int i = 0; i < 3000 && !done(); ++i) {
      app.Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  };
  ASSERT_TRUE(waitFor([&] { return app.online()->outbox().Empty(); }))
      << app.online()->outbox().Scores().size() << " scores, " << app.online()->outbox().EventCount() << " events left";
  std::optional<OnlineLeaderboard> board;
  ASSERT_NE(OnlineServices::Current(), nullptr);
  OnlineServices::Current()->RequestLeaderboard([&](const OnlineLeaderboard& b) { board = b; });
  ASSERT_TRUE(waitFor([&] { return board.has_value(); }));
  EXPECT_TRUE(board->online);
  ASSERT_TRUE(board->me.has_value());
  EXPECT_EQ(board->me->total, trophies);
  EXPECT_EQ(board->me->rank, 1);
  EXPECT_EQ(board->players, 1);

  // The progress moves to a fresh device with a transfer code.
  std::optional<BackupResult> backup;
  OnlineServices::Current()->BackUp([&](const BackupResult& r) { backup = r; });
  ASSERT_TRUE(waitFor([&] { return backup.has_value(); }));
  ASSERT_TRUE(backup->ok) << backup->message;
  EXPECT_EQ(backup->code.size(), 9u);
  // Games, ghost file and player id are noted before Quit, since the restored device is compared
  // with them later.
  const int games = Model::Instance().Game().PlayCount();
  const std::string ghost = test::ReadAll(game.file("fakeplayer.dat"));
  const int64_t player = app.online()->session().player;
  app.Quit();

  test::TempDir fresh;
  test::ResetGameState();
  GameApp other;
  GameOptions freshOptions{fresh.path(), 13, false, "http://127.0.0.1:" + std::to_string(port)};
  ASSERT_TRUE(other.Boot(freshOptions, error)) << error;
  other.Step();  // start-up
  auto otherWait = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 3000 && !done(); ++i) {
      other.Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  };
  std::optional<RestoreOffer> offer;
  ASSERT_NE(OnlineServices::Current(), nullptr);
  OnlineServices::Current()->FetchRestore(backup->code, [&](const RestoreOffer& o) { offer = o; });
  ASSERT_TRUE(otherWait([&] { return offer.has_value(); }));
  ASSERT_TRUE(offer->ok) << offer->message;
  EXPECT_EQ(offer->backupTrophies, trophies);
  EXPECT_EQ(offer->backupGames, games);
  EXPECT_FALSE(offer->localIsNewer);
  // The look-up left the fresh device on a player of its own: signing in again says so.
  ASSERT_TRUE(other.online()->signedIn());
  const int64_t own = other.online()->session().player;
  EXPECT_NE(own, player);
  // Signs in with the fresh device's id directly through the installed transport, so the server
  // itself says which player that device belongs to, independent of the client's session.
  std::optional<HttpResponse> again;
  HttpRequest signIn;
  signIn.method = "POST";
  signIn.url = "http://127.0.0.1:" + std::to_string(port) + "/v1/session";
  signIn.body = nlohmann::json{{"device", other.online()->deviceId()}}.dump();
  HttpTransport::Installed()->Send(signIn, [&](const HttpResponse& r) { again = r; });
  ASSERT_TRUE(otherWait([&] { return again.has_value(); }));
  ASSERT_EQ(again->status, 200) << again->body;
  EXPECT_EQ(nlohmann::json::parse(again->body)["player"], own);

  std::optional<std::pair<bool, std::string>> applied;
  OnlineServices::Current()->ApplyRestore(*offer, [&](bool ok, const std::string& m) { applied.emplace(ok, m); });
  ASSERT_TRUE(otherWait([&] { return applied.has_value(); }));
  ASSERT_TRUE(applied->first) << applied->second;
  EXPECT_EQ(other.online()->session().player, player);
  EXPECT_EQ(Model::Instance().Game().PlayerTrophy(), trophies);
  EXPECT_EQ(test::ReadAll(fresh.file("fakeplayer.dat")), ghost);
  // Its reports now count for the same leaderboard row.
  board.reset();
  // Board was reset above, so the next wait can't pass on the old answer. One player in the result
  // shows that the identity this device had before the restore adds no row.
  ASSERT_TRUE(otherWait([&] { return other.online()->outbox().Empty(); }));
  OnlineServices::Current()->RequestLeaderboard([&](const OnlineLeaderboard& b) { board = b; });
  ASSERT_TRUE(otherWait([&] { return board.has_value(); }));
  ASSERT_TRUE(board->me.has_value());
  EXPECT_EQ(board->players, 1);
  EXPECT_EQ(board->me->total, trophies);
  other.Quit();
  // Both installs are process-wide, so they are cleared once the app has quit, before other tests
  // run.
  GameServicesSdk::Install(nullptr);
  HttpTransport::Install(nullptr);
}

}  // namespace
}  // namespace sl

#endif
