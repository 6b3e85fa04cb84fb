// The swipelegion-server program: it refuses to start without a signing key
// (and never prints one), reports where it listens, writes its port file,
// and on SIGTERM finishes and exits 0. Also the operator's pages' access and
// the access log's contents.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <thread>

#include "server/Operator.h"
#include "tests/server/ApiFixture.h"

namespace sls::test {
namespace {

using Json = nlohmann::json;

#ifdef SWIPELEGION_SERVER_BINARY
// A started child process. Its pid goes to WaitExit, which also reaps it; nothing happens by
// itself when a Program goes out of scope.
struct Program {
  pid_t pid = -1;
};

// Starts the program with `env` added, its output into `outFile`. Everything
// the child needs is made before the fork: it only redirects and executes.
Program Launch(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& outFile) {
  std::vector<std::string> vars;
  // An inherited signing key is left out, or the test that expects a refusal would depend on the
  // shell it runs from. A test that wants a key passes it in `env`.
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("SWIPELEGION_SERVER_KEY=", 0) != 0) vars.emplace_back(*e);
  vars.insert(vars.end(), env.begin(), env.end());
  // argv and envp only borrow pointers into `args` and `vars`, so neither vector may change
  // between here and execve. The first argument is the program's own path, by convention.
  std::vector<char*> argv{const_cast<char*>(SWIPELEGION_SERVER_BINARY)}, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  // execve finds the end of both arrays by a null pointer.
  argv.push_back(nullptr);
  for (auto& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  const int fd = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Program p;
  p.pid = fork();
  if (p.pid == 0) {
    // Standard output and standard error share one open file and its offset, so neither overwrites
    // the other.
    dup2(fd, 1);
    dup2(fd, 2);
    execve(SWIPELEGION_SERVER_BINARY, argv.data(), envp.data());
    // Reached only if execve failed. _exit skips the exit handlers and stream buffers copied from
    // the test process, and 127 then shows up in WaitExit.
    _exit(127);
  }
  ::close(fd);
  return p;
}

// A file that does not exist yet reads as an empty string, which the wait for the port file relies
// on.
std::string ReadAll(const std::string& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Blocks until the child ends. A child killed by a signal gives -1, so it cannot be mistaken for
// one that exited with 0.
int WaitExit(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ServerProgram, RefusesToStartWithoutASigningKey) {
  ScratchDir dir;
  const std::string out = dir.file("out.txt");
  // The settings file holds a secret but no signing key, so the output can be checked for a leak
  // as well as for the refusal.
  std::ofstream(dir.file("settings.json")) << R"({"operatorKey": "operator secret 123"})";
  Program p = Launch({"--port", "0", "--data", dir.file("data"), "--settings", dir.file("settings.json")}, {}, out);
  EXPECT_EQ(WaitExit(p.pid), 1);
  const std::string text = ReadAll(out);
  EXPECT_NE(text.find("no signing key"), std::string::npos) << text;
  EXPECT_EQ(text.find("operator secret"), std::string::npos) << text;
}

TEST(ServerProgram, ListensWritesItsPortAndStopsOnSigterm) {
  ScratchDir dir;
  const std::string out = dir.file("out.txt"), portFile = dir.file("port");
  const std::string key = "SWIPELEGION_SERVER_KEY=program test key 0123456789";
  // Port 0 lets the system pick a free port, so parallel runs do not collide; the number is
  // learned from the port file.
  Program p = Launch({"serve", "--port", "0", "--port-file", portFile, "--data", dir.file("data"), "--threads", "2"},
                  {key}, out);
  int port = 0;
  // Waits up to 200 * 50 ms = 10 s and goes on as soon as the file has content.
  for (int i = 0; i < 200 && port == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string text = ReadAll(portFile);
    if (!text.empty()) port = std::stoi(text);
  }
  ASSERT_GT(port, 0) << ReadAll(out);
  RawConnection c(port);
  // Signing in gives the program a real token and device id to handle, which the output is
  // searched for below.
  ASSERT_TRUE(c.Send(RequestText("POST", "/v1/session", Json{{"device", Device(5)}}.dump())));
  const Reply r = c.Read();
  EXPECT_EQ(r.status, 200);
  kill(p.pid, SIGTERM);
  // Exit code 0 shows that the signal was handled: its default action would kill the process and
  // give -1.
  EXPECT_EQ(WaitExit(p.pid), 0);
  const std::string text = ReadAll(out);
  EXPECT_NE(text.find("swipelegion-server: listening on http://127.0.0.1:" + std::to_string(port) + "\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("program test key"), std::string::npos);
  EXPECT_EQ(text.find(r.Json().value("token", "?")), std::string::npos);
  EXPECT_EQ(text.find(Device(5)), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir.file("data/server.db")));
}
#endif

class ApiOperatorTest : public ApiTest {
  void Customize() override {
    settings.accessLog = true;
    options.log = [this](const std::string& line) {
      // The callback may run on a thread other than the test's, so additions to `log` are guarded.
      std::lock_guard lock(logMutex);
      log += line + "\n";
    };
    options.extraRoutes = AddOperatorRoutes;
    // A virtual call, so a derived fixture can change the key alone. It works only once
    // construction is over, as a call from a base constructor would not reach the override.
    settings.operatorKey = OperatorKey();
    settings.trustProxy = true;
  }

 protected:
  virtual std::string OperatorKey() const { return "operator key 42"; }
  std::mutex logMutex;
  std::string log;
};

TEST_F(ApiOperatorTest, TheOperatorsPagesNeedTheKey) {
  struct Case {
    const char* name;
    std::string headers;
    int status;
  };
  // The wrong key differs only in its last character and the prefix lacks it, so a comparison of
  // just the leading part would let one of them through.
  const Case cases[] = {
      {"no authorisation", "", 401},
      {"a wrong key", "Authorization: Basic " + EncodeBase64("op:operator key 41") + "\r\n", 401},
      {"the key as a prefix", "Authorization: Basic " + EncodeBase64("op:operator key 4") + "\r\n", 401},
      {"not base64", "Authorization: Basic ???\r\n", 401},
      {"the key", "Authorization: Basic " + EncodeBase64("op:operator key 42") + "\r\n", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Get("/operator/report.json", "", c.headers).status, c.status);
  }
  EXPECT_EQ(log.find("operator key"), std::string::npos);
}

// Inherits the log and proxy settings from Customize and replaces only the key.
class ApiOperatorLoopbackTest : public ApiOperatorTest {
  std::string OperatorKey() const override { return ""; }
};

// Access here depends on where the request comes from. A direct one passes, while either
// forwarding header makes it a proxied one and is refused, even if it names the loopback address.
TEST_F(ApiOperatorLoopbackTest, WithoutAKeyOnlyThisMachineSeesThem) {
  EXPECT_EQ(Get("/operator/report.json").status, 200);
  EXPECT_EQ(Get("/operator/report.json", "", "X-Forwarded-For: 198.51.100.4\r\n").status, 401);
  // Through a proxy on this machine a request is not this machine's, whatever it claims.
  EXPECT_EQ(Get("/operator/report.json", "", "X-Forwarded-For: 127.0.0.1\r\n").status, 401);
  EXPECT_EQ(Get("/operator/", "", "Forwarded: for=127.0.0.1\r\n").status, 401);
}

TEST_F(ApiOperatorTest, TheAccessLogHoldsNoTokensDeviceIdsOrBodies) {
  // The sign-in sends the device id, the leaderboard request carries the access token and the
  // refresh sends the other token, so each has had a chance to reach the log.
  const Signed a = SignIn(Device(0xbeef));
  ASSERT_EQ(Report(a, {120}, "logged").status, 200);
  ASSERT_EQ(Get("/v1/leaderboard?top=3", a.token).status, 200);
  ASSERT_EQ(Post("/v1/session/refresh", {{"refresh", a.refresh}}).status, 200);
  // Held to the end of the test, since the failure messages read `log` too.
  std::lock_guard lock(logMutex);
  // The device's hash is searched for as well as the id, and "top=3" shows that query strings are
  // left out.
  for (const std::string& secret : {a.token, a.refresh, Device(0xbeef), DeviceHash(Device(0xbeef)),
                                    std::string("logged-report-key"), std::string("top=3")})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in\n" << log;
  // An empty log would pass all the searches above, so these two lines prove that requests are
  // recorded, with method, path and status.
  EXPECT_NE(log.find(" POST /v1/scores 200 "), std::string::npos) << log;
  EXPECT_NE(log.find(" GET /v1/leaderboard 200 "), std::string::npos) << log;
}

}  // namespace
}  // namespace sls::test
