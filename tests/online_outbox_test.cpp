// The online client's outbox against a scripted server on a fixed clock:
// each write stored once across a kill, the retry pauses, signing in again,
// which answers drop or keep an entry, batch sizes and bounds, and the
// files it keeps (outbox.json, device.json).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Debug.h"
#include "platform/FileSystem.h"
#include "services/OnlineClient.h"
#include "services/Outbox.h"
#include "tests/TestSupport.h"
#include "tests/online_fake.h"

namespace sl {
namespace {

using nlohmann::json;

constexpr int64_t kStart = 1'798'000'000'000;  // a fixed Unix time in ms

class OutboxTest : public ::testing::Test {
 protected:
  // A client as a new start of the game makes it: from the data folder.
  // `inMemory`: no files, where only the sending is looked at.
  std::unique_ptr<OnlineClient> Open(double jitter = 1.0, bool inMemory = false) {
    OnlineClient::Options o;
    o.serverUrl = "http://127.0.0.1:1";
    o.folder = inMemory ? std::string() : dir.path();
    o.transport = &transport;
    o.now = [this] { return now; };
    o.jitter = [jitter] { return jitter; };
    auto client = std::make_unique<OnlineClient>(o);
    client->Start();
    return client;
  }
  // Frames until the client has nothing left to send or is pausing.
  void Run(OnlineClient& client, int frames = 50) {
    for (int i = 0; i < frames; ++i) {
      transport.Poll();
      client.Tick();
    }
  }
  std::vector<json> Bodies(const std::string& path) const {
    std::vector<json> out;
    for (const HttpRequest& r : transport.sent)
      if (test::FakeServer::Path(r) == path) out.push_back(json::parse(r.body));
    return out;
  }

  test::TempDir dir;
  test::FakeServer server;
  test::FakeTransport transport{server};
  int64_t now = kStart;
};

TEST_F(OutboxTest, AKillBetweenSendAndAnswerResendsTheSameKeysAndTheServerStoresEachOnce) {
  {
    auto client = Open();
    for (int total : {10, 40, 70}) client->ReportScore(total);
    for (int i = 0; i < 3; ++i) client->LogEvent("level", "level_state", "pass");
    client->Tick();      // signs in
    transport.Poll();    // signed in
    client->Tick();      // sends the scores
    ASSERT_EQ(transport.Paths().back(), "/v1/scores");
    transport.LoseAnswers();  // stored, then the game is killed
  }
  const std::vector<json> firstSend = Bodies("/v1/scores");
  ASSERT_EQ(firstSend.size(), 1u);
  {
    auto client = Open();
    Run(*client);
    transport.LoseAnswers();
    EXPECT_TRUE(client->outbox().Empty());
  }
  {
    // The event batch's key was written down before it went out: a second kill resends it too.
    auto client = Open();
    Run(*client);
  }
  const std::vector<json> scores = Bodies("/v1/scores");
  ASSERT_GE(scores.size(), 2u);
  EXPECT_EQ(scores[1]["reports"], firstSend[0]["reports"]);
  EXPECT_EQ(server.totals, (std::vector<int64_t>{10, 40, 70}));
  EXPECT_EQ(server.storedEvents, 3u);
  EXPECT_EQ(server.batchKeys.size(), 1u);
  EXPECT_GE(server.duplicates, 1);
  const std::vector<json> events = Bodies("/v1/events");
  for (const json& e : events) EXPECT_EQ(e["key"], events.front()["key"]);
}

TEST_F(OutboxTest, AFrameWritesItsBurstOnceAndEveryKeySentIsOnDiskFirst) {
  auto client = Open();
  const std::string path = dir.file(Outbox::kFileName);
  auto onDisk = [&] {
    Outbox reread(path);
    reread.Load();
    return reread;
  };
  // A burst within one frame stays in memory until the frame's Tick writes it at once.
  for (int i = 0; i < 40; ++i) client->LogEvent("level", "level_state", "pass");
  client->ReportScore(10);
  EXPECT_FALSE(FileSystem::Exists(path));
  EXPECT_TRUE(client->outbox().Unsaved());
  client->Tick();  // writes, then asks to sign in
  EXPECT_FALSE(client->outbox().Unsaved());
  EXPECT_EQ(onDisk().EventCount(), 40u);
  EXPECT_EQ(onDisk().Scores().size(), 1u);

  // Queued after this frame's Tick, sent from the sign-in answer before the next Tick:
  // written before it goes out, so a kill resends the same keys.
  client->ReportScore(20);
  client->LogEvent("level", "level_state", "fail");
  transport.Poll();  // signed in: the scores go out
  ASSERT_EQ(transport.Paths().back(), "/v1/scores");
  const json sent = json::parse(transport.sent.back().body);
  ASSERT_EQ(sent["reports"].size(), 2u);
  Outbox saved = onDisk();
  ASSERT_EQ(saved.Scores().size(), 2u);
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(saved.Scores()[i].key, sent["reports"][i]["key"]);
  EXPECT_EQ(saved.EventCount(), 41u);

  transport.Poll();  // answered
  client->Tick();    // the answered totals leave the file too; the event batch is formed and sent
  ASSERT_EQ(transport.Paths().back(), "/v1/events");
  saved = onDisk();
  EXPECT_TRUE(saved.Scores().empty());
  ASSERT_EQ(saved.Batches().size(), 1u);
  EXPECT_EQ(saved.Batches().front().key, json::parse(transport.sent.back().body)["key"]);
}

TEST_F(OutboxTest, WhileTheOutboxCannotBeWrittenNothingIsSentAndItIsTriedAgain) {
  auto client = Open();
  const std::string obstacle = FileSystem::TemporaryPath(dir.file(Outbox::kFileName));
  ASSERT_TRUE(FileSystem::CreateDirectories(obstacle));
  client->ReportScore(10);
  client->Tick();    // not written; signs in
  transport.Poll();  // signed in: the send finds the total not on disk
  EXPECT_TRUE(Bodies("/v1/scores").empty()) << "a key not on disk went out";
  EXPECT_TRUE(client->outbox().Unsaved());
  EXPECT_EQ(client->failures(), 1);
  EXPECT_GT(client->nextAttemptMs(), now);
  std::filesystem::remove(obstacle);
  now = client->nextAttemptMs();
  Run(*client);
  ASSERT_EQ(Bodies("/v1/scores").size(), 1u);
  EXPECT_EQ(server.totals, (std::vector<int64_t>{10}));
  EXPECT_FALSE(client->outbox().Unsaved());
}

TEST_F(OutboxTest, WhatAFrameQueuedIsWrittenWhenTheClientGoesOrFlushes) {
  {
    auto client = Open();
    client->LogEvent("level", "level_state", "pass");
    client->Flush();  // a pause or quit
    EXPECT_FALSE(client->outbox().Unsaved());
    Outbox reread(dir.file(Outbox::kFileName));
    reread.Load();
    EXPECT_EQ(reread.EventCount(), 1u);
    client->ReportScore(30);
  }
  auto again = Open();
  ASSERT_EQ(again->outbox().Scores().size(), 1u);
  EXPECT_EQ(again->outbox().Scores().front().total, 30);
  EXPECT_EQ(again->outbox().EventCount(), 1u);
}

TEST_F(OutboxTest, PausesDoubleFromOneSecondToFiveMinutesAndRetryAfterIsHonoured) {
  // Upper end of the jitter: the full pause.
  const int64_t expected[] = {1000, 2000, 4000, 8000, 16000, 32000, 64000, 128000, 256000, 300000, 300000};
  server.up = false;
  auto client = Open(1.0);
  client->ReportScore(5);
  for (int64_t pause : expected) {
    client->Tick();
    transport.Poll();
    ASSERT_FALSE(client->sending());
    EXPECT_EQ(client->nextAttemptMs() - now, pause) << "after " << client->failures() << " failures";
    const size_t sent = transport.sent.size();
    now += pause - 1;
    client->Tick();
    EXPECT_EQ(transport.sent.size(), sent) << "sent before the pause was over";
    now += 1;
  }
  // The lower end of the jitter halves it; no pause ever goes below that.
  for (int failures : {1, 4, 12, 40})
    EXPECT_EQ(OnlineClient::BackoffMs(failures, 0.0) * 2, OnlineClient::BackoffMs(failures, 1.0));

  // A 429 with Retry-After waits at least that long, even at the first failure.
  server.up = true;
  client->Tick();
  transport.Poll();  // a fresh sign-in answered
  server.forcedStatus = 429;
  server.retryAfter = 120;
  now += OnlineClient::kMaxBackoffMs;
  client->Tick();
  transport.Poll();
  EXPECT_EQ(client->nextAttemptMs() - now, 120000);
  EXPECT_EQ(client->outbox().Scores().size(), 1u);
}

TEST_F(OutboxTest, A401SignsInAgainAndTheReportIsSentWithTheNewToken) {
  auto client = Open();
  client->ReportScore(30);
  Run(*client, 3);
  ASSERT_TRUE(client->outbox().Empty());
  const std::string oldToken = client->session().token;
  server.validTokens.clear();  // the server's key changed: every token is refused
  client->ReportScore(60);
  Run(*client, 10);
  EXPECT_TRUE(client->outbox().Empty());
  EXPECT_NE(client->session().token, oldToken);
  EXPECT_EQ(server.totals, (std::vector<int64_t>{30, 60}));
  const std::vector<std::string> paths = transport.Paths();
  // The refused send, a new sign-in (the refresh token), and the send again.
  ASSERT_GE(paths.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(paths.end() - 3, paths.end()),
            (std::vector<std::string>{"/v1/scores", "/v1/session/refresh", "/v1/scores"}));
}

TEST_F(OutboxTest, AnswersThatKeepOrDropAnEntry) {
  struct Case {
    int status;
    bool kept;
  } cases[] = {{0, true}, {500, true}, {503, true}, {429, true}, {400, false}, {403, false}, {409, false},
               {413, false}, {200, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    test::TempDir folder;
    test::FakeServer s;
    test::FakeTransport t{s};
    OnlineClient::Options o;
    o.serverUrl = "http://127.0.0.1:1";
    o.folder = folder.path();
    o.transport = &t;
    o.now = [this] { return now; };
    OnlineClient client(o);
    client.Start();
    client.ReportScore(50);
    client.LogEvent("shop", "shop_open", "normal_shop");
    client.Tick();
    t.Poll();  // signed in
    if (c.status == 0) s.up = false;
    else if (c.status != 200) s.forcedStatus = c.status;
    Debug::ClearHistory();
    client.Tick();
    t.Poll();
    client.Tick();  // the events, unless pausing
    t.Poll();
    EXPECT_EQ(client.outbox().Scores().size(), c.kept ? 1u : 0u);
    EXPECT_EQ(client.outbox().EventCount(), c.kept ? 1u : 0u);
    EXPECT_EQ(client.failures() > 0, c.kept);
    int dropLines = 0;
    for (const std::string& line : Debug::history()) dropLines += line.find("dropped") != std::string::npos;
    EXPECT_EQ(dropLines, c.status >= 400 && !c.kept ? 2 : 0);  // one line for the scores, one for the events
    // What the file says is what the client holds.
    Outbox reread(folder.file(Outbox::kFileName));
    reread.Load();
    EXPECT_EQ(reread.Scores().size(), client.outbox().Scores().size());
  }
}

TEST_F(OutboxTest, BatchesHoldAtMost100ScoresOr500EventsEachWithOneKeptKey) {
  auto client = Open(1.0, true);
  for (int i = 0; i < 250; ++i) client->ReportScore(i);
  for (int i = 0; i < 1200; ++i) client->LogEvent("level", "level_state", i % 2 ? "pass" : "fail");
  // Two full batches are formed (and keyed) as they fill; the rest waits loose.
  ASSERT_EQ(client->outbox().Batches().size(), 2u);
  const std::string firstKey = client->outbox().Batches().front().key;
  Run(*client);
  std::vector<size_t> scoreSizes, eventSizes;
  for (const json& b : Bodies("/v1/scores")) scoreSizes.push_back(b["reports"].size());
  for (const json& b : Bodies("/v1/events")) eventSizes.push_back(b["events"].size());
  EXPECT_EQ(scoreSizes, (std::vector<size_t>{100, 100, 50}));
  EXPECT_EQ(eventSizes, (std::vector<size_t>{500, 500, 200}));
  EXPECT_EQ(Bodies("/v1/events").front()["key"], firstKey);
  EXPECT_EQ(server.totals.size(), 250u);
  EXPECT_EQ(server.totals.front(), 0);
  EXPECT_EQ(server.totals.back(), 249);
  EXPECT_EQ(server.storedEvents, 1200u);
}

TEST_F(OutboxTest, TheOutboxIsBoundedAndKeepsTheNewestEntries) {
  Outbox box("");  // in memory: the bound, not the file, is looked at here
  auto key = [] { return OnlineClient::NewKey(); };
  for (size_t i = 0; i < Outbox::kMaxScores + 5; ++i) box.AddScore(static_cast<int64_t>(i), kStart, key());
  for (size_t i = 0; i < Outbox::kMaxEvents + 700; ++i) box.AddEvent({"e", "n", std::to_string(i), kStart}, key);
  EXPECT_EQ(box.Scores().size(), Outbox::kMaxScores);
  EXPECT_EQ(box.Scores().back().total, static_cast<int64_t>(Outbox::kMaxScores + 4));
  EXPECT_EQ(box.EventCount(), Outbox::kMaxEvents);
  EXPECT_EQ(box.LooseEvents().back().value, std::to_string(Outbox::kMaxEvents + 699));
  EXPECT_EQ(box.Batches().front().events.front().value, "700");

  // Totals past what the server takes are sent as its highest; bad event names never leave.
  server.up = false;
  auto client = Open();
  client->LogEvent("e", "n", "v");
  client->ReportScore(OnlineClient::kMaxScoreTotal * 5);
  EXPECT_EQ(client->outbox().Scores().back().total, OnlineClient::kMaxScoreTotal);
  const size_t events = client->outbox().EventCount();
  client->LogEvent("", "p", "v");
  client->LogEvent(std::string(65, 'n'), "p", "v");
  client->LogEvent("ads", "ads_init", std::string(300, 'x'));
  EXPECT_EQ(client->outbox().EventCount(), events + 1);  // only the last, its value cut
  EXPECT_EQ(client->outbox().LooseEvents().back().value.size(), OnlineClient::kMaxEventValue);
}

TEST_F(OutboxTest, OfflineGamesAreDeliveredInOrderOnceTheServerIsBack) {
  server.up = false;
  auto client = Open(0.5);
  for (int total : {10, 20, 5, 35}) {
    client->ReportScore(total);
    client->LogEvent("level", "level_state", "pass");
    Run(*client, 2);
    now += 60'000;  // a game a minute
  }
  EXPECT_EQ(client->outbox().Scores().size(), 4u);
  EXPECT_TRUE(server.totals.empty());
  server.up = true;
  now += OnlineClient::kMaxBackoffMs;
  Run(*client);
  EXPECT_TRUE(client->outbox().Empty());
  EXPECT_EQ(server.totals, (std::vector<int64_t>{10, 20, 5, 35}));
  EXPECT_EQ(server.storedEvents, 4u);
  EXPECT_EQ(client->failures(), 0);
  // Each report carries the time it was made, not the time it was sent.
  const json reports = Bodies("/v1/scores").back()["reports"];
  EXPECT_EQ(reports[0]["time"], kStart);
  EXPECT_EQ(reports[3]["time"], kStart + 3 * 60'000);
}

TEST_F(OutboxTest, TheDeviceIdIsMadeOnceKeptAndNeverLogged) {
  Debug::ClearHistory();
  std::string id;
  {
    auto client = Open();
    id = client->deviceId();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  }
  EXPECT_EQ(Open()->deviceId(), id);
  // Another folder is another device.
  test::TempDir other;
  OnlineClient::Options o;
  o.folder = other.path();
  o.transport = &transport;
  OnlineClient started(o);
  started.Start();
  EXPECT_NE(started.deviceId(), id);
  auto client = Open();
  client->ReportScore(1);
  Run(*client, 3);
  for (const std::string& line : Debug::history()) EXPECT_EQ(line.find(id), std::string::npos) << line;
  EXPECT_EQ(json::parse(transport.sent.front().body)["device"], id);
}

TEST_F(OutboxTest, DamagedFilesAreMovedAsideAndTheClientStartsAfresh) {
  struct Case {
    const char* name;
    const char* file;
    const char* text;
  } cases[] = {
      {"outbox not JSON", Outbox::kFileName, "{\"format\": \"swipelegion-outbox\", \"versi"},
      {"outbox of another version", Outbox::kFileName, R"({"format":"swipelegion-outbox","version":9})"},
      {"outbox with a bad key", Outbox::kFileName,
       R"({"format":"swipelegion-outbox","version":1,"scores":[{"key":"short","total":1,"time":1}]})"},
      {"outbox with a total of the wrong kind", Outbox::kFileName,
       R"({"format":"swipelegion-outbox","version":1,"scores":[{"key":"0123456789abcdef","total":"1","time":1}]})"},
      {"device id too short", OnlineClient::kDeviceFile, R"({"device":"abc"})"},
      {"device id not hex", OnlineClient::kDeviceFile, R"({"device":"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz"})"},
      {"device file not JSON", OnlineClient::kDeviceFile, "\x01\x02"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir folder;
    ASSERT_TRUE(FileSystem::WriteFileAtomic(folder.file(c.file), c.text));
    OnlineClient::Options o;
    o.folder = folder.path();
    o.transport = &transport;
    OnlineClient client(o);
    client.Start();
    EXPECT_EQ(test::ReadAll(folder.file(std::string(c.file) + ".corrupt")), c.text);
    EXPECT_TRUE(client.outbox().Empty());
    EXPECT_EQ(client.deviceId().size(), 32u);
    client.ReportScore(3);
    client.Tick();  // the frame's end writes it
    Outbox reread(folder.file(Outbox::kFileName));
    reread.Load();
    EXPECT_EQ(reread.Scores().size(), 1u);
  }
}

TEST(OnlineCodecTest, Base64RoundTripsAndRefusesDamage) {
  for (const std::string& bytes : {std::string(), std::string("a"), std::string("ab"), std::string("abc"),
                                  std::string("\0\xff\x10\x80", 4), std::string(1000, '\x7f')}) {
    std::string back;
    ASSERT_TRUE(OnlineClient::Base64Decode(OnlineClient::Base64Encode(bytes), back));
    EXPECT_EQ(back, bytes);
  }
  EXPECT_EQ(OnlineClient::Base64Encode("hello"), "aGVsbG8=");
  std::string out;
  for (const char* bad : {"aGVsbG8", "aGVs*G8=", "a===", "aG=sbG8=", "=GVsbG8="})
    EXPECT_FALSE(OnlineClient::Base64Decode(bad, out)) << bad;
}

}  // namespace
}  // namespace sl
