// The API's routes (see docs/server-api.md) over one store: sign-in and
// tokens, scores and the leaderboard, analytics events, backups, health and
// metrics, and with --web the built page. Every request passes the same
// gate: CORS for the configured origins, the per-address rate limit, the
// access log (no tokens, device ids or bodies) and the metrics.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "server/Auth.h"
#include "server/Metrics.h"
#include "server/Plausibility.h"
#include "server/RateLimit.h"
#include "server/Settings.h"
#include "server/http/Message.h"
#include "server/http/Router.h"
#include "server/http/StaticFiles.h"
#include "server/store/Store.h"

namespace sls {

// An error answer: {"error": code, "message": text}, the code by the status.
HttpResponseOut ErrorResponse(int status, const std::string& message);

class Api {
 public:
  using LogSink = std::function<void(const std::string& line)>;

  // `web` may be nullptr (no page served). `log` gets one access line per request when set.
  Api(Store& store, const Settings& settings, Metrics& metrics, const StaticFiles* web, LogSink log);

  // The route table; more routes may be added before the server starts.
  Router& router() { return mRouter; }
  HttpResponseOut Handle(HttpRequestIn& request);
  // Counts and logs an answer given before any route (limits of the HTTP layer).
  void Refused(int status);

  static int64_t NowMs();

 private:
  // The token's player, or an error answer in `fail`.
  std::optional<TokenClaims> Authorize(const HttpRequestIn& request, HttpResponseOut& fail) const;
  HttpResponseOut StoreFailure(const StoreStatus& status, const std::string& what);
  HttpResponseOut Tokens(const PlayerRow& player, int64_t nowMs, const std::string& deviceHash) const;
  std::string ClientAddress(const HttpRequestIn& request) const;
  bool WriteLimited(int64_t player, HttpResponseOut& fail);

  HttpResponseOut SignIn(const HttpRequestIn& request);
  HttpResponseOut Refresh(const HttpRequestIn& request);
  HttpResponseOut Scores(const HttpRequestIn& request);
  HttpResponseOut Leaderboard(const HttpRequestIn& request);
  HttpResponseOut Events(const HttpRequestIn& request);
  HttpResponseOut SaveBackup(const HttpRequestIn& request);
  HttpResponseOut Restore(const HttpRequestIn& request);
  HttpResponseOut Health(const HttpRequestIn& request);
  HttpResponseOut MetricsText(const HttpRequestIn& request);

  Store& mStore;
  const Settings& mSettings;
  Metrics& mMetrics;
  const StaticFiles* mWeb;
  LogSink mLog;
  TokenSigner mSigner;
  PlausibilityLimits mPlausible = PlausibilityLimits::Game();
  RateLimiter mAddresses, mPlayerWrites, mSignIns;
  Router mRouter;
};

}  // namespace sls
