// A store that cannot be reached: every route that needs it answers 503 (so
// clients keep the write and retry), /healthz says so, and /metrics counts it.
#include "server/Auth.h"
#include "tests/server/ApiFixture.h"

namespace sls::test {
namespace {

using Json = nlohmann::json;

// Each call that returns a StoreStatus fails the same way and leaves its output arguments
// untouched, so a route that read them without checking the status would show up. Kind and
// SchemaVersion still answer, as they cannot report an error.
class DownStore final : public Store {
 public:
  std::string Kind() const override { return "sqlite"; }
  int SchemaVersion() const override { return 1; }
  StoreStatus Ping() override { return Down(); }
  StoreStatus SignIn(const std::string&, int64_t, PlayerRow&) override { return Down(); }
  StoreStatus GetPlayer(int64_t, PlayerRow&) override { return Down(); }
  StoreStatus ReportScores(int64_t, const std::vector<ScoreReport>&, const PlausibilityCheck&,
                           std::vector<ReportOutcome>&) override {
    return Down();
  }
  StoreStatus Leaderboard(int64_t, int, int, LeaderboardPage&) override { return Down(); }
  StoreStatus AddEvents(int64_t, const std::string&, const std::vector<EventRow>&, int64_t, bool&) override {
    return Down();
  }
  StoreStatus SaveBackup(int64_t, int64_t, bool, const std::map<std::string, std::string>&, int64_t,
                         const std::string&, int64_t, int64_t&) override {
    return Down();
  }
  StoreStatus Restore(const std::string&, const std::string&, int64_t, bool, Backup&) override { return Down(); }
  StoreStatus ForEachEvent(int64_t, const std::function<void(const StoredEvent&)>&) override { return Down(); }
  StoreStatus KeptAside(int, std::vector<KeptAsideRow>&) override { return Down(); }
  StoreStatus CountPlayers(int64_t&) override { return Down(); }

 private:
  static StoreStatus Down() { return {StoreError::Unavailable, "connection refused"}; }
};

// Starts a real server on the failing store, sends one well-formed request per route, and then
// reads the error count from the metrics.
TEST(ApiUnavailable, EveryStoreRouteAnswers503AndTheMetricsCountIt) {
  Settings settings;
  settings.signingKey = "test key";
  settings.accessLog = false;
  // Limits far above what the test sends, so that a 429 cannot take the place of the expected 503.
  settings.limits = {1e6, 1e6, 1e6, 1e6, 1e8};
  ServerOptions options;
  // Port 0 lets the system pick a free port, which Port() gives back after the start.
  options.port = 0;
  options.threads = 1;
  // Passed as a pointer, so settings is declared before the server and outlives it.
  options.settings = &settings;
  options.store = std::make_unique<DownStore>();
  ServerApp server;
  std::string error;
  // The start must succeed although the store is down, or no route could answer 503.
  ASSERT_TRUE(server.Start(std::move(options), error)) << error;
  const int port = server.Port();
  auto send = [port](const std::string& text) {
    RawConnection c(port);
    c.Send(text);
    return c.Read();
  };
  // Signing in is impossible here, so the test makes its own tokens with the key the server was
  // given. Both are valid for a minute, which lets requests get past the token check and on to the
  // store.
  const std::string token =
      TokenSigner("test key").Make(TokenKind::Access, 1, NowMs() + 60000, DeviceHash(Device(1)));
  const std::string refresh =
      TokenSigner("test key").Make(TokenKind::Refresh, 1, NowMs() + 60000, DeviceHash(Device(1)));
  const Json event = {{"name", "a"}, {"param", "b"}, {"value", "c"}, {"time", NowMs()}};
  // The bodies have to be valid, because a 400 for a bad one would come without the store being
  // asked.
  const std::pair<const char*, std::string> requests[] = {
      {"sign-in", RequestText("POST", "/v1/session", Json{{"device", Device(1)}}.dump())},
      {"refresh", RequestText("POST", "/v1/session/refresh", Json{{"refresh", refresh}}.dump())},
      {"scores", RequestText("POST", "/v1/scores",
                             Json{{"player", 1}, {"reports", {{{"key", "down-key-00000001"}, {"total", 1}, {"time", 1}}}}}
                                 .dump(),
                             token)},
      {"leaderboard", RequestText("GET", "/v1/leaderboard", "", token)},
      {"events", RequestText("POST", "/v1/events", Json{{"key", "down-key-00000002"}, {"events", {event}}}.dump(), token)},
      {"backup", RequestText("PUT", "/v1/backup", Json{{"base", 0}, {"files", {{"preferences.json", "e30="}}}}.dump(),
                             token)},
      {"restore", RequestText("POST", "/v1/restore", Json{{"code", "2345-6789"}}.dump(), token)},
      {"health", RequestText("GET", "/healthz")},
  };
  for (const auto& [name, text] : requests) {
    SCOPED_TRACE(name);
    const Reply r = send(text);
    EXPECT_EQ(r.status, 503) << r.body;
    // /healthz answers 503 too, but its body is a health report and not an API error.
    if (std::string(name) != "health") {
      EXPECT_EQ(r.Json()["error"], "unavailable");
    }
  }
  const std::string metrics = send(RequestText("GET", "/metrics")).body;
  // One count per request above, and one more for the players this scrape could not count.
  EXPECT_NE(metrics.find("swipelegion_store_errors_total 9\n"), std::string::npos) << metrics;
  // The player count is left out rather than shown as 0, which would read as an empty store.
  EXPECT_EQ(metrics.find("swipelegion_players"), std::string::npos);
}

}  // namespace
}  // namespace sls::test
