// Hostile requests: each is answered with a 4xx (or cut off, for a client
// too slow to finish) and stores nothing, whatever it aims at.
#include <sys/resource.h>

#include <filesystem>
#include <thread>

#include "server/Auth.h"
#include "tests/server/ApiFixture.h"

namespace sls::test {
namespace {

using Json = nlohmann::json;

// What the store holds, to see that a request changed nothing.
struct Snapshot {
  // best stays -1 for a player without a place on the board, which keeps that apart from a total
  // of 0.
  int64_t players = 0, ranked = 0, best = -1;
  size_t events = 0, keptAside = 0;
  // Compares every field, so one added later takes part without further work.
  bool operator==(const Snapshot&) const = default;
};

// Serves a small web folder with bait around it and shortens the server's time limits, so that
// timeouts can be tested in seconds.
class ApiHostileTest : public ApiTest {
 protected:
  void Customize() override {
    namespace fs = std::filesystem;
    // The served folder is a subfolder, so that secret.txt lies outside it yet is removed with the
    // same scratch folder.
    const fs::path web = fs::path(scratch.path()) / "web";
    fs::create_directories(web / "sub");
    for (const char* name : {"index.html", "sw.js", "sub/app.wasm"}) std::ofstream(web / name) << "page";
    std::ofstream(fs::path(scratch.path()) / "secret.txt") << "SECRET";
    std::ofstream(web / ".hidden") << "SECRET";
    // A link's relative target counts from the link's own folder: web/out leads to
    // web/../secret.txt, the bait outside.
    fs::create_symlink("../secret.txt", web / "out");
    options.webDir = web.string();
    // The slow cases are timed against these two values: a small request has 1 s to arrive, a
    // silent connection 1.5 s. Raising them means raising the sleeps and read timeouts in the
    // tests below.
    options.requestTime = std::chrono::milliseconds(1000);
    options.idleTime = std::chrono::milliseconds(1500);
  }

  // Reads the server's store directly instead of over HTTP, so that the look itself depends on no
  // token or route under test.
  Snapshot Take(const Signed& who) {
    Snapshot s;
    Store& store = server->store();
    EXPECT_TRUE(store.CountPlayers(s.players).ok());
    LeaderboardPage page;
    EXPECT_TRUE(store.Leaderboard(who.player, 100, 0, page).ok());
    s.ranked = page.players;
    if (page.me) s.best = page.me->total;
    EXPECT_TRUE(store.ForEachEvent(0, [&](const StoredEvent&) { ++s.events; }).ok());
    std::vector<KeptAsideRow> aside;
    EXPECT_TRUE(store.KeptAside(1000, aside).ok());
    s.keptAside = aside.size();
    return s;
  }

  // Created with the fixture object and removed after TearDown has stopped the server, so the
  // served folder outlasts it.
  ScratchDir scratch;
};

std::string Events(const std::string& key, const Json& events) { return Json{{"key", key}, {"events", events}}.dump(); }
// The name is a Json value so that a case can pass any type or length. Json::array makes the outer
// list an array, while the inner pairs of name and value become an object.
Json OneEvent(const Json& name) { return Json::array({{{"name", name}, {"param", "p"}, {"value", "v"}, {"time", 1}}}); }
// Both parts are Json so that wrong types get through to the server, such as the player id as
// text.
std::string Scores(const Json& player, const Json& reports) {
  return Json{{"player", player}, {"reports", reports}}.dump();
}
Json OneReport(const Json& key, const Json& total) {
  return Json::array({{{"key", key}, {"total", total}, {"time", NowMs()}}});
}

// Sends each request of a table on its own connection and checks the status, the form of the error
// body, the absence of the bait text and that the store still equals the one snapshot taken before
// the first case.
TEST_F(ApiHostileTest, HostileRequestsGet4xxAndStoreNothing) {
  // b must really exist: the cases that name b are then refused for the mismatch with a's token,
  // not for an unknown player.
  const Signed a = SignIn(Device(1)), b = SignIn(Device(2));
  ASSERT_EQ(Report(a, {100}, "seed").status, 200);
  const std::string tok = a.token;
  const int64_t later = NowMs() + 3600000;
  // Right key, player and device, and 1 ms past its end, so that nothing but the time is wrong
  // with it.
  const std::string expired = TokenSigner(kKey).Make(TokenKind::Access, a.player, NowMs() - 1, DeviceHash(Device(1)));
  // Valid for another hour and correct in every field; the signing key alone differs.
  const std::string otherKey = TokenSigner("another server's key").Make(TokenKind::Access, a.player, later, DeviceHash(Device(1)));
  // a's signature on a token that names b.
  const std::string swapped = "a." + std::to_string(b.player) + tok.substr(tok.find('.', 2));
  const std::string sql = "'; DROP TABLE players; --";
  // 2100 KiB of content is over the 2 MiB for files, but its base64 is 2800 KiB and so fits the 3
  // MiB body limit. The request therefore gets past the size check of the body and must fail with
  // 400, not 413.
  const std::string backupBody = [] {
    Json files = {{"preferences.json", EncodeBase64(std::string(2100 * 1024, 'x'))}};
    return Json{{"base", 0}, {"files", files}}.dump();
  }();
  // The brackets balance, so this is valid JSON of 20000 bytes, well within the body limit, and
  // the depth is the one reason to refuse it.
  std::string deep(10000, '[');
  deep += std::string(10000, ']');
  std::string chunked = "POST /v1/events HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + tok +
                        "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
  // Chunk sizes are in hex: 0x2000 is 8192 bytes, and 40 of them make 320 KiB. No Content-Length
  // announces this, so the server has to count what arrives to enforce its 256 KiB.
  for (int i = 0; i < 40; ++i) chunked += "2000\r\n" + std::string(0x2000, ' ') + "\r\n";
  chunked += "0\r\n\r\n";

  struct Case {
    const char* name;
    std::string request;
    int status;  // 0: cut off without an answer
    bool slow = false;
  };
  // An empty token leaves the Authorization header out altogether.
  auto post = [](const std::string& path, const std::string& body, const std::string& token) {
    return RequestText("POST", path, body, token);
  };
  const std::string key = "hostile-key-0000001";
  // Correct events, used where the token, the key or the framing is at fault, so that the events
  // cannot be the cause of the refusal.
  const Json goodEvents = OneEvent("level");
  // The expected status tells which check must refuse: 400 for form and values, 401 for the token,
  // 403 for another player's id, 404 for paths and unknown codes, 413 and 431 for size. A new case
  // should break one thing only. Some stand just past a limit: the member nested 9 deep is eight
  // arrays inside the object, and the long event name has 65 characters. A text with a NUL inside
  // needs its length given, as in std::string("le\0vel", 6), or it would end at the NUL.
  const std::vector<Case> cases = {
      // Malformed and oversized bodies.
      {"malformed JSON", post("/v1/events", "{\"key\": \"" + key + "\", \"events\": [", tok), 400},
      {"bytes after the document", post("/v1/events", Events(key, goodEvents) + "{}", tok), 400},
      {"not an object", post("/v1/events", "[1, 2]", tok), 400},
      {"empty body", post("/v1/scores", "", tok), 400},
      {"nested 10000 deep", post("/v1/events", deep, tok), 400},
      {"nested 9 deep in a member",
       post("/v1/events", "{\"key\": \"" + key + "\", \"events\": [[[[[[[[1]]]]]]]]}", tok), 400},
      {"body over 256 KiB", post("/v1/events", Events(key, OneEvent(std::string(300 * 1024, 'a'))), tok), 413},
      {"chunked body over 256 KiB", chunked, 413},
      {"backup over 3 MiB", RequestText("PUT", "/v1/backup", std::string(3200 * 1024, ' '), tok), 413},
      {"backup files over 2 MiB", RequestText("PUT", "/v1/backup", backupBody, tok), 400},
      {"headers over 8 KiB", RequestText("GET", "/v1/leaderboard", "", tok, "X-Pad: " + std::string(9000, 'a') + "\r\n"),
       431},
      {"not HTTP", "HELLO THERE\r\n\r\n", 400},
      // Wrong types, ranges and members.
      {"total as a string", post("/v1/scores", Scores(a.player, OneReport("hostile-key-0000002", "100")), tok), 400},
      {"total as a fraction", post("/v1/scores", Scores(a.player, OneReport("hostile-key-0000002", 100.5)), tok), 400},
      {"total negative", post("/v1/scores", Scores(a.player, OneReport("hostile-key-0000002", -1)), tok), 400},
      {"total over the top", post("/v1/scores", Scores(a.player, OneReport("hostile-key-0000002", 100000001)), tok),
       400},
      {"player as a string", post("/v1/scores", Scores(std::to_string(a.player), OneReport(key, 10)), tok), 400},
      {"no reports", post("/v1/scores", Scores(a.player, Json::array()), tok), 400},
      {"an unknown member",
       post("/v1/scores", Json{{"player", a.player}, {"reports", OneReport(key, 10)}, {"admin", true}}.dump(), tok),
       400},
      {"event name too long", post("/v1/events", Events(key, OneEvent(std::string(65, 'n'))), tok), 400},
      {"event time as text",
       post("/v1/events", Events(key, Json::array({{{"name", "a"}, {"param", "b"}, {"value", "c"}, {"time", "now"}}})),
            tok),
       400},
      {"invalid UTF-8", post("/v1/events", "{\"key\": \"" + key + "\", \"events\": [{\"name\": \"\xff\xfe\", "
                                           "\"param\": \"p\", \"value\": \"v\", \"time\": 1}]}", tok),
       400},
      {"leaderboard top out of range", RequestText("GET", "/v1/leaderboard?top=1000", "", tok), 400},
      {"leaderboard unknown parameter", RequestText("GET", "/v1/leaderboard?top=5&all=1", "", tok), 400},
      // Tokens.
      {"no token", post("/v1/events", Events(key, goodEvents), ""), 401},
      {"not a bearer token", RequestText("POST", "/v1/events", Events(key, goodEvents), "", "Authorization: Basic eDp5\r\n"),
       401},
      {"forged signature", post("/v1/events", Events(key, goodEvents), tok.substr(0, tok.size() - 2) + "AA"), 401},
      {"signed with another key", post("/v1/events", Events(key, goodEvents), otherKey), 401},
      {"signature moved to another player", post("/v1/events", Events(key, goodEvents), swapped), 401},
      {"expired token", post("/v1/events", Events(key, goodEvents), expired), 401},
      {"refresh token as access", post("/v1/events", Events(key, goodEvents), a.refresh), 401},
      {"forged refresh token", post("/v1/session/refresh", Json{{"refresh", "r.1.99999999999999.AAAA"}}.dump(), ""), 401},
      {"another player's id", post("/v1/scores", Scores(b.player, OneReport(key, 10)), tok), 403},
      // SQL metacharacters wherever a string is taken.
      {"SQL in the device", post("/v1/session", Json{{"device", sql + std::string(16, 'a')}}.dump(), ""), 400},
      {"SQL in a report key", post("/v1/scores", Scores(a.player, OneReport(sql, 10)), tok), 400},
      {"SQL in an events key", post("/v1/events", Events(sql + "aaaaaaaaaaaaaaaa", goodEvents), tok), 400},
      {"SQL in a transfer code", post("/v1/restore", Json{{"code", "' OR 1=1 --"}, {"device", Device(9)}}.dump(), tok),
       400},
      {"SQL in a refresh token", post("/v1/session/refresh", Json{{"refresh", sql}}.dump(), ""), 401},
      {"SQL in a backup file name",
       RequestText("PUT", "/v1/backup", Json{{"base", 0}, {"files", {{sql, "AAAA"}}}}.dump(), tok), 400},
      {"SQL in the leaderboard query", RequestText("GET", "/v1/leaderboard?top=1;DROP%20TABLE%20players", "", tok),
       400},
      // NUL bytes.
      {"raw NUL in the body", post("/v1/events", Events(key, goodEvents).insert(3, 1, '\0'), tok), 400},
      {"escaped NUL in a name", post("/v1/events", Events(key, OneEvent(std::string("le\0vel", 6))), tok), 400},
      {"NUL in a path", RequestText("GET", "/index.html%00.png"), 404},
      // Backups.
      {"bad base64", RequestText("PUT", "/v1/backup", Json{{"base", 0}, {"files", {{"fakeplayer.dat", "@@@="}}}}.dump(), tok),
       400},
      {"base64 without padding",
       RequestText("PUT", "/v1/backup", Json{{"base", 0}, {"files", {{"fakeplayer.dat", "QUJD RA"}}}}.dump(), tok), 400},
      {"a file outside the list",
       RequestText("PUT", "/v1/backup", Json{{"base", 0}, {"files", {{"../preferences.json", "QUJD"}}}}.dump(), tok),
       400},
      {"a wrong transfer code", post("/v1/restore", Json{{"code", "2222-2222"}, {"device", Device(9)}}.dump(), tok), 404},
      {"restore with a bad device", post("/v1/restore", Json{{"code", "2222-2222"}, {"device", "xyz"}}.dump(), tok),
       400},
      // The web folder.
      {"dot-dot", RequestText("GET", "/../secret.txt"), 404},
      {"encoded dot-dot", RequestText("GET", "/%2e%2e/secret.txt"), 404},
      {"encoded slash", RequestText("GET", "/sub%2f..%2f..%2fsecret.txt"), 404},
      {"backslash", RequestText("GET", "/sub\\..\\..\\secret.txt"), 404},
      {"encoded backslash", RequestText("GET", "/sub%5c..%5c..%5csecret.txt"), 404},
      {"a link out of the folder", RequestText("GET", "/out"), 404},
      {"a hidden file", RequestText("GET", "/.hidden"), 404},
      {"an absolute path", RequestText("GET", "//etc/passwd"), 404},
      // A client that sends its request a byte at a time.
      {"slow headers", "GET /healthz HTTP/1.1\r\nHost: x\r\nX-Slow: " + std::string(300, 'a') + "\r\n\r\n", 0, true},
  };

  // Taken after both sign-ins and the seed report, as those change the store themselves.
  const Snapshot before = Take(a);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new connection for each case, so that leftovers of a refused request cannot reach the next
    // one.
    RawConnection conn(port);
    ASSERT_TRUE(conn.ok());
    Reply r;
    if (c.slow) {
      // Cut off after the request time (1 s here) although bytes keep coming.
      bool cut = false;
      // The request is about 340 bytes, so at 50 ms each it would take some 17 s. As bytes keep
      // coming, a limit on silence would not trip; the limit on the whole request has to.
      for (char ch : c.request) {
        // The first send after the server's close can still succeed; a later one fails once the
        // reset has come back.
        if (!conn.Send(std::string(1, ch))) {
          cut = true;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      // Covers a server that closed without any send having failed yet.
      EXPECT_TRUE(cut || conn.Closed());
      r = Reply{};
    } else {
      // The result is not checked: for the oversized requests the server may answer and close
      // while bytes are still being sent.
      conn.Send(c.request);
      r = conn.Read();
    }
    EXPECT_EQ(r.status, c.status) << r.body;
    // Status 0 has no body to check; every other refusal must explain itself as a JSON object.
    if (r.status >= 400) {
      const Json j = r.Json();
      EXPECT_TRUE(j.is_object() && j.contains("error") && j.contains("message")) << r.body;
    }
    // Both bait files hold this word, so it would show up if either were served under any path.
    EXPECT_EQ(r.body.find("SECRET"), std::string::npos);
    // Compared after each case, not once at the end, so that the trace names the request that
    // changed something.
    EXPECT_TRUE(Take(a) == before);
  }
  // The server still serves, and no backup was stored: version 1 is the first.
  EXPECT_EQ(Get("/healthz").status, 200);
  EXPECT_EQ(Get("/sub/app.wasm").body, "page");
  const Reply saved =
      Put("/v1/backup", {{"base", 0}, {"files", {{"preferences.json", EncodeBase64("{}")}}}}, a.token);
  EXPECT_EQ(saved.Json()["version"], 1) << saved.body;
}

// The counterpart of the slow headers: a long upload that makes steady progress must be allowed
// more than the request time set in Customize.
TEST_F(ApiHostileTest, ALargeBackupOnASlowButSteadyLineIsTaken) {
  const Signed a = SignIn(Device(1));
  // 440 KiB becomes about 587 KiB of base64, sent below in 12 pieces with 150 ms after each, so
  // the upload takes at least 1.8 s against the limit of 1 s.
  const std::string body =
      Json{{"base", 0}, {"files", {{"preferences.json", EncodeBase64(std::string(440 * 1024, 'p'))}}}}.dump();
  const std::string text = RequestText("PUT", "/v1/backup", body, a.token);
  RawConnection c(port);
  // About 330 KiB a second, for longer than the 1 s a small request gets here.
  for (size_t at = 0; at < text.size(); at += 50 * 1024) {
    // A failed send here means that the server cut the upload off.
    ASSERT_TRUE(c.Send(text.substr(at, 50 * 1024)));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  const Reply r = c.Read();
  EXPECT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.Json()["version"], 1);
}

// Out of file descriptors, the server waits for one instead of spinning on accept.
TEST_F(ApiHostileTest, NoDescriptorsLeftMakesTheServerWaitNotSpin) {
  // Puts the limit back when the test ends, also when an ASSERT leaves it early; otherwise the
  // tests after it in this process would run short of descriptors.
  struct Limit {
    rlimit saved{};
    Limit() { getrlimit(RLIMIT_NOFILE, &saved); }
    ~Limit() { setrlimit(RLIMIT_NOFILE, &saved); }
  } limit;
  // Counts the entries Linux lists for this process. The listing itself holds a descriptor open,
  // so the count is one higher than what remains afterwards.
  auto openFiles = [] {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
  };
  // User and system time of the whole process, server threads included, in milliseconds. Sleeping
  // threads add next to nothing, so a loop around accept stands out.
  auto cpuMs = [] {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
  };
  rlimit low = limit.saved;
  // Leaves room for a handful more. Client and server share this process, so each accepted
  // connection uses two descriptors and the room is soon gone. Lowering just the soft limit allows
  // raising it again without privileges.
  low.rlim_cur = openFiles() + 6;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<std::unique_ptr<RawConnection>> clients;
  for (int i = 0; i < 20; ++i) {
    // connect can succeed before the server accepts, as the system queues the connection. That is
    // how a client comes to wait while the server has no descriptor left for it.
    auto c = std::make_unique<RawConnection>(port, 3000);
    // Normally the way out of the loop: the client's own socket could not be opened. The count of
    // 20 is just an upper bound.
    if (!c->ok()) break;
    clients.push_back(std::move(c));
    // Gives the server time to accept, and so to take its descriptor, before the next client takes
    // one.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_FALSE(clients.empty());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const double before = cpuMs();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const double spent = cpuMs() - before;
  // A thread spinning through the 500 ms would use close to 500 ms of CPU; 150 leaves room for
  // ordinary background work.
  EXPECT_LT(spent, 150.0) << "ms of CPU while waiting for a descriptor";
  // With descriptors back, the last client is accepted and answered.
  setrlimit(RLIMIT_NOFILE, &limit.saved);
  // The last client is the one most likely still in the queue, so its answer shows that accepting
  // has resumed.
  ASSERT_TRUE(clients.back()->Send("GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
  EXPECT_EQ(clients.back()->Read().status, 200);
}

TEST_F(ApiHostileTest, AnIdleKeepAliveConnectionIsClosed) {
  // The read timeout of 6 s is well above the idle time of 1.5 s, so Closed() returning true means
  // the server hung up, not that the client gave up waiting.
  RawConnection c(port, 6000);
  ASSERT_TRUE(c.Send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"));
  ASSERT_EQ(c.Read().status, 200);
  ASSERT_TRUE(c.Send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"));  // still open
  ASSERT_EQ(c.Read().status, 200);
  EXPECT_TRUE(c.Closed());  // then nothing: closed after the idle time, before the read times out
}

TEST_F(ApiHostileTest, SqlMetacharactersInEventTextsAreStoredAsText) {
  const Signed a = SignIn(Device(1));
  const std::vector<std::string> texts = {"'; DROP TABLE events; --", "\" OR \"\"=\"", "x') OR ('1'='1",
                                          "%_\\", "Robert'); DELETE FROM players;--"};
  Json events = Json::array();
  // The same text goes into all three fields, so each is tried with every kind of quote and
  // wildcard.
  for (const std::string& t : texts) events.push_back({{"name", t}, {"param", t}, {"value", t}, {"time", NowMs()}});
  ASSERT_EQ(Post("/v1/events", {{"key", "sql-texts-000000001"}, {"events", events}}, a.token).status, 200);
  std::vector<StoredEvent> stored;
  ASSERT_TRUE(server->store().ForEachEvent(0, [&](const StoredEvent& e) { stored.push_back(e); }).ok());
  // Equal counts come first, as the loop below pairs the stored events with the sent ones by
  // position.
  ASSERT_EQ(stored.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(stored[i].name, texts[i]);
    EXPECT_EQ(stored[i].value, texts[i]);
  }
  int64_t players = 0;
  ASSERT_TRUE(server->store().CountPlayers(players).ok());
  // The one player signed in above is still there, so none of the DROP or DELETE texts ran as SQL.
  EXPECT_EQ(players, 1);
}

TEST_F(ApiHostileTest, TheWebFolderIsServedWithTypesAndCacheRules) {
  struct Case {
    const char* path;
    const char* type;
    const char* cache;
  };
  // "no-cache" lets a browser keep a copy but makes it ask again before using it, so a new page or
  // service worker is picked up; the wasm file may be reused for an hour without asking. "/" must
  // give the same as /index.html.
  for (const Case& c : {Case{"/", "text/html; charset=utf-8", "no-cache"},
                        Case{"/index.html", "text/html; charset=utf-8", "no-cache"},
                        Case{"/sw.js", "text/javascript; charset=utf-8", "no-cache"},
                        Case{"/sub/app.wasm", "application/wasm", "public, max-age=3600"}}) {
    SCOPED_TRACE(c.path);
    const Reply r = Get(c.path);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "page");
    EXPECT_EQ(r.Header("content-type"), c.type);
    EXPECT_EQ(r.Header("cache-control"), c.cache);
  }
  const Reply online = Get("/online.json");
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(online.Json(), (Json{{"server", ""}}));
  EXPECT_EQ(online.Header("cache-control"), "no-cache");
  EXPECT_EQ(Get("/missing.js").status, 404);
  // Unknown paths under /v1 are answered with the API's JSON error, which a client can read by its
  // code.
  EXPECT_EQ(Get("/v1/nothing").Json()["error"], "not_found");
}

}  // namespace
}  // namespace sls::test
