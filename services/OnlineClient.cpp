/*
 * Queues score totals and events in an outbox, sends them to the server, and runs single requests
 * for other callers over the same session. Both paths go through EnsureSession, which calls back
 * at once with a valid token or parks callers in mSessionWaiters while one sign-in runs. Tick
 * gates the outbox path with mSending and mNextAttempt; SendOutbox, Answered and Failed open that
 * gate again. Start must read the device id and the outbox before either is used, so ReportScore,
 * LogEvent and EnsureSession call it when needed.
 */
#include "services/OnlineClient.h"

#include <algorithm>
#include <chrono>
#include <random>

#include "platform/Base64.h"
#include "platform/Debug.h"
#include "platform/FileSystem.h"
#include "platform/JsonText.h"

namespace sl {
namespace {

constexpr int64_t kTokenMarginMs = 60 * 1000;  // a token this close to its end is renewed first
constexpr int64_t kMaxRetryAfterMs = 60 * 60 * 1000;

bool Retryable(const HttpResponse& r) { return r.status == 0 || r.status == 429 || r.status >= 500; }

bool IsHexId(const std::string& text) {
  if (text.size() < 32 || text.size() > 64) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The first `max` bytes of `text`, not cutting a UTF-8 sequence.
std::string CutUtf8(const std::string& text, size_t max) {
  if (text.size() <= max) return text;
  // text[end] is the first byte left out. If it continues a character, end moves back to that
  // character's lead byte: with max 256 and a two-byte character at offsets 255 and 256, 255 bytes
  // are kept.
  size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string Describe(const HttpResponse& r) {
  return r.status == 0 ? "no answer (" + r.error + ")" : "status " + std::to_string(r.status);
}

// The `error` code of an error answer, for the log (never the message, which could quote input).
std::string ErrorCode(const HttpResponse& r) {
  std::string why;
  nlohmann::json doc = JsonText::Parse(r.body, why);
  if (doc.is_object() && doc.contains("error") && doc["error"].is_string()) {
    // The control characters become '?' so that a newline in the server's text can't split the log
    // line.
    std::string code = CutUtf8(doc["error"].get<std::string>(), 32);
    for (char& c : code)
      if (static_cast<unsigned char>(c) < 0x20) c = '?';
    return code;
  }
  return "no error code";
}

}  // namespace

// mOutbox is built from mOptions.folder, so mOptions must stay declared before it. Trailing
// slashes leave the server URL because request paths bring their own leading one.
OnlineClient::OnlineClient(Options options)
    : mOptions(std::move(options)), mOutbox(mOptions.folder.empty() ? std::string() : mOptions.folder + "/" + Outbox::kFileName) {
  while (!mOptions.serverUrl.empty() && mOptions.serverUrl.back() == '/') mOptions.serverUrl.pop_back();
  if (!mOptions.now)
    mOptions.now = [] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
    };
  if (!mOptions.jitter)
    mOptions.jitter = [] {
      static std::mt19937_64 generator{std::random_device{}()};
      return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
    };
}

// An answer that arrives later is ignored by the mAlive check in Send, so its entry stays in the
// file and goes out again in the next run under the same key.
OnlineClient::~OnlineClient() { mOutbox.Flush(); }

HttpTransport* OnlineClient::Transport() const {
  return mOptions.transport ? mOptions.transport : HttpTransport::Installed();
}

// One 32-bit draw serves four bytes, lowest first: index 5 takes bits 8 to 15 of the second draw.
// NewKey's 12 bytes give 24 characters, within the 16 to 64 the outbox accepts for a key.
std::string OnlineClient::RandomHex(size_t bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device device;  // the kernel's CSPRNG on Linux, crypto.getRandomValues in the browser
  std::string out;
  out.reserve(bytes * 2);
  uint32_t word = 0;
  for (size_t i = 0; i < bytes; ++i) {
    if (i % 4 == 0) word = device();
    const unsigned byte = (word >> (8 * (i % 4))) & 0xFF;
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  }
  return out;
}

std::string OnlineClient::Base64Encode(const std::string& bytes) { return EncodeBase64(bytes); }

bool OnlineClient::Base64Decode(const std::string& text, std::string& out) {
  std::optional<std::string> bytes = DecodeBase64(text);
  out = bytes ? std::move(*bytes) : std::string();
  return bytes.has_value();
}

// Doubles once for each failure after the first: 4 failures give a base of 8000 and so a pause of
// 4000 to 8000 ms. From the 10th on the base is capped at 300000. The loop ends once the cap is
// reached, so a large failure count can't overflow.
int64_t OnlineClient::BackoffMs(int failures, double jitter) {
  if (failures <= 0) return 0;
  int64_t base = kFirstBackoffMs;
  for (int i = 1; i < failures && base < kMaxBackoffMs; ++i) base *= 2;
  base = std::min(base, kMaxBackoffMs);
  jitter = std::clamp(jitter, 0.0, 1.0);
  return base / 2 + static_cast<int64_t>(static_cast<double>(base / 2) * jitter);
}

// Takes the id from an existing file only if its fields check out; otherwise the file is moved
// aside and a new id is made. A missing backupVersion counts as 0, and a negative one is raised to
// 0.
void OnlineClient::LoadDevice() {
  const std::string path = mOptions.folder + "/" + kDeviceFile;
  if (FileSystem::Exists(path)) {
    std::string text, why;
    bool ok = false;
    if (FileSystem::ReadFile(path, text, 64 * FileSystem::kKiB, &why)) {
      nlohmann::json doc = JsonText::Parse(text, why);
      if (doc.is_object() && doc.contains("device") && doc["device"].is_string() &&
          IsHexId(doc["device"].get<std::string>()) &&
          (!doc.contains("backupVersion") || doc["backupVersion"].is_number_integer())) {
        mDevice = doc["device"].get<std::string>();
        mBackupVersion = std::max<int64_t>(0, doc.value("backupVersion", int64_t{0}));
        ok = true;
      } else if (why.empty()) {
        why = "is not a device file";
      }
    }
    if (ok) return;
    const std::string aside = FileSystem::MoveAside(path);
    Debug::Log("online: " + std::string(kDeviceFile) + " " + why + "; " +
               (aside.empty() ? "could not be moved aside" : "kept as " + aside) + ", a new device id is made");
    if (aside.empty()) {
      // Not overwritten: this run uses a device id of its own in memory.
      mDevice = RandomHex(16);
      return;
    }
  }
  mDevice = RandomHex(16);
  SaveDevice();
}

void OnlineClient::SaveDevice() {
  if (mOptions.folder.empty()) return;
  const std::string path = mOptions.folder + "/" + kDeviceFile;
  if (!FileSystem::Obstacle(path).empty() && FileSystem::Exists(path)) return;
  nlohmann::json doc = {{"device", mDevice}, {"backupVersion", mBackupVersion}};
  std::string why;
  if (!FileSystem::WriteFileAtomic(path, doc.dump() + "\n", &why))
    Debug::Log("online: " + std::string(kDeviceFile) + " could not be saved (" + why + ")");
}

// Rewrites the whole device file, id included, so Start must have run first or an empty id would
// be written.
void OnlineClient::SetBackupVersion(int64_t version) {
  mBackupVersion = version;
  SaveDevice();
}

void OnlineClient::Start() {
  if (mStarted) return;
  mStarted = true;
  LoadDevice();
  mOutbox.Load();
}

void OnlineClient::ReportScore(int64_t total) {
  if (!mStarted) Start();  // never over an outbox not read yet
  // The key is made once, when the report is queued, so a retry carries the same one. A total of
  // -5 is queued as 0.
  mOutbox.AddScore(std::clamp<int64_t>(total, 0, kMaxScoreTotal), NowMs(), NewKey());
}

void OnlineClient::LogEvent(const std::string& name, const std::string& param, const std::string& value) {
  if (name.empty() || param.empty() || name.size() > kMaxEventName || param.size() > kMaxEventName) {
    Debug::Log("online: an event with an empty or long name is not sent");
    return;
  }
  if (!mStarted) Start();
  mOutbox.AddEvent({name, param, CutUtf8(value, kMaxEventValue), NowMs()}, &OnlineClient::NewKey);
}

// Without a transport, done runs before Send returns, with status 0, so callers must set their
// state flags before calling.
void OnlineClient::Send(HttpRequest request, std::function<void(const HttpResponse&)> done) {
  HttpTransport* transport = Transport();
  if (!transport) {
    HttpResponse none;
    none.error = "no transport";
    done(none);
    return;
  }
  request.url = mOptions.serverUrl + request.url;
  request.headers.emplace_back("Content-Type", "application/json");
  std::weak_ptr<int> alive = mAlive;
  transport->Send(std::move(request), [alive, done = std::move(done)](const HttpResponse& response) {
    if (alive.lock()) done(response);
  });
}

// Checks the required fields before writing any, so a false result leaves the old session
// untouched. The name is optional and becomes empty when absent.
bool OnlineClient::TakeSession(const nlohmann::json& a) {
  auto integer = [&](const char* k) { return a.contains(k) && a[k].is_number_integer(); };
  auto text = [&](const char* k) { return a.contains(k) && a[k].is_string() && !a[k].get<std::string>().empty(); };
  if (!a.is_object() || !integer("player") || !text("token") || !integer("expires") || !text("refresh") ||
      !integer("refreshExpires"))
    return false;
  mSession.player = a["player"].get<int64_t>();
  mSession.name = a.contains("name") && a["name"].is_string() ? a["name"].get<std::string>() : std::string();
  mSession.token = a["token"].get<std::string>();
  mSession.expires = a["expires"].get<int64_t>();
  mSession.refresh = a["refresh"].get<std::string>();
  mSession.refreshExpires = a["refreshExpires"].get<int64_t>();
  return true;
}

// done may run before this returns, when the token has more than 60 s left; one expiring in 50 s
// is renewed. Otherwise it waits, and callers that arrive during a sign-in join that one.
void OnlineClient::EnsureSession(std::function<void(bool ok, const HttpResponse& failure)> done) {
  if (!mStarted) Start();
  const int64_t now = NowMs();
  if (signedIn() && mSession.expires > now + kTokenMarginMs) {
    done(true, HttpResponse{200, {}, {}, -1});
    return;
  }
  mSessionWaiters.push_back(std::move(done));
  if (mSigningIn) return;
  mSigningIn = true;
  HttpRequest request;
  request.method = "POST";
  // A 401 clears only mSession.token, so the refresh token is tried first while it is still good.
  const bool refresh = !mSession.refresh.empty() && mSession.refreshExpires > now + kTokenMarginMs;
  if (refresh) {
    request.url = "/v1/session/refresh";
    request.body = nlohmann::json{{"refresh", mSession.refresh}}.dump();
  } else {
    request.url = "/v1/session";
    request.body = nlohmann::json{{"device", mDevice}}.dump();
  }
  Send(std::move(request), [this, refresh](const HttpResponse& r) { SignInDone(r, refresh); });
}

// A refused refresh goes on to a device sign-in with wasRefresh false, so the fallback happens
// once and can't loop. A retryable failure keeps the refresh token for the next attempt.
void OnlineClient::SignInDone(const HttpResponse& r, bool wasRefresh) {
  if (r.status == 200) {
    std::string why;
    if (TakeSession(JsonText::Parse(r.body, why))) {
      mFailures = 0;  // the server is reachable again
      FinishSignIn(true, r);
      return;
    }
    Debug::Log("online: the sign-in answer lacks the player or its tokens");
    HttpResponse bad = r;
    // Status 0 keeps a caller of Call from taking this 200 for the answer to its own request.
    bad.status = 0;
    bad.error = "a sign-in answer without tokens";
    FinishSignIn(false, bad);
    return;
  }
  if (wasRefresh && !Retryable(r)) {
    // The refresh token is no longer taken: sign in with the device instead.
    mSession = Session{};
    HttpRequest request;
    request.method = "POST";
    request.url = "/v1/session";
    request.body = nlohmann::json{{"device", mDevice}}.dump();
    Send(std::move(request), [this](const HttpResponse& again) { SignInDone(again, false); });
    return;
  }
  if (!Retryable(r)) Debug::Log("online: sign-in refused, " + Describe(r) + " " + ErrorCode(r));
  FinishSignIn(false, r);
}

// The flag is cleared and the list moved out before the waiters run, because a waiter can call
// EnsureSession again and would otherwise change the list being walked.
void OnlineClient::FinishSignIn(bool ok, const HttpResponse& failure) {
  mSigningIn = false;
  auto waiters = std::move(mSessionWaiters);
  mSessionWaiters.clear();
  for (auto& waiter : waiters) waiter(ok, failure);
}

void OnlineClient::Call(HttpRequest request, std::function<void(const HttpResponse&)> done) {
  CallAttempt(std::move(request), std::move(done), false);
}

// Sends at most twice. The request is captured without its Authorization header, so the second
// attempt adds the new token alone; a 401 on that attempt goes to done.
void OnlineClient::CallAttempt(HttpRequest request, std::function<void(const HttpResponse&)> done, bool again) {
  EnsureSession([this, request, done, again](bool ok, const HttpResponse& failure) {
    if (!ok) {
      done(failure);
      return;
    }
    HttpRequest r = request;
    r.headers.emplace_back("Authorization", "Bearer " + mSession.token);
    const std::string token = mSession.token;
    Send(std::move(r), [this, request, done, again, token](const HttpResponse& response) {
      if (response.status == 401 && !again) {
        // Another call may have renewed the session meanwhile; only the token that was refused is
        // cleared, not its successor.
        if (mSession.token == token) mSession.token.clear();
        CallAttempt(request, done, true);
        return;
      }
      done(response);
    });
  });
}

void OnlineClient::Tick() {
  if (!mStarted) return;
  mOutbox.Flush();
  if (mSending || mOutbox.Empty() || NowMs() < mNextAttempt || !Transport()) return;
  // Set before EnsureSession, whose callback can run at once and clear it; set afterwards, it
  // could stay true and block later sends.
  mSending = true;
  EnsureSession([this](bool ok, const HttpResponse& failure) {
    if (!ok) {
      Failed(failure);
      return;
    }
    SendOutbox();
  });
}

void OnlineClient::SendOutbox() {
  HttpRequest request;
  request.method = "POST";
  request.headers.emplace_back("Authorization", "Bearer " + mSession.token);
  std::function<void()> remove;
  std::string what;
  std::vector<OutboxScore> scores = mOutbox.NextScores();
  if (!scores.empty()) {
    nlohmann::json reports = nlohmann::json::array();
    for (const OutboxScore& s : scores) reports.push_back({{"key", s.key}, {"total", s.total}, {"time", s.time}});
    request.url = "/v1/scores";
    request.body = nlohmann::json{{"player", mSession.player}, {"reports", std::move(reports)}}.dump();
    const size_t count = scores.size();
    remove = [this, count] { mOutbox.RemoveScores(count); };
    what = std::to_string(count) + " score report(s)";
  } else if (const OutboxBatch* batch = mOutbox.NextBatch(&OnlineClient::NewKey)) {
    nlohmann::json events = nlohmann::json::array();
    for (const OutboxEvent& e : batch->events)
      events.push_back({{"name", e.name}, {"param", e.param}, {"value", e.value}, {"time", e.time}});
    request.url = "/v1/events";
    // Event text may hold invalid UTF-8, on which dump throws by default; replace writes a
    // substitute character instead.
    request.body = nlohmann::json{{"key", batch->key}, {"events", std::move(events)}}
                       .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const std::string key = batch->key;
    remove = [this, key] { mOutbox.RemoveBatch(key); };
    what = "a batch of " + std::to_string(batch->events.size()) + " event(s)";
  } else {
    mSending = false;
    return;
  }
  // Never send a key that is not on disk: a run killed after this send must send the same key again.
  if (!mOutbox.Flush()) {
    HttpResponse unsaved;
    unsaved.error = "the outbox could not be saved";
    Failed(unsaved);
    return;
  }
  const std::string token = mSession.token;
  Send(std::move(request), [this, remove, what, token](const HttpResponse& r) {
    if (r.status == 401) {
      // The token is no longer taken: sign in again at once, then pause if that keeps happening.
      if (mSession.token == token) mSession.token.clear();
      // The first 401 sets no pause, so the next Tick signs in and sends again. From the second in
      // a row Failed sets one, until Answered settles an entry and resets the count.
      if (++mUnauthorized >= 2) {
        Failed(r);
        return;
      }
      mSending = false;
      return;
    }
    Answered(r, remove, what);
  });
}

// Settles an entry unless the answer is retryable: a 200 and a 400 both remove it and clear the
// counters, so a refused entry can't hold up those behind it.
void OnlineClient::Answered(const HttpResponse& r, const std::function<void()>& remove, const std::string& what) {
  if (Retryable(r)) {
    Failed(r);
    return;
  }
  if (r.status < 200 || r.status >= 300)
    Debug::Log("online: " + what + " refused, " + Describe(r) + " " + ErrorCode(r) + "; dropped");
  remove();
  mFailures = 0;
  mUnauthorized = 0;
  mNextAttempt = 0;
  mSending = false;
}

// Keeps the entry queued and sets the next attempt. One failure with jitter 0.5 gives 750 ms; a
// Retry-After of 5 s raises that to 5000, and a longer one counts for at most an hour.
void OnlineClient::Failed(const HttpResponse& r) {
  ++mFailures;
  int64_t pause = BackoffMs(mFailures, mOptions.jitter());
  if (r.retryAfterSeconds >= 0)
    pause = std::max(pause, std::min<int64_t>(int64_t{r.retryAfterSeconds} * 1000, kMaxRetryAfterMs));
  mNextAttempt = NowMs() + pause;
  mSending = false;
}

}  // namespace sl
