// The API's main paths over real HTTP against the test store: sign-in and
// tokens, scores exactly once, best totals and ties, exact ranks, kept-aside
// reports, events, backup and restore, health, metrics, CORS and limits.
#include <thread>

#include "server/Auth.h"
#include "tests/server/ApiFixture.h"

namespace sls::test {
namespace {

using Json = nlohmann::json;

// Device(1) signs in twice and must get one player both times, while Device(2) gets another; the
// refresh token then has to lead back to that same player.
TEST_F(ApiTest, SignInGivesOnePlayerPerDeviceAndRefreshKeepsIt) {
  const Signed a = SignIn(Device(1));
  const Signed again = SignIn(Device(1));
  const Signed upper = SignIn("0000000000000000000000000000000" "A");  // the same hex digits, other case
  const Signed b = SignIn(Device(2));
  ASSERT_GT(a.player, 0);
  EXPECT_EQ(again.player, a.player);
  // Device(0xa) must find the player made by the id ending in a capital A, so the case of the hex
  // digits cannot split one device into two players.
  EXPECT_EQ(SignIn(Device(0xa)).player, upper.player);
  EXPECT_NE(b.player, a.player);

  const Reply r = Post("/v1/session/refresh", {{"refresh", a.refresh}});
  ASSERT_EQ(r.status, 200) << r.body;
  const Json j = r.Json();
  EXPECT_EQ(j["player"], a.player);
  EXPECT_EQ(j["name"], "Player " + std::to_string(a.player));
  // The refresh token has to outlive the access token, or a client whose access token ran out
  // would have nothing left to renew it with.
  EXPECT_GT(j["refreshExpires"].get<int64_t>(), j["expires"].get<int64_t>());
  EXPECT_EQ(Get("/v1/leaderboard", j["token"].get<std::string>()).status, 200);
  // Neither token stands in for the other.
  EXPECT_EQ(Post("/v1/session/refresh", {{"refresh", a.token}}).status, 401);
  EXPECT_EQ(Get("/v1/leaderboard", a.refresh).status, 401);

  // The store keeps a hash, never the device id.
  PlayerRow row;
  // Signs in at the store directly with the hash. Had the route stored the device under any other
  // text, this call would make a new player and the ids below would differ.
  ASSERT_TRUE(server->store().SignIn(DeviceHash(Device(1)), NowMs(), row).ok());
  EXPECT_EQ(row.id, a.player);
}

// The last argument of Report names the batch: repeating "a" repeats its keys, while "b" brings
// new ones. That is what separates a retry from a new score here.
TEST_F(ApiTest, ScoresAreStoredOnceByKeyAndTheBestTotalIsKept) {
  const Signed a = SignIn(Device(1));
  Reply r = Report(a, {100, 300, 250}, "a");
  ASSERT_EQ(r.status, 200) << r.body;
  Json j = r.Json();
  ASSERT_EQ(j["results"].size(), 3u);
  for (const Json& one : j["results"]) EXPECT_EQ(one["status"], "ranked") << one;
  // The batch ends on 250, but the best is its highest total, 300, not its latest.
  EXPECT_EQ(j["best"], 300);  // spending trophies does not lower the rank
  EXPECT_EQ(j["rank"], 1);

  // The same batch again: answered as before, nothing new.
  r = Report(a, {100, 300, 250}, "a");
  ASSERT_EQ(r.status, 200);
  const Json repeated = r.Json();
  ASSERT_EQ(repeated["results"].size(), 3u);
  // A repeated report still gets its own result, so a client that lost the first answer can tell
  // that all three arrived.
  for (const Json& one : repeated["results"]) EXPECT_EQ(one["status"], "duplicate");
  // A new key with a higher total counts.
  j = Report(a, {400}, "b").Json();
  EXPECT_EQ(j["best"], 400);
  const Json board = Get("/v1/leaderboard", a.token).Json();
  // Four stored reports and one repeated batch still make one row on the board, because it lists
  // players and not reports.
  EXPECT_EQ(board["players"], 1);
  EXPECT_EQ(board["me"]["total"], 400);
}

TEST_F(ApiTest, RanksAreExactWithTiesToWhoeverReachedTheTotalFirst) {
  // Totals 500, 480, ..., 360 for eight players; the ninth ties the third.
  std::vector<Signed> players;
  for (int i = 0; i < 8; ++i) {
    // Each index i gets total 500 - 20 * i, so players[2] has 460 and players[5] has 400. The
    // reports go in one after another, which fixes who reached a total first.
    players.push_back(SignIn(Device(100 + i)));
    ASSERT_EQ(Report(players.back(), {500 - 20 * i}, "p" + std::to_string(i)).status, 200);
  }
  const Signed late = SignIn(Device(200));
  // 460 equals the total of players[2], who got there earlier and stays third. The late player
  // comes fourth and pushes players[3] with 440 down to fifth.
  ASSERT_EQ(Report(late, {460}, "late").Json()["rank"], 4);

  // Asks as players[5], so "me" and "around" centre on that player while "top" is the same for
  // everyone.
  const Reply r = Get("/v1/leaderboard?top=3&around=2", players[5].token);
  ASSERT_EQ(r.status, 200) << r.body;
  const Json j = r.Json();
  EXPECT_EQ(j["players"], 9);
  ASSERT_EQ(j["top"].size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(j["top"][i]["rank"], i + 1);
    EXPECT_EQ(j["top"][i]["player"], players[i].player);
  }
  // Player 5 (total 400) is seventh: the late 460 sits behind the earlier one, before 440.
  EXPECT_EQ(j["me"]["rank"], 7);
  // Six totals come before 400: 500, 480, 460, 460, 440 and 420. That makes rank 7.
  EXPECT_EQ(j["me"]["total"], 400);
  ASSERT_EQ(j["around"].size(), 5u);
  // Two rows on each side of rank 7 are ranks 5 to 9, with totals 440, 420, 400, 380 and 360. The
  // late player at rank 4 falls just outside, so the owners are players 3 to 7 without a gap.
  const std::vector<int64_t> ranks = {5, 6, 7, 8, 9}, owners = {players[3].player, players[4].player,
                                                                 players[5].player, players[6].player,
                                                                 players[7].player};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(j["around"][i]["rank"], ranks[i]);
    EXPECT_EQ(j["around"][i]["player"], owners[i]) << "around[" << i << "]";
  }
  // A player without a ranked score has no row of its own.
  const Json fresh = Get("/v1/leaderboard?around=0", SignIn(Device(300)).token).Json();
  // Signing in alone does not put a player on the board: "me" is null rather than a row with total
  // 0, and the list still holds the nine who reported.
  EXPECT_TRUE(fresh["me"].is_null());
  EXPECT_TRUE(fresh["around"].empty());
  EXPECT_EQ(fresh["top"].size(), 9u);
}

// The jump from 200 to 5200 comes moments after the first report. The request itself succeeds and
// the refusal shows only in that report's result, so a client must read each status.
TEST_F(ApiTest, AnImplausibleReportIsKeptAsideWithItsReasonAndNotRanked) {
  const Signed a = SignIn(Device(1));
  ASSERT_EQ(Report(a, {200}, "first").Json()["best"], 200);
  const Json j = Report(a, {5200}, "jump").Json();
  ASSERT_EQ(j["results"].size(), 1u);
  EXPECT_EQ(j["results"][0]["status"], "kept_aside");
  // Kept as a string to compare with the stored row below: the player and the operator must see
  // the same reason. The 5000 in it is 5200 - 200.
  const std::string reason = j["results"][0]["reason"];
  EXPECT_NE(reason.find("grew 5000 in "), std::string::npos) << reason;
  EXPECT_NE(reason.find("possible"), std::string::npos) << reason;
  // The 5200 was stored but must not touch the ranked best, which stays at 200.
  EXPECT_EQ(j["best"], 200);
  // A total that dropped (trophies spent on a map) is plausible.
  EXPECT_EQ(Report(a, {50}, "spent").Json()["results"][0]["status"], "ranked");

  std::vector<KeptAsideRow> aside;
  ASSERT_TRUE(server->store().KeptAside(10, aside).ok());
  // Exactly one row: neither the first report nor the drop to 50 was put aside.
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(aside[0].total, 5200);
  EXPECT_EQ(aside[0].reason, reason);
  EXPECT_NE(Get("/metrics").body.find("swipelegion_kept_aside_total 1\n"), std::string::npos);
}

// Sends one batch of three events twice. The first is a second old and keeps its time, the second
// lies an hour ahead, and the third dates from one second after the 1970 epoch; the last two are
// clamped.
TEST_F(ApiTest, EventsAreStoredOnceAndOutOfRangeTimesAreClamped) {
  const Signed a = SignIn(Device(1));
  // Read once, so that both posts carry identical times and the unclamped event can be compared
  // exactly with now - 1000 later.
  const int64_t now = NowMs();
  const Json batch = {{"key", "events-batch-000001"},
                      {"events",
                       {{{"name", "level"}, {"param", "level_state"}, {"value", "pass"}, {"time", now - 1000}},
                        {{"name", "shop"}, {"param", "shop _open"}, {"value", "map_shop"}, {"time", now + 3600000}},
                        {{"name", "shop"}, {"param", "buy_item"}, {"value", ""}, {"time", 1000}}}}};
  Reply r = Post("/v1/events", batch, a.token);
  ASSERT_EQ(r.status, 200) << r.body;
  // A clamped event is still stored, so it counts in both numbers: 3 stored, 2 of them clamped.
  EXPECT_EQ(r.Json(), (Json{{"stored", 3}, {"clamped", 2}, {"duplicate", false}}));
  r = Post("/v1/events", batch, a.token);
  EXPECT_EQ(r.Json()["duplicate"], true);

  std::vector<StoredEvent> events;
  ASSERT_TRUE(server->store().ForEachEvent(0, [&](const StoredEvent& e) { events.push_back(e); }).ok());
  // Three and not six: the second post was recognised by the batch key and added nothing.
  ASSERT_EQ(events.size(), 3u);
  int clamped = 0;
  for (const StoredEvent& e : events) {
    EXPECT_EQ(e.player, a.player);
    if (e.clamped) {
      ++clamped;
      // Clamping replaces the client's time with the time of receipt, and the flag is what tells
      // such an event from one that really happened then.
      EXPECT_EQ(e.clientMs, e.receivedMs);
    } else {
      EXPECT_EQ(e.clientMs, now - 1000);
    }
  }
  EXPECT_EQ(clamped, 2);
}

// Follows one backup through its life: first save, refused save, forced save, look-up by code, and
// the restore that moves the phone to the other player. The order matters, since each step relies
// on the version, code or device link left by the one before.
TEST_F(ApiTest, ABackupRestoredOnAnotherDeviceJoinsItToThePlayer) {
  const Signed a = SignIn(Device(1));
  ASSERT_EQ(Report(a, {120}, "a").status, 200);
  // The ghost is 3000 bytes of value 1, which is not readable text, so it shows that Base64
  // carries binary files through JSON unchanged.
  const std::string prefs = "{\"playertrophy\": 120}", ghost(3000, '\x01');
  const Json files = {{"preferences.json", EncodeBase64(prefs)}, {"fakeplayer.dat", EncodeBase64(ghost)}};
  // Base 0 says that this device has seen no backup yet, which is right for a first save and gives
  // version 1.
  Reply r = Put("/v1/backup", {{"base", 0}, {"files", files}}, a.token);
  ASSERT_EQ(r.status, 200) << r.body;
  Json saved = r.Json();
  EXPECT_EQ(saved["version"], 1);
  const std::string code = saved["code"];
  // Nine characters are two groups of four with a dash between them.
  ASSERT_EQ(code.size(), 9u);
  EXPECT_EQ(code[4], '-');
  EXPECT_TRUE(ParseTransferCode(code).has_value()) << code;
  // The code lasts 86,400,000 ms, which is 24 hours from the moment of saving.
  EXPECT_NEAR(double(saved["codeExpires"].get<int64_t>() - saved["savedAt"].get<int64_t>()), 86400000.0, 1.0);

  // A device that last saw version 0 would overwrite version 1: refused unless forced.
  r = Put("/v1/backup", {{"base", 0}, {"files", files}}, a.token);
  EXPECT_EQ(r.status, 409);
  EXPECT_EQ(r.Json()["error"], "conflict");
  // The refusal names the version the server holds, so the client knows what it would overwrite.
  EXPECT_EQ(r.Json()["version"], 1);
  // Still base 0, but forced: the save goes through as version 2 and brings a new code.
  r = Put("/v1/backup", {{"base", 0}, {"force", true}, {"files", files}}, a.token);
  ASSERT_EQ(r.status, 200);
  saved = r.Json();
  EXPECT_EQ(saved["version"], 2);
  const std::string latest = saved["code"];

  // Another phone, with a player of its own, takes the code as typed.
  const Signed phone = SignIn(Device(2));
  ASSERT_NE(phone.player, a.player);
  std::string typed = latest;
  // The cast matters because std::tolower is undefined for negative values, which a plain char can
  // hold.
  for (char& c : typed) c = char(std::tolower(static_cast<unsigned char>(c)));
  // Removes the dash, leaving eight lower-case characters as a player might type them.
  typed.erase(4, 1);
  // The forced save made the first code useless, for a restore as well as for a look-up.
  EXPECT_EQ(Post("/v1/restore", {{"code", code}, {"device", Device(2)}}, phone.token).status, 404);  // replaced
  EXPECT_EQ(Post("/v1/restore", {{"code", code}, {"preview", true}}, phone.token).status, 404);
  // A look-up shows the backup, gives no tokens and leaves the phone on its own player.
  r = Post("/v1/restore", {{"code", typed}, {"device", Device(2)}, {"preview", true}}, phone.token);
  ASSERT_EQ(r.status, 200) << r.body;
  const Json preview = r.Json();
  EXPECT_EQ(preview["version"], 2);
  EXPECT_EQ(preview["savedAt"], saved["savedAt"]);
  EXPECT_EQ(DecodeBase64(preview["files"]["fakeplayer.dat"].get<std::string>()), ghost);
  // A preview must not carry anything that would let the phone act as the other player.
  for (const char* member : {"player", "name", "token", "expires", "refresh", "refreshExpires"})
    EXPECT_FALSE(preview.contains(member)) << member;
  // Checked before the real restore below, after which this device belongs to the other player for
  // good reason.
  EXPECT_EQ(SignIn(Device(2)).player, phone.player);
  // The preview member must be a JSON boolean. Reading "yes" loosely could turn a look-up into a
  // restore, so it is refused.
  EXPECT_EQ(Post("/v1/restore", {{"code", typed}, {"preview", "yes"}}, phone.token).status, 400);
  // Without a device named, the device the token was given to is joined.
  r = Post("/v1/restore", {{"code", typed}, {"preview", false}}, phone.token);
  ASSERT_EQ(r.status, 200) << r.body;
  const Json back = r.Json();
  EXPECT_EQ(back["player"], a.player);
  EXPECT_EQ(back["version"], 2);
  EXPECT_EQ(DecodeBase64(back["files"]["preferences.json"].get<std::string>()), prefs);
  EXPECT_EQ(DecodeBase64(back["files"]["fakeplayer.dat"].get<std::string>()), ghost);
  // The phone now signs in as the backed-up player, and its scores count there.
  const Signed joined = SignIn(Device(2));
  EXPECT_EQ(joined.player, a.player);
  // 150 beats the 120 reported from the first device, which shows that both devices now add to one
  // player's best.
  EXPECT_EQ(Report(joined, {150}, "phone").Json()["best"], 150);
  // The phone's earlier player never reported a score, so only the joined player is on the board.
  EXPECT_EQ(Get("/v1/leaderboard", a.token).Json()["players"], 1);
}

TEST_F(ApiTest, AClientThatAsksBeforeSendingItsBodyIsToldToGoOn) {
  const Signed a = SignIn(Device(1));
  // Built before the headers, because Content-Length has to announce its size while the body
  // itself is held back.
  const std::string body = Json{{"key", "expect-continue-01"},
                                {"events", {{{"name", "a"}, {"param", "b"}, {"value", "c"}, {"time", NowMs()}}}}}
                               .dump();
  RawConnection c(port);
  ASSERT_TRUE(c.Send("POST /v1/events HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + a.token +
                     "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                     "\r\nExpect: 100-continue\r\nConnection: close\r\n\r\n"));
  // The interim answer has to come before any body byte is sent. A server that waited for the body
  // first would leave both sides waiting for each other.
  EXPECT_EQ(c.Read().status, 100);
  ASSERT_TRUE(c.Send(body));
  // The final answer follows on the same connection, after the interim one.
  const Reply r = c.Read();
  EXPECT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.Json()["stored"], 1);
}

TEST_F(ApiTest, HealthAndMetricsDescribeTheServer) {
  const Reply health = Get("/healthz");
  ASSERT_EQ(health.status, 200);
  EXPECT_EQ(health.Json()["ok"], true);
  EXPECT_EQ(health.Json()["store"], server->store().Kind());
  EXPECT_EQ(health.Json()["schema"], server->store().SchemaVersion());

  // One good sign-in and one refused read give each route a known count, so the lines below can be
  // matched exactly.
  SignIn(Device(1));
  Get("/v1/leaderboard");  // 401
  const Reply m = Get("/metrics");
  ASSERT_EQ(m.status, 200);
  // rfind with position 0 tests for a prefix, so parameters after the media type are allowed.
  EXPECT_EQ(m.Header("content-type").rfind("text/plain", 0), 0u);
  // Histogram buckets are cumulative, so the +Inf bucket must equal the count. The newline ending
  // each entry keeps a value of 1 from matching 10 or 12.
  for (const char* line : {"swipelegion_requests_total{route=\"/v1/session\",status=\"200\"} 1\n",
                           "swipelegion_requests_total{route=\"/v1/leaderboard\",status=\"401\"} 1\n",
                           "swipelegion_request_seconds_bucket{route=\"/v1/session\",le=\"+Inf\"} 1\n",
                           "swipelegion_request_seconds_count{route=\"/v1/session\"} 1\n",
                           "swipelegion_queue_depth 1\n",  // this scrape itself
                           "swipelegion_store_errors_total 0\n", "swipelegion_players 1\n"})
    EXPECT_NE(m.body.find(line), std::string::npos) << line;
}

TEST_F(ApiTest, OnlyConfiguredOriginsGetCors) {
  struct Case {
    std::string origin;
    bool allowed;
  };
  // The third origin begins with the allowed one, so it would pass a prefix comparison; origins
  // have to match as a whole.
  for (const Case& c : {Case{"https://play.example", true}, Case{"https://evil.example", false},
                        Case{"https://play.example.evil.example", false}}) {
    SCOPED_TRACE(c.origin);
    const Reply preflight = Send(RequestText("OPTIONS", "/v1/scores", "", "",
                                             "Origin: " + c.origin + "\r\nAccess-Control-Request-Method: POST\r\n"));
    EXPECT_EQ(preflight.status, c.allowed ? 204 : 403);
    const Reply r = Get("/healthz", "", "Origin: " + c.origin + "\r\n");
    EXPECT_EQ(r.status, 200);
    // A foreign origin still gets its 200 here, but without this header a browser keeps the answer
    // from the page.
    EXPECT_EQ(r.Header("access-control-allow-origin"), c.allowed ? c.origin : "");
    if (c.allowed) {
      // Calls carry their token in the Authorization header, which a browser sends across origins
      // only when the preflight allows it.
      EXPECT_NE(preflight.Header("access-control-allow-headers").find("Authorization"), std::string::npos);
    }
  }
}

// Default limits, one server of its own.
class ApiLimitsTest : public ApiTest {
  void Customize() override { settings.limits = RateSettings{}; }
};

TEST_F(ApiLimitsTest, SignInsAndWritesOverTheirLimitsGet429AndStoreNothing) {
  std::vector<Signed> players;
  // Ten sign-ins use up the allowance, so the eleventh, with a device not seen before, is refused.
  for (int i = 0; i < 10; ++i) players.push_back(SignIn(Device(i + 1)));
  const Reply over = Post("/v1/session", {{"device", Device(99)}});
  EXPECT_EQ(over.status, 429);
  EXPECT_EQ(over.Json()["error"], "rate_limited");
  EXPECT_GE(std::stoi(over.Header("retry-after")), 1);
  int64_t count = 0;
  ASSERT_TRUE(server->store().CountPlayers(count).ok());
  // The refused device left no player behind.
  EXPECT_EQ(count, 10);

  // Monitoring is not limited: a scraper polls as often as it likes.
  for (int i = 0; i < 80; ++i) ASSERT_EQ(Get("/healthz").status, 200) << i;

  // One player's writes: a burst of 30, then 429 until the bucket refills.
  int granted = 0, limited = 0;
  // Each request has its own key and a single event, so none is a duplicate and stored events can
  // be compared with granted requests one to one.
  for (int i = 0; i < 40; ++i) {
    const Reply r = Post("/v1/events",
                         {{"key", "burst-key-padded-" + std::to_string(1000 + i)},
                          {"events", {{{"name", "a"}, {"param", "b"}, {"value", "c"}, {"time", NowMs()}}}}},
                         players[0].token);
    (r.status == 200 ? granted : limited) += 1;
    if (r.status != 200) {
      EXPECT_EQ(r.status, 429);
    }
  }
  EXPECT_GE(granted, 30);
  EXPECT_LE(granted, 36);  // at most a few refilled while the loop ran
  EXPECT_EQ(granted + limited, 40);
  size_t stored = 0;
  ASSERT_TRUE(server->store().ForEachEvent(0, [&](const StoredEvent&) { ++stored; }).ok());
  EXPECT_EQ(stored, size_t(granted));
}

// An address with a burst of 5 and next to no refill.
class ApiAddressLimitTest : public ApiTest {
  void Customize() override {
    // At 0.01 per second a new request is earned only every 100 seconds, so no refill blurs the
    // counts.
    settings.limits.addressPerSecond = 0.01;
    settings.limits.addressBurst = 5;
  }
};

TEST_F(ApiAddressLimitTest, AnAddressOverItsBurstGets429OnEveryRouteButMonitoring) {
  const Signed a = SignIn(Device(1));
  // The sign-in took one of the five, and these four reads take the rest.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Get("/v1/leaderboard", a.token).status, 200) << i;
  // A read, a sign-in and a write with an empty object for a body: all get 429, as the address is
  // over its limit whatever the request holds.
  for (const std::string& request :
       {RequestText("GET", "/v1/leaderboard", "", a.token), RequestText("POST", "/v1/session", Json{{"device", Device(2)}}.dump()),
        RequestText("POST", "/v1/events", "{}", a.token)}) {
    const Reply r = Send(request);
    EXPECT_EQ(r.status, 429) << request;
    // std::stoi throws on an empty string; the "0" turns a missing header into a plain failed
    // check.
    EXPECT_GE(std::stoi(r.Header("retry-after").empty() ? "0" : r.Header("retry-after")), 1);
  }
  int64_t players = 0;
  ASSERT_TRUE(server->store().CountPlayers(players).ok());
  EXPECT_EQ(players, 1);
  EXPECT_EQ(Get("/healthz").status, 200);
  EXPECT_EQ(Get("/metrics").status, 200);
}

class ApiRestoreLimitTest : public ApiTest {
  void Customize() override { settings.limits.signInsPerMinute = 4; }
};

// One sign-in and three wrong codes use up the limit of 4, so sending the same three again gets
// 429. If previews were free, codes could be tried without end.
TEST_F(ApiRestoreLimitTest, WrongCodesCountAgainstTheSignInLimitInBothForms) {
  const Signed a = SignIn(Device(1));  // 1 of 4
  const Json wrong[] = {{{"code", "2222-2222"}, {"preview", true}},
                        {{"code", "3333-3333"}},
                        {{"code", "4444-4444"}, {"preview", true}}};
  for (const Json& body : wrong) EXPECT_EQ(Post("/v1/restore", body, a.token).status, 404) << body;
  for (const Json& body : wrong) {
    const Reply r = Post("/v1/restore", body, a.token);
    EXPECT_EQ(r.status, 429) << body;
    EXPECT_EQ(r.Json()["error"], "rate_limited");
  }
}

// Behind a reverse proxy on this machine.
class ApiProxyTest : public ApiTest {
  void Customize() override {
    // Without this the forwarded header would not decide the address, and every request here would
    // count as one client.
    settings.trustProxy = true;
    settings.limits.signInsPerMinute = 2;
  }
};

TEST_F(ApiProxyTest, TheLastForwardedHopIsTheAddressLimitsCount) {
  auto signIn = [&](int device, const std::string& forwarded) {
    return Send(RequestText("POST", "/v1/session", Json{{"device", Device(device)}}.dump(), "",
                            "X-Forwarded-For: " + forwarded + "\r\n"))
        .status;
  };
  EXPECT_EQ(signIn(1, "10.0.0.1"), 200);
  EXPECT_EQ(signIn(2, "10.0.0.1"), 200);
  EXPECT_EQ(signIn(3, "10.0.0.1"), 429);
  // An address the client put in front does not make it someone else.
  EXPECT_EQ(signIn(4, "192.0.2.7, 10.0.0.1"), 429);
  // The same machine connects, but the last hop differs, so this address has an allowance of its
  // own.
  EXPECT_EQ(signIn(5, "10.0.0.2"), 200);
}

// A route that takes its time, to see a stop wait for it.
class ApiStopTest : public ApiTest {
  void Customize() override {
    options.extraRoutes = [](Router& router, ServerContext&) {
      router.Add("GET", "/slow", [](const HttpRequestIn&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        HttpResponseOut out;
        out.body = "{\"slow\":true}";
        return out;
      });
    };
  }
};

TEST_F(ApiStopTest, StopFinishesTheRequestInFlightAndClosesIdleConnections) {
  RawConnection idle(port);
  ASSERT_TRUE(idle.ok());
  // Keep-alive: the answer leaves the connection open and idle.
  ASSERT_TRUE(idle.Send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"));
  // Reading the whole answer makes sure that the connection is idle, not busy, when the stop
  // comes.
  ASSERT_EQ(idle.Read().status, 200);
  RawConnection busy(port);
  ASSERT_TRUE(busy.Send("GET /slow HTTP/1.1\r\nHost: x\r\n\r\n"));
  // Gives the request time to reach its 400 ms handler, so that the stop finds it about a quarter
  // done.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Stop runs on its own thread so that this one can read the slow answer meanwhile; the join then
  // makes sure it has returned before the connections are checked.
  std::thread stopper([&] { server->Stop(); });
  const Reply r = busy.Read();
  stopper.join();
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "{\"slow\":true}");
  EXPECT_TRUE(busy.Closed());
  EXPECT_TRUE(idle.Closed());
  RawConnection late(port, 2000);
  // A refused connection, a failed send or any answer but 200 will do, since how a stopped port
  // turns clients away is up to the system.
  EXPECT_FALSE(late.ok() && late.Send(RequestText("GET", "/healthz")) && late.Read().status == 200);
}

}  // namespace
}  // namespace sls::test
