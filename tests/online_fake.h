// A scripted game-services server behind a fake HttpTransport, for the
// online client's tests: it signs devices in, stores score reports and
// event batches once per key (as the real server does), and can be taken
// down, made to answer a chosen status, or made to store a request and
// lose its answer (a client killed before the answer came).
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/HttpTransport.h"

namespace sl::test {

struct FakeServer {
  bool up = true;
  // A status every write is answered with instead of the normal answer (0: none).
  int forcedStatus = 0;
  int retryAfter = -1;
  // Scripted answers for a path ("/v1/restore"), taken before the normal ones.
  std::map<std::string, std::function<HttpResponse(const HttpRequest&)>> routes;

  int64_t player = 17;
  int tokenCount = 0;
  std::set<std::string> validTokens;
  std::set<std::string> scoreKeys, batchKeys;
  std::vector<int64_t> totals;  // stored reports, in order
  size_t storedEvents = 0;
  int duplicates = 0;
  int64_t best = 0;

  static std::string Path(const HttpRequest& r) {
    const size_t scheme = r.url.find("://");
    const size_t slash = r.url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    std::string path = slash == std::string::npos ? "/" : r.url.substr(slash);
    return path.substr(0, path.find('?'));
  }
  static std::string Bearer(const HttpRequest& r) {
    for (const auto& [name, value] : r.headers)
      if (name == "Authorization" && value.rfind("Bearer ", 0) == 0) return value.substr(7);
    return {};
  }
  static HttpResponse Json(int status, const nlohmann::json& body) { return {status, body.dump(), {}, -1}; }

  nlohmann::json NewSession() {
    const std::string token = "token" + std::to_string(++tokenCount);
    validTokens.insert(token);
    return {{"player", player}, {"name", "Player " + std::to_string(player)}, {"token", token},
            {"expires", int64_t{4'000'000'000'000}}, {"refresh", "refresh" + std::to_string(tokenCount)},
            {"refreshExpires", int64_t{4'000'000'000'000}}};
  }

  HttpResponse Handle(const HttpRequest& r) {
    HttpResponse none;
    if (!up) {
      none.error = "Connection refused";
      return none;
    }
    const std::string path = Path(r);
    if (auto it = routes.find(path); it != routes.end()) return it->second(r);
    if (path == "/v1/session" || path == "/v1/session/refresh") return Json(200, NewSession());
    if (!validTokens.count(Bearer(r))) return Json(401, {{"error", "unauthorized"}, {"message", "no token"}});
    if (forcedStatus) {
      HttpResponse forced = Json(forcedStatus, {{"error", "forced"}, {"message", "scripted"}});
      forced.retryAfterSeconds = retryAfter;
      return forced;
    }
    const nlohmann::json body = r.body.empty() ? nlohmann::json::object() : nlohmann::json::parse(r.body);
    if (path == "/v1/scores") {
      nlohmann::json results = nlohmann::json::array();
      for (const auto& report : body["reports"]) {
        const std::string key = report["key"];
        const bool fresh = scoreKeys.insert(key).second;
        if (fresh) {
          totals.push_back(report["total"]);
          best = std::max<int64_t>(best, report["total"].get<int64_t>());
        } else {
          ++duplicates;
        }
        results.push_back({{"key", key}, {"status", fresh ? "ranked" : "duplicate"}});
      }
      return Json(200, {{"results", results}, {"best", best}, {"rank", 1}});
    }
    if (path == "/v1/events") {
      const bool fresh = batchKeys.insert(body["key"].get<std::string>()).second;
      if (fresh) storedEvents += body["events"].size();
      else ++duplicates;
      return Json(200, {{"stored", fresh ? body["events"].size() : 0}, {"clamped", 0}, {"duplicate", !fresh}});
    }
    if (path == "/v1/leaderboard") {
      nlohmann::json me = {{"rank", 1}, {"player", player}, {"name", "Player 17"}, {"total", best}};
      return Json(200, {{"players", 1}, {"top", {me}}, {"me", me}, {"around", {me}}});
    }
    return Json(404, {{"error", "not_found"}, {"message", "no route"}});
  }
};

class FakeTransport : public HttpTransport {
 public:
  explicit FakeTransport(FakeServer& server) : mServer(server) {}

  void Send(HttpRequest request, Done done) override {
    sent.push_back(request);
    mWaiting.emplace_back(std::move(request), std::move(done));
  }
  // Answers every request waiting now (not those its answers send).
  void Poll() override {
    auto waiting = std::move(mWaiting);
    mWaiting.clear();
    for (auto& [request, done] : waiting) done(mServer.Handle(request));
  }
  size_t Pending() const override { return mWaiting.size(); }
  // The server handles the waiting requests, but their answers are lost.
  void LoseAnswers() {
    for (auto& [request, done] : mWaiting) mServer.Handle(request);
    mWaiting.clear();
  }
  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    for (const HttpRequest& r : sent) paths.push_back(FakeServer::Path(r));
    return paths;
  }

  std::vector<HttpRequest> sent;

 private:
  FakeServer& mServer;
  std::deque<std::pair<HttpRequest, Done>> mWaiting;
};

// Installs a transport for the life of the object.
class InstalledTransport {
 public:
  explicit InstalledTransport(FakeServer& server) {
    auto transport = std::make_unique<FakeTransport>(server);
    mTransport = transport.get();
    HttpTransport::Install(std::move(transport));
  }
  ~InstalledTransport() { HttpTransport::Install(nullptr); }
  FakeTransport& operator*() { return *mTransport; }
  FakeTransport* operator->() { return mTransport; }

 private:
  FakeTransport* mTransport;
};

}  // namespace sl::test
