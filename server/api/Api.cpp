/*
 * Answers the HTTP API: Handle settles the client's address, applies CORS and the address limit,
 * finds the route and afterwards counts and logs the answer. A handler for a signed-in player
 * first calls Authorize, then takes from its own limiter if it has one, then decodes the body, and
 * only then touches the store. A failing step returns its error answer at once, so later steps can
 * rely on earlier ones. The limiters, the metrics and the store are shared by all requests.
 */
#include "server/api/Api.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <ctime>

#include "server/api/Requests.h"

namespace sls {

namespace {

using Json = nlohmann::json;

// Added to the time of a backup to give the expiry of its transfer code.
constexpr int64_t kCodeLifeMs = int64_t{24} * 3600 * 1000;
// How far an event's time may run ahead of the server's clock before it is replaced.
constexpr int64_t kClientAheadMs = 5 * 60 * 1000;
constexpr int64_t kEarliestEventMs = 1767225600000;  // 2026-01-01T00:00:00Z

HttpResponseOut JsonResponse(int status, const Json& body) {
  HttpResponseOut out;
  out.status = status;
  out.body = body.dump();
  // Answers can carry tokens and a player's data, so no cache may keep them.
  out.Set("Cache-Control", "no-store");
  return out;
}

const char* ErrorCode(int status) {
  switch (status) {
    case 400: return "bad_request";
    case 401: return "unauthorized";
    case 403: return "forbidden";
    case 404: return "not_found";
    case 409: return "conflict";
    case 413: case 431: return "payload_too_large";
    case 429: return "rate_limited";
    case 503: return "unavailable";
    // A status without its own case still gets a code by its class: 502 gives "internal", 405
    // gives "bad_request".
    default: return status >= 500 ? "internal" : "bad_request";
  }
}

HttpResponseOut RateLimited(int retryAfter, const std::string& what) {
  HttpResponseOut out = ErrorResponse(429, what + "; retry in " + std::to_string(retryAfter) + " s");
  out.Set("Retry-After", std::to_string(retryAfter));
  return out;
}

bool IsLoopback(const std::string& address) {
  return address.rfind("127.", 0) == 0 || address == "::1";
}

// A path as the access log shows it: printable and short.
std::string LoggedPath(const std::string& path) {
  // Spaces and control characters become '?', so a path can neither add a line to the log nor
  // shift its space-separated fields. The cast to unsigned keeps bytes from 0x80 up from counting
  // as negative, and so as below 0x21.
  std::string out = path.substr(0, 120);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x21 || c == 0x7F) c = '?';
  return out;
}

std::string UtcNow() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  // gmtime_r fills the local `tm`; plain gmtime would use a buffer shared by threads that log at
  // the same time.
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

Json RowJson(const RankRow& r) {
  return {{"rank", r.rank}, {"player", r.player}, {"name", r.name}, {"total", r.total}};
}

}  // namespace

HttpResponseOut ErrorResponse(int status, const std::string& message) {
  return JsonResponse(status, {{"error", ErrorCode(status)}, {"message", message}});
}

int64_t Api::NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The store, settings, metrics and page are kept by reference or pointer and must outlive this
// object. The limiters copy their rates here, so a later change to the settings does not reach
// them. Sign-ins are configured per minute: 10 becomes a burst of 10 that regains one every 6 s.
Api::Api(Store& store, const Settings& settings, Metrics& metrics, const StaticFiles* web, LogSink log)
    : mStore(store),
      mSettings(settings),
      mMetrics(metrics),
      mWeb(web),
      mLog(std::move(log)),
      mSigner(settings.signingKey),
      mAddresses(settings.limits.addressPerSecond, settings.limits.addressBurst),
      mPlayerWrites(settings.limits.playerWritesPerSecond, settings.limits.playerWritesBurst),
      mSignIns(settings.limits.signInsPerMinute / 60.0, settings.limits.signInsPerMinute) {
  // Turns a private member function into the callable the router stores. The callable holds
  // `this`, so the routes are valid only as long as this object.
  auto bind = [this](HttpResponseOut (Api::*route)(const HttpRequestIn&)) {
    return [this, route](const HttpRequestIn& r) { return (this->*route)(r); };
  };
  mRouter.Add("POST", "/v1/session", bind(&Api::SignIn));
  mRouter.Add("POST", "/v1/session/refresh", bind(&Api::Refresh));
  mRouter.Add("POST", "/v1/scores", bind(&Api::Scores));
  mRouter.Add("GET", "/v1/leaderboard", bind(&Api::Leaderboard));
  mRouter.Add("POST", "/v1/events", bind(&Api::Events));
  mRouter.Add("PUT", "/v1/backup", bind(&Api::SaveBackup));
  mRouter.Add("POST", "/v1/restore", bind(&Api::Restore));
  mRouter.Add("GET", "/healthz", bind(&Api::Health));
  mRouter.Add("GET", "/metrics", bind(&Api::MetricsText));
  if (mWeb)
    mRouter.Add("GET", "/online.json", [](const HttpRequestIn&) {
      HttpResponseOut out = JsonResponse(200, {{"server", ""}});
      // Drops the no-store set by JsonResponse; no-cache lets the browser keep a copy but makes it
      // ask again before using it.
      out.headers.clear();
      out.Set("Cache-Control", "no-cache");
      return out;
    });
}

std::string Api::ClientAddress(const HttpRequestIn& request) const {
  // The header is believed only when the direct peer is loopback, since a client connecting
  // directly could write anything in it. With "a, b" the last comma leaves " b", which is trimmed
  // to "b". An empty last hop, as in "a,", or one longer than 45 characters falls back to the
  // peer.
  if (mSettings.trustProxy && IsLoopback(request.peer))
    if (const std::string* forwarded = request.Header("x-forwarded-for")) {
      // The proxy appends the address it saw; earlier hops are the client's word.
      const size_t comma = forwarded->rfind(',');
      std::string last = forwarded->substr(comma == std::string::npos ? 0 : comma + 1);
      const size_t a = last.find_first_not_of(' ');
      if (a != std::string::npos) last = last.substr(a, last.find_last_not_of(' ') - a + 1);
      if (!last.empty() && last.size() <= 45) return last;
    }
  return request.peer;
}

void Api::Refused(int status) {
  // There is no parsed request to measure or describe here, hence the zero time and the dashes for
  // address and method.
  mMetrics.Request("refused", status, 0);
  if (mLog && mSettings.accessLog) mLog(UtcNow() + " - - refused " + std::to_string(status));
}

HttpResponseOut Api::Handle(HttpRequestIn& request) {
  mMetrics.Begin();
  // Overwrites the peer before anything else reads it, so the address limit, the sign-in limit,
  // the handlers and the log all see the same client.
  request.peer = ClientAddress(request);
  const std::string* origin = request.Header("origin");
  const bool corsAllowed = origin && mSettings.OriginAllowed(*origin);
  // The metrics get a route from the table or a fixed word, not the raw path, so made-up paths do
  // not each create a name of their own.
  std::string route = "other";
  HttpResponseOut out;
  const std::string method = request.method;

  // Preflights are answered before the router and the limiter, so they cost the address no token
  // and need no route.
  if (request.method == "OPTIONS") {
    route = "preflight";
    if (corsAllowed) {
      out.status = 204;
      // A 204 has no body and therefore no content type.
      out.contentType.clear();
      out.Set("Access-Control-Allow-Methods", "GET, POST, PUT, OPTIONS");
      out.Set("Access-Control-Allow-Headers", "Authorization, Content-Type");
      out.Set("Access-Control-Max-Age", "600");
    } else {
      out = ErrorResponse(403, "this origin may not call the server");
    }
  } else {
    const Router::Match match = mRouter.Find(request.method, request.path);
    // The limit guards the store: monitoring and the page's own files do not count.
    const bool page = !match.handler && mWeb && request.method == "GET" && request.path.rfind("/v1/", 0) != 0;
    const bool free = page || match.route == "/healthz" || match.route == "/metrics" || match.route == "/online.json";
    // Unknown paths under /v1/ take a token as well, not just those with a handler.
    int wait = free ? 0 : mAddresses.Take(request.peer);
    if (wait > 0) {
      // A refused request is still counted under the route it asked for, which shows where the
      // limit bites.
      route = match.handler ? match.route : "other";
      out = RateLimited(wait, "too many requests from this address");
    } else if (match.handler) {
      route = match.route;
      out = (*match.handler)(request);
    } else if (mWeb && request.method == "GET" && request.path.rfind("/v1/", 0) != 0) {
      route = "static";
      if (auto file = mWeb->Serve(request.path)) out = std::move(*file);
      else out = ErrorResponse(404, "no such file");
    } else {
      out = ErrorResponse(404, match.pathKnown ? "this path takes another method" : "no such path");
    }
  }
  // Done after routing so that error answers carry the headers too; without them a page on another
  // origin could not read a 401 or 429. Scripts see Retry-After only because it is exposed by
  // name.
  if (corsAllowed) {
    out.Set("Access-Control-Allow-Origin", *origin);
    out.Set("Access-Control-Expose-Headers", "Retry-After");
  }
  // Also set for an origin that is not allowed, because its answer differs by lacking the allow
  // header.
  if (origin) out.Set("Vary", "Origin");

  // Counts from `request.started`, not from the entry to this method, on the steady clock, which
  // clock changes do not disturb.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - request.started).count();
  mMetrics.Request(route, out.status, seconds);
  mMetrics.End();
  if (mLog && mSettings.accessLog) {
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.1fms", seconds * 1000);
    mLog(UtcNow() + " " + request.peer + " " + method + " " + LoggedPath(request.path) + " " +
         std::to_string(out.status) + " " + ms + " " + std::to_string(out.body.size()) + "B");
  }
  return out;
}

// On success returns the claims; otherwise fills `fail` with a 401 that the caller must return.
// The scheme is compared exactly, including its capital and the one space. A missing token and a
// rejected one get different WWW-Authenticate values, so a client can tell "sign in" from
// "refresh".
std::optional<TokenClaims> Api::Authorize(const HttpRequestIn& request, HttpResponseOut& fail) const {
  const std::string* header = request.Header("authorization");
  constexpr std::string_view kBearer = "Bearer ";
  if (!header || header->compare(0, kBearer.size(), kBearer) != 0) {
    fail = ErrorResponse(401, "sign in first: Authorization: Bearer <token> is missing");
    fail.Set("WWW-Authenticate", "Bearer");
    return std::nullopt;
  }
  // Asks for the access kind; Refresh asks for the other kind, so each place names the token it
  // takes.
  auto claims = mSigner.Check(std::string_view(*header).substr(kBearer.size()), TokenKind::Access, NowMs());
  if (!claims) {
    fail = ErrorResponse(401, "the token is not valid or has expired");
    fail.Set("WWW-Authenticate", "Bearer error=\"invalid_token\"");
    return std::nullopt;
  }
  return claims;
}

// True means refused, with the answer in `fail`. Scores, events and backups draw on the same
// bucket of a player, and they do so before decoding, so a malformed body costs a token too.
bool Api::WriteLimited(int64_t player, HttpResponseOut& fail) {
  const int wait = mPlayerWrites.Take("p" + std::to_string(player));
  if (wait == 0) return false;
  fail = RateLimited(wait, "too many writes for this player");
  return true;
}

// Not found, conflict and invalid are answers to the client's request and are neither counted nor
// logged. The other codes count as store errors: their message goes to the log, while the client
// gets a general text without database details.
HttpResponseOut Api::StoreFailure(const StoreStatus& status, const std::string& what) {
  switch (status.code) {
    case StoreError::NotFound: return ErrorResponse(404, what + ": not found");
    case StoreError::Conflict: return ErrorResponse(409, what + ": conflict");
    case StoreError::Invalid: return ErrorResponse(400, what + ": " + status.message);
    case StoreError::Unavailable:
      mMetrics.StoreError();
      if (mLog) mLog(UtcNow() + " store unavailable (" + what + "): " + status.message);
      return ErrorResponse(503, "the database cannot be reached; retry later");
    default:
      mMetrics.StoreError();
      if (mLog) mLog(UtcNow() + " store failed (" + what + "): " + status.message);
      return ErrorResponse(500, "the server failed to store this");
  }
}

HttpResponseOut Api::Tokens(const PlayerRow& player, int64_t nowMs, const std::string& deviceHash) const {
  // Both expiries start from the caller's `nowMs`, the same instant it used for the store or the
  // token check. Both tokens carry the device hash, which lets Refresh and Restore know the device
  // without being told again.
  const int64_t expires = nowMs + TokenSigner::kAccessMs, refreshExpires = nowMs + TokenSigner::kRefreshMs;
  return JsonResponse(200, {{"player", player.id},
                            {"name", player.name},
                            {"token", mSigner.Make(TokenKind::Access, player.id, expires, deviceHash)},
                            {"expires", expires},
                            {"refresh", mSigner.Make(TokenKind::Refresh, player.id, refreshExpires, deviceHash)},
                            {"refreshExpires", refreshExpires}});
}

HttpResponseOut Api::SignIn(const HttpRequestIn& request) {
  // Comes on top of the address limit in Handle and before decoding, so malformed attempts count
  // as well.
  if (const int wait = mSignIns.Take(request.peer)) return RateLimited(wait, "too many sign-ins from this address");
  SessionRequest body;
  std::string error;
  if (!DecodeSession(request.body, body, error)) return ErrorResponse(400, error);
  const int64_t now = NowMs();
  PlayerRow player;
  // From here on only the hash is used; the store and the tokens do not receive the device id
  // itself.
  const std::string device = DeviceHash(body.device);
  if (StoreStatus s = mStore.SignIn(device, now, player); !s.ok()) return StoreFailure(s, "sign-in");
  return Tokens(player, now, device);
}

HttpResponseOut Api::Refresh(const HttpRequestIn& request) {
  RefreshRequest body;
  std::string error;
  if (!DecodeRefresh(request.body, body, error)) return ErrorResponse(400, error);
  const int64_t now = NowMs();
  auto claims = mSigner.Check(body.refresh, TokenKind::Refresh, now);
  if (!claims) return ErrorResponse(401, "the refresh token is not valid or has expired; sign in again");
  PlayerRow player;
  StoreStatus s = mStore.GetPlayer(claims->player, player);
  // A valid token whose player no longer exists gives 401 instead of 404, so that the client signs
  // in again.
  if (s.code == StoreError::NotFound) return ErrorResponse(401, "the player is gone; sign in again");
  if (!s.ok()) return StoreFailure(s, "refresh");
  // The device hash comes from the old token, so the new pair stays with the same device.
  return Tokens(player, now, claims->deviceHash);
}

HttpResponseOut Api::Scores(const HttpRequestIn& request) {
  HttpResponseOut fail;
  auto claims = Authorize(request, fail);
  if (!claims) return fail;
  const int64_t* me = &claims->player;
  if (WriteLimited(*me, fail)) return fail;
  ScoresRequest body;
  std::string error;
  if (!DecodeScores(request.body, body, error)) return ErrorResponse(400, error);
  // The body names its player as well; a mismatch is refused before the store is asked, so reports
  // meant for one player are not booked to another.
  if (body.player != *me) return ErrorResponse(403, "a token may report only its own player's scores");
  PlayerRow player;
  if (StoreStatus s = mStore.GetPlayer(*me, player); !s.ok()) return StoreFailure(s, "scores");
  const int64_t now = NowMs();
  std::vector<ScoreReport> reports;
  // Client times are clamped before the check sees them: a report stamped an hour ahead counts as
  // five minutes ahead, which limits the growth a wrong clock can justify. The player's row is
  // read first because its creation time is the lower end.
  for (const ScoreItem& item : body.reports)
    reports.push_back({item.key, item.total, ClampClientTime(item.time, player.createdMs, now), now});
  const int64_t created = player.createdMs;
  const PlausibilityLimits limits = mPlausible;
  // Handed to the store as a callback, because the store supplies the previous report. With the
  // game's limits, a total of 100 may reach 100 + 584 + 72 = 756 ten seconds later; 757 gets a
  // reason. The creation time and limits are captured by value.
  const PlausibilityCheck check = [created, limits](const LastReport* previous, const ScoreReport& report) {
    return Plausibility(limits, created, previous, report);
  };
  std::vector<ReportOutcome> outcomes;
  if (StoreStatus s = mStore.ReportScores(*me, reports, check, outcomes); !s.ok()) return StoreFailure(s, "scores");
  Json results = Json::array();
  int64_t keptAside = 0;
  for (size_t i = 0; i < reports.size(); ++i) {
    // Results follow the order of the reports. Should the store return fewer outcomes, a default
    // one is used instead of reading past the end.
    const ReportOutcome o = i < outcomes.size() ? outcomes[i] : ReportOutcome{};
    Json r = {{"key", reports[i].key}};
    switch (o.status) {
      case ReportStatus::Ranked: r["status"] = "ranked"; break;
      case ReportStatus::KeptAside:
        r["status"] = "kept_aside";
        r["reason"] = o.reason;
        ++keptAside;
        break;
      case ReportStatus::Duplicate: r["status"] = "duplicate"; break;
    }
    results.push_back(std::move(r));
  }
  mMetrics.KeptAside(keptAside);
  LeaderboardPage page;
  // Asks for the smallest page, as only the player's own row is used. It is read after the reports
  // were stored, so best and rank include them.
  if (StoreStatus s = mStore.Leaderboard(*me, 1, 0, page); !s.ok()) return StoreFailure(s, "scores");
  Json answer = {{"results", results}, {"best", nullptr}, {"rank", nullptr}};
  // Without a row for the player both members stay null, which differs from a total of 0.
  if (page.me) {
    answer["best"] = page.me->total;
    answer["rank"] = page.me->rank;
  }
  return JsonResponse(200, answer);
}

HttpResponseOut Api::Leaderboard(const HttpRequestIn& request) {
  HttpResponseOut fail;
  auto claims = Authorize(request, fail);
  if (!claims) return fail;
  const int64_t* me = &claims->player;
  LeaderboardQuery query;
  std::string error;
  if (!DecodeLeaderboardQuery(request.query, query, error)) return ErrorResponse(400, error);
  LeaderboardPage page;
  if (StoreStatus s = mStore.Leaderboard(*me, query.top, query.around, page); !s.ok())
    return StoreFailure(s, "leaderboard");
  // Created as arrays so that an empty board is sent as [] and not as null.
  Json top = Json::array(), around = Json::array();
  for (const RankRow& r : page.top) top.push_back(RowJson(r));
  for (const RankRow& r : page.around) around.push_back(RowJson(r));
  return JsonResponse(200, {{"players", page.players},
                            {"top", top},
                            {"me", page.me ? RowJson(*page.me) : Json(nullptr)},
                            {"around", around}});
}

HttpResponseOut Api::Events(const HttpRequestIn& request) {
  HttpResponseOut fail;
  auto claims = Authorize(request, fail);
  if (!claims) return fail;
  const int64_t* me = &claims->player;
  if (WriteLimited(*me, fail)) return fail;
  EventsRequest body;
  std::string error;
  if (!DecodeEvents(request.body, body, error)) return ErrorResponse(400, error);
  const int64_t now = NowMs();
  std::vector<EventRow> rows;
  int64_t clamped = 0;
  for (EventItem& e : body.events) {
    // An event with an impossible time is kept, but gets the server's time and a mark. One stamped
    // ten minutes ahead is moved to `now`; one four minutes ahead keeps its own time.
    const bool bad = e.time > now + kClientAheadMs || e.time < kEarliestEventMs;
    clamped += bad;
    // The strings are moved out, so `body.events` must not be read after this loop; `body.key` is
    // untouched.
    rows.push_back({std::move(e.name), std::move(e.param), std::move(e.value), bad ? now : e.time, bad});
  }
  bool duplicate = false;
  if (StoreStatus s = mStore.AddEvents(*me, body.key, rows, now, duplicate); !s.ok()) return StoreFailure(s, "events");
  // A batch the store reports as a duplicate is still answered with 200, so a client that resends
  // after a lost answer can stop.
  if (duplicate) return JsonResponse(200, {{"stored", 0}, {"clamped", 0}, {"duplicate", true}});
  return JsonResponse(200, {{"stored", rows.size()}, {"clamped", clamped}, {"duplicate", false}});
}

HttpResponseOut Api::SaveBackup(const HttpRequestIn& request) {
  HttpResponseOut fail;
  auto claims = Authorize(request, fail);
  if (!claims) return fail;
  const int64_t* me = &claims->player;
  if (WriteLimited(*me, fail)) return fail;
  BackupRequest body;
  std::string error;
  if (!DecodeBackup(request.body, body, error)) return ErrorResponse(400, error);
  // Made before the store is called, so that backup, code and expiry are saved in one call. An
  // empty code means that none could be generated, and nothing is stored then.
  const std::string code = NewTransferCode();
  if (code.empty()) return ErrorResponse(500, "no transfer code could be made; retry later");
  const int64_t now = NowMs();
  int64_t version = 0;
  StoreStatus s = mStore.SaveBackup(*me, body.base, body.force, body.files, now, code, now + kCodeLifeMs, version);
  // Handled apart from StoreFailure because the client needs the stored version to decide whether
  // to force its own backup.
  if (s.code == StoreError::Conflict)
    return JsonResponse(409, {{"error", "conflict"},
                              {"message", "a newer backup is stored; back up with \"force\" to replace it"},
                              {"version", version}});
  if (!s.ok()) return StoreFailure(s, "backup");
  // The store keeps the plain code; ShowTransferCode only shapes it for the reader. The expiry is
  // the same sum that was stored.
  return JsonResponse(200, {{"version", version},
                            {"code", ShowTransferCode(code)},
                            {"codeExpires", now + kCodeLifeMs},
                            {"savedAt", now}});
}

HttpResponseOut Api::Restore(const HttpRequestIn& request) {
  HttpResponseOut fail;
  auto claims = Authorize(request, fail);
  if (!claims) return fail;
  // A restore signs the device in as another player: it counts as a sign-in,
  // so that codes cannot be tried fast.
  if (const int wait = mSignIns.Take(request.peer)) return RateLimited(wait, "too many restore attempts from this address");
  RestoreRequest body;
  std::string error;
  if (!DecodeRestore(request.body, body, error)) return ErrorResponse(400, error);
  const int64_t now = NowMs();
  // The device to join: the one named, else the one the token was given to.
  const std::string device = body.device.empty() ? claims->deviceHash : DeviceHash(body.device);
  Backup backup;
  // The fourth argument is false for a preview, so a look-up does not move the device.
  StoreStatus s = mStore.Restore(body.code, device, now, !body.preview, backup);
  // Unknown and expired codes get the same answer, so a guess does not reveal that a code once
  // existed.
  if (s.code == StoreError::NotFound) return ErrorResponse(404, "no backup has this code, or the code has expired");
  if (!s.ok()) return StoreFailure(s, "restore");
  Json files = Json::object();
  // The files are raw bytes, and dump() throws on a string that is not valid UTF-8; Base64 keeps
  // them plain ASCII.
  for (const auto& [name, bytes] : backup.files) files[name] = EncodeBase64(bytes);
  // A look-up shows the backup so the player can decide; only the call
  // without preview moves this device over.
  if (body.preview)
    return JsonResponse(200, {{"version", backup.version}, {"savedAt", backup.savedMs}, {"files", std::move(files)}});
  PlayerRow player;
  // Loads the owner of the backup, not the player of the token sent: from here on the device
  // belongs to the former.
  if (StoreStatus g = mStore.GetPlayer(backup.player, player); !g.ok()) return StoreFailure(g, "restore");
  // Reuses the sign-in answer and adds the backup to its body, so a client reads its new tokens
  // from the same members as after a sign-in.
  HttpResponseOut out = Tokens(player, now, device);
  Json answer = Json::parse(out.body);
  answer["version"] = backup.version;
  answer["savedAt"] = backup.savedMs;
  answer["files"] = std::move(files);
  out.body = answer.dump();
  return out;
}

HttpResponseOut Api::Health(const HttpRequestIn&) {
  const StoreStatus s = mStore.Ping();
  // The failing answer has the same members as the good one, so a monitor can read the store's
  // kind and schema in both cases.
  if (!s.ok()) {
    mMetrics.StoreError();
    return JsonResponse(503, {{"ok", false}, {"store", mStore.Kind()}, {"schema", mStore.SchemaVersion()}});
  }
  return JsonResponse(200, {{"ok", true}, {"store", mStore.Kind()}, {"schema", mStore.SchemaVersion()}});
}

HttpResponseOut Api::MetricsText(const HttpRequestIn&) {
  int64_t players = 0;
  std::optional<int64_t> count;
  // A failed count leaves `count` empty and is itself counted; the other metrics are still served
  // while the database is away.
  if (mStore.CountPlayers(players).ok()) count = players;
  else mMetrics.StoreError();
  HttpResponseOut out;
  out.contentType = "text/plain; version=0.0.4; charset=utf-8";
  out.body = mMetrics.Text(count);
  out.Set("Cache-Control", "no-store");
  return out;
}

}  // namespace sls
