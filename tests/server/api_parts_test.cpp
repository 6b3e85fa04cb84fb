// The pieces under the routes: the plausibility bound, tokens, base64 and
// transfer codes, the rate limiter, the settings and the request decoders.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "server/Auth.h"
#include "server/Plausibility.h"
#include "server/RateLimit.h"
#include "server/Settings.h"
#include "server/api/Requests.h"
#include "tests/server/StoreFixture.h"

namespace sls::test {
namespace {

// The limits below are plain numbers, so the shipped balance they rest on is checked beside them.
// A change to the win rewards or the round time in GameConst.json fails this test and calls for
// new limits.
TEST(Plausibility, ABoundFollowsTheGamesBalance) {
  // The numbers it is made from, as the game ships them.
  std::ifstream in(std::string(SWIPELEGION_SOURCE_ASSETS) + "/scene/GameConst.json");
  // Stops here if the asset cannot be opened, as the parse below would throw on an empty stream.
  ASSERT_TRUE(in);
  const auto balance = nlohmann::json::parse(in);
  EXPECT_EQ(balance["WinCoin"], 30);
  EXPECT_EQ(balance["WinTrophy"], 20);  // a win pays at most max(WinTrophy, WinCoin) + 4
  EXPECT_EQ(balance["MinRoundTime"], 6);

  const PlausibilityLimits l = PlausibilityLimits::Game();
  EXPECT_EQ(l.burst, 500 + 30 + 54);
  // Thousandths of a point per second. 80 games in 600 s is one every 7.5 s, and 54 / 7.5 = 7.2.
  // PlausibleBound adds the burst to this growth, so the next check subtracts it: 7.2 * 600 =
  // 4320.
  EXPECT_EQ(l.milliPerSecond, 7200);
  // Ten minutes of the fastest play: 80 games of 54.
  EXPECT_EQ(PlausibleBound(l, 0, 600000) - l.burst, 4320);
}

// Plausibility returns an empty string for a report it accepts and otherwise the reason. The
// growth allowed is the burst plus the rate times the time since the previous report, or since
// creation when there is none.
TEST(Plausibility, ReportsAreJudgedAgainstThePreviousOne) {
  const PlausibilityLimits l = PlausibilityLimits::Game();
  const int64_t created = 1'800'000'000'000;
  struct Case {
    const char* name;
    bool first;
    // Times are in milliseconds. When `first` is set the two `from` values are ignored, and the
    // growth counts from a total of 0.
    int64_t fromTotal, fromMs, total, atMs;
    const char* reason;  // "" when plausible
  };
  // Pairs sit on either side of the limit. Ten seconds allow 584 + 72 = 656, so 657 is refused; an
  // hour allows 584 + 3600 * 7.2 = 26504. One second gives 591.2, cut down to 591. A report older
  // than the previous one counts as 0 s elapsed, which leaves just the burst, and a total that
  // falls or stays the same passes.
  const Case cases[] = {
      {"first report within the burst", true, 0, 0, 584, created, ""},
      {"first report over it at once", true, 0, 0, 585, created, "grew 585 in 0 s; at most 584 possible"},
      {"first report an hour after creation", true, 0, 0, 584 + 25920, created + 3600000, ""},
      {"a drop (trophies spent)", false, 5000, created, 10, created, ""},
      {"the same total", false, 5000, created, 5000, created, ""},
      {"growth within burst plus rate", false, 1000, created, 1000 + 584 + 72, created + 10000, ""},
      {"one over", false, 1000, created, 1000 + 584 + 73, created + 10000, "grew 657 in 10 s; at most 656 possible"},
      {"a client clock that went back", false, 1000, created + 60000, 1600, created, "grew 600 in 0 s; at most 584 possible"},
      {"the maximum total at once", false, 0, created, 100000000, created + 1000,
       "grew 100000000 in 1 s; at most 591 possible"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LastReport previous{c.fromTotal, c.fromMs};
    const ScoreReport report{"k", c.total, c.atMs, c.atMs};
    // A null previous report is what marks a first one.
    EXPECT_EQ(Plausibility(l, created, c.first ? nullptr : &previous, report), c.reason);
  }
}

// The arguments are the claimed time, the creation time and the time of receipt. The result lies
// between creation and receipt plus 300000 ms; where those two limits cross, the upper one wins,
// as the last check shows.
TEST(Plausibility, ClientTimesAreClampedToCreationAndFiveMinutesAhead) {
  // With these values the accepted range is 1000000 to 9300000, so 5000000 comes back unchanged.
  const int64_t created = 1000000, received = 9000000;
  EXPECT_EQ(ClampClientTime(5000000, created, received), 5000000);
  EXPECT_EQ(ClampClientTime(0, created, received), created);
  EXPECT_EQ(ClampClientTime(received + 300000, created, received), received + 300000);
  EXPECT_EQ(ClampClientTime(INT64_MAX / 2, created, received), received + 300000);
  // A player created "later" than the report was received (server clock stepped back): still bounded.
  EXPECT_EQ(ClampClientTime(0, received + 999999999, received), received + 300000);
}

// A token carries its kind, player, expiry and device hash, and Check gives them back only if the
// key, the kind and the time all fit.
TEST(Tokens, OnlyTheServersOwnUnexpiredTokensOfTheRightKindPass) {
  const TokenSigner signer("key one"), other("key two");
  const int64_t now = 1'800'000'000'000;
  const std::string device = DeviceHash("0123456789abcdef0123456789abcdef");
  const std::string access = signer.Make(TokenKind::Access, 17, now + 1000, device);
  // An assertion, because the next two lines dereference the result.
  ASSERT_TRUE(signer.Check(access, TokenKind::Access, now));
  EXPECT_EQ(signer.Check(access, TokenKind::Access, now)->player, 17);
  EXPECT_EQ(signer.Check(access, TokenKind::Access, now)->deviceHash, device);
  // The expiry itself is already too late: the token is good only while now is less than it.
  EXPECT_FALSE(signer.Check(access, TokenKind::Access, now + 1000));  // expired at its time
  EXPECT_FALSE(signer.Check(access, TokenKind::Refresh, now));
  EXPECT_FALSE(other.Check(access, TokenKind::Access, now));
  // Any change to any byte is refused.
  for (size_t i = 0; i < access.size(); ++i) {
    std::string changed = access;
    // An 'A' becomes 'B' and all else becomes 'A', so each pass really alters the byte. Writing
    // 'A' every time would leave an existing 'A' unchanged and the token valid.
    changed[i] = changed[i] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(signer.Check(changed, TokenKind::Access, now)) << "byte " << i;
  }
  // Malformed shapes: missing or empty fields, a negative number and a zero-padded one. Each must
  // give an empty result.
  for (const char* junk : {"", ".", "a.17.99999999999999", "a..1.x", "a.-1.5.x", "a.017.5.x", "a.17.5..x"})
    EXPECT_FALSE(signer.Check(junk, TokenKind::Access, now)) << junk;
}

TEST(Base64, DecodingIsStrict) {
  struct Case {
    const char* text;
    // nullopt means refused, which differs from the empty bytes that empty text decodes to.
    std::optional<std::string> bytes;
  };
  // "QQ==" is 'A': Q is 010000, and the second Q adds 01 and four spare zero bits. R is 010001, so
  // "QR==" has a spare bit set and is refused; otherwise two texts would decode to the same byte.
  // The rest have missing or misplaced padding, whitespace, or the URL-safe characters.
  const Case cases[] = {{"", ""},          {"QQ==", "A"},        {"QUI=", "AB"},       {"QUJD", "ABC"},
                        {"QUJDRA==", "ABCD"}, {"QQ", std::nullopt}, {"QQ=", std::nullopt}, {"Q===", std::nullopt},
                        {"QR==", std::nullopt},  // bits after the byte
                        {"QU I=", std::nullopt}, {"QUI=QUI=", std::nullopt}, {"QUJD\n", std::nullopt},
                        {"-_-_", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(DecodeBase64(c.text), c.bytes) << c.text;
  std::string all;
  for (int i = 0; i < 256; ++i) all += char(i);
  // Lengths 1, 2 and 3 end in two, one and no padding signs; 255 and 256 repeat the first and last
  // byte counts over every byte value, zero included.
  for (size_t n : {0u, 1u, 2u, 3u, 255u, 256u}) EXPECT_EQ(DecodeBase64(EncodeBase64(all.substr(0, n))), all.substr(0, n));
}

// A code is kept as eight capitals and digits without a dash. ShowTransferCode adds the dash for
// people, and ParseTransferCode turns what they type back into the kept form.
TEST(TransferCodes, AreMadeFromTheAlphabetAndReadCaseAndDashBlind) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string code = NewTransferCode();
    ASSERT_EQ(code.size(), 8u);
    for (char c : code) EXPECT_NE(kCodeAlphabet.find(c), std::string_view::npos) << code;
    seen.insert(code);
  }
  // A repeated code would make the set smaller than the number drawn.
  EXPECT_EQ(seen.size(), 200u);
  EXPECT_EQ(ShowTransferCode("K7PMQ2XD"), "K7PM-Q2XD");
  EXPECT_EQ(ParseTransferCode("k7pm-q2xd"), "K7PMQ2XD");
  EXPECT_EQ(ParseTransferCode("K7PMQ2XD"), "K7PMQ2XD");
  // One character short, one too many, a 0, a space in place of the dash, a 1, and nothing at all.
  for (const char* bad : {"K7PM-Q2X", "K7PM-Q2XDD", "K7PM-Q2X0", "K7PM Q2XD", "K1PM-Q2XD", ""})
    EXPECT_FALSE(ParseTransferCode(bad)) << bad;  // 0, 1, I, L, O are not in the alphabet
}

// The limiter gets 2 tokens a second and holds at most 3. Take returns 0 when it grants the
// request, else the whole seconds to wait. The time is an argument, so the test never sleeps.
TEST(RateLimiter, BucketsRefillAtTheirRateAndSayHowLongToWait) {
  RateLimiter limiter(2, 3);
  const auto t0 = RateLimiter::Clock::now();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(limiter.Take("a", 1, t0), 0);
  // The next token is half a second away, which is rounded up to 1.
  EXPECT_EQ(limiter.Take("a", 1, t0), 1);
  EXPECT_EQ(limiter.Take("b", 1, t0), 0);  // keys are apart
  // 500 ms at 2 a second refills exactly one token, so this take passes and the next one fails.
  EXPECT_EQ(limiter.Take("a", 1, t0 + std::chrono::milliseconds(500)), 0);
  EXPECT_GT(limiter.Take("a", 1, t0 + std::chrono::milliseconds(500)), 0);
  // Refill stops at the burst.
  const auto later = t0 + std::chrono::hours(1);
  // An hour would earn 7200 tokens, yet only 3 can be taken.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(limiter.Take("a", 1, later), 0);
  EXPECT_GT(limiter.Take("a", 1, later), 0);
  // 10.0 keeps the division in floating point; 10 / 60 in integers would be a rate of 0.
  RateLimiter slow(10.0 / 60, 10);
  for (int i = 0; i < 10; ++i) slow.Take("x", 1, t0);
  EXPECT_EQ(slow.Take("x", 1, t0), 6);  // one sign-in back every 6 s
}

TEST(Settings, FileAndEnvironmentWithTheEnvironmentWinning) {
  ScratchDir dir;
  const std::string file = dir.file("settings.json");
  // The temporary stream closes at the end of the statement, so the text is on disk before Load
  // reads it. Each call replaces the whole file.
  auto write = [&](const std::string& text) { std::ofstream(file) << text; };
  // Stands in for an environment with nothing set, so the real one cannot affect the result.
  auto none = [](const char*) -> const char* { return nullptr; };
  Settings s;
  std::string error;

  write(R"({"signingKey": "from file", "allowedOrigins": "https://a.example, https://b.example",
            "limits": {"signInsPerMinute": 5}})");
  ASSERT_TRUE(Settings::Load(file, none, s, error)) << error;
  EXPECT_EQ(s.signingKey, "from file");
  // One comma-separated string becomes a list, with the space after the comma dropped.
  EXPECT_EQ(s.allowedOrigins, (std::vector<std::string>{"https://a.example", "https://b.example"}));
  EXPECT_EQ(s.limits.signInsPerMinute, 5);
  // Not in the file: giving one limit leaves the others at their defaults.
  EXPECT_EQ(s.limits.addressBurst, 60);

  auto env = [](const char* name) -> const char* {
    if (std::string(name) == "SWIPELEGION_SERVER_KEY") return "from env";
    if (std::string(name) == "SWIPELEGION_ALLOWED_ORIGINS") return "https://c.example";
    return nullptr;
  };
  ASSERT_TRUE(Settings::Load(file, env, s, error));
  EXPECT_EQ(s.signingKey, "from env");
  // The environment's list replaces the file's two origins and is not added to them.
  EXPECT_EQ(s.allowedOrigins, std::vector<std::string>{"https://c.example"});

  struct Bad {
    const char* text;
    const char* says;
  };
  // An unknown member is an error, so a misspelt name is reported instead of being silently
  // ignored.
  for (const Bad& b : {Bad{"{}", "no signing key"}, Bad{R"({"signingKey": 5})", "signingKey must be a string"},
                       Bad{R"({"signingKey": "k", "sigingKey": "x"})", "unknown member \"sigingKey\""},
                       Bad{R"({"signingKey": "k", "limits": {"addressBurst": 0}})", "addressBurst"},
                       Bad{"{\"signingKey\": \"k\"", "not valid JSON"}}) {
    write(b.text);
    EXPECT_FALSE(Settings::Load(file, none, s, error)) << b.text;
    EXPECT_NE(error.find(b.says), std::string::npos) << error;
    // "k" is the signing key's value in these texts. A message may name a member but must not
    // quote the key.
    EXPECT_EQ(error.find("\"k\""), std::string::npos) << "a key in a message: " << error;
  }
  // A named file that is absent is an error even though the environment supplies a key.
  EXPECT_FALSE(Settings::Load(dir.file("missing.json"), env, s, error));
  EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

TEST(Requests, DecodersTakeExactlyTheirRequests) {
  ScoresRequest scores;
  std::string error;
  ASSERT_TRUE(DecodeScores(R"({"player": 17, "reports": [{"key": "abcdefghijklmnop", "total": 120, "time": 5}]})",
                           scores, error))
      << error;
  EXPECT_EQ(scores.player, 17);
  ASSERT_EQ(scores.reports.size(), 1u);
  EXPECT_EQ(scores.reports[0].total, 120);

  // The error gives the path to the member, with the report's index.
  EXPECT_FALSE(DecodeScores(R"({"player": 17, "reports": [{"key": "abcdefghijklmnop", "total": 1}]})", scores, error));
  EXPECT_EQ(error, "\"reports[0].time\" is missing");
  // This is 2^64 - 1, which fits an unsigned 64-bit integer but not a signed one; a plain
  // conversion would turn it into -1.
  EXPECT_FALSE(DecodeScores(R"({"player": 18446744073709551615, "reports": []})", scores, error));
  EXPECT_EQ(error, "\"player\" must be a whole number from 1 to 9223372036854775807");

  RestoreRequest restore;
  ASSERT_TRUE(DecodeRestore(R"({"code": "k7pm-q2xd", "device": "0123456789abcdef0123456789ABCDEF"})", restore, error));
  // The decoder already returns the code in its kept form, without the dash.
  EXPECT_EQ(restore.code, "K7PMQ2XD");

  LeaderboardQuery q;
  ASSERT_TRUE(DecodeLeaderboardQuery("", q, error));
  EXPECT_EQ(q.top, 10);
  EXPECT_EQ(q.around, 2);
  ASSERT_TRUE(DecodeLeaderboardQuery("around=0&top=100", q, error));
  EXPECT_EQ(q.top, 100);
  EXPECT_EQ(q.around, 0);
  // Values just outside the ranges, an empty value, a repeated name, a sign, trailing text and an
  // unknown name are refused, not corrected.
  for (const char* bad : {"top=0", "top=101", "around=26", "top=", "top=5&top=6", "top=+5", "top=5x", "x=1"})
    EXPECT_FALSE(DecodeLeaderboardQuery(bad, q, error)) << bad;

  // Depth is counted outside strings only.
  EXPECT_FALSE(NestedDeeperThan(R"({"a": "[[[[[[[[[[[[[[[[", "b": [[1]]})", 8));
  // Nine levels are deeper than 8; exactly eight, on the next line, are not.
  EXPECT_TRUE(NestedDeeperThan("[[[[[[[[[1]]]]]]]]]", 8));
  EXPECT_FALSE(NestedDeeperThan("[[[[[[[[1]]]]]]]]", 8));
  // The escaped quote does not end the string, so the brackets after it are still text.
  EXPECT_FALSE(NestedDeeperThan(R"(["\"[[[[[[[[[["])", 8));
}

}  // namespace
}  // namespace sls::test
