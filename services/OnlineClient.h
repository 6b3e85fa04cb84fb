// The game's connection to its game-services server: the device's identity,
// the player's session, and the outbox of trophy totals and analytics
// events. Owned by the app; the HTTP providers feed it and the screens call
// through it. Everything runs on the frame thread: requests go out through
// the installed HttpTransport and their answers come back from its Poll().
//
// The device id (128 random bits as hex) is made once and kept in
// device.json in the data folder, with the version of the last backup;
// it is never logged and never backed up. Tokens stay in memory.
//
// Tick(), once a frame, writes what the outbox took since the last frame (one
// write however many events a frame logs) and sends the outbox, which is
// always written before a send: the oldest totals (up to 100 in
// one request), then the event batches, one request at a time. An entry
// leaves the outbox only on an answer that is not 5xx, 429 or no answer at
// all; those are retried after a growing pause (1 s doubling to 5 min, with
// jitter, at least what Retry-After asks), a 401 signs in again, and any
// other 4xx drops the entry with one log line.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/HttpTransport.h"
#include "services/Outbox.h"

namespace sl {

class OnlineClient {
 public:
  static constexpr const char* kDeviceFile = "device.json";
  static constexpr int64_t kFirstBackoffMs = 1000;
  static constexpr int64_t kMaxBackoffMs = 5 * 60 * 1000;
  static constexpr int64_t kMaxScoreTotal = 100'000'000;  // the most the server takes
  static constexpr size_t kMaxEventName = 64, kMaxEventValue = 256;

  using Clock = std::function<int64_t()>;  // Unix ms
  struct Options {
    std::string serverUrl;               // "http://host:port"
    std::string folder;                  // the data folder
    HttpTransport* transport = nullptr;  // nullptr: the installed one at each request
    Clock now;                           // default: the system clock
    std::function<double()> jitter;      // 0 to 1; default: random
  };

  struct Session {
    int64_t player = 0;
    std::string name, token, refresh;
    int64_t expires = 0, refreshExpires = 0;
  };

  explicit OnlineClient(Options options);
  ~OnlineClient();
  OnlineClient(const OnlineClient&) = delete;
  OnlineClient& operator=(const OnlineClient&) = delete;

  // Reads (or makes) the device id and reads the outbox.
  void Start();
  // A new trophy total, for the leaderboard.
  void ReportScore(int64_t total);
  // An analytics event; a name or parameter the server would refuse is
  // dropped with a log line, a long value is cut.
  void LogEvent(const std::string& name, const std::string& param, const std::string& value);
  // Writes the outbox if it changed and sends what is due; called once a frame.
  void Tick();
  // Writes the outbox if it changed: on pause and quit, so nothing queued is lost.
  void Flush() { mOutbox.Flush(); }

  // One request of the screens: `request.url` is a path ("/v1/leaderboard"),
  // sent with the player's token after signing in when needed, and once
  // more after signing in again when answered 401. `done` gets the answer;
  // status 0 when the server could not be reached.
  void Call(HttpRequest request, std::function<void(const HttpResponse&)> done);
  // Signs in when there is no valid session; `done(true)` once there is one.
  void EnsureSession(std::function<void(bool ok, const HttpResponse& failure)> done);
  // Takes the player and tokens of a sign-in answer; false when it lacks them.
  bool TakeSession(const nlohmann::json& answer);

  const Session& session() const { return mSession; }
  bool signedIn() const { return !mSession.token.empty(); }
  Outbox& outbox() { return mOutbox; }
  // Unanswered sends in a row, and when the outbox may send again.
  int failures() const { return mFailures; }
  int64_t nextAttemptMs() const { return mNextAttempt; }
  // An outbox request is waiting for its answer.
  bool sending() const { return mSending; }
  const std::string& deviceId() const { return mDevice; }
  int64_t NowMs() const { return mOptions.now(); }
  const std::string& folder() const { return mOptions.folder; }

  // The version of the last backup made or restored on this device (0: none).
  int64_t backupVersion() const { return mBackupVersion; }
  void SetBackupVersion(int64_t version);

  // The pause after `failures` unanswered sends in a row: 1 s doubling up
  // to 5 min, the upper half of it picked by `jitter` (0 to 1).
  static int64_t BackoffMs(int failures, double jitter);
  // `bytes` random bytes from the system's CSPRNG, as lower-case hex.
  static std::string RandomHex(size_t bytes);
  static std::string NewKey() { return RandomHex(12); }
  static std::string Base64Encode(const std::string& bytes);
  // Strict: false on any character outside the alphabet or bad padding.
  static bool Base64Decode(const std::string& text, std::string& out);

 private:
  HttpTransport* Transport() const;
  void Send(HttpRequest request, std::function<void(const HttpResponse&)> done);
  void CallAttempt(HttpRequest request, std::function<void(const HttpResponse&)> done, bool again);
  void SendOutbox();
  void Answered(const HttpResponse& response, const std::function<void()>& remove, const std::string& what);
  void Failed(const HttpResponse& response);
  void SignInDone(const HttpResponse& response, bool wasRefresh);
  void FinishSignIn(bool ok, const HttpResponse& failure);
  void LoadDevice();
  void SaveDevice();

  Options mOptions;
  Outbox mOutbox;
  std::string mDevice;
  int64_t mBackupVersion = 0;
  Session mSession;
  bool mSigningIn = false;
  std::vector<std::function<void(bool, const HttpResponse&)>> mSessionWaiters;
  bool mSending = false;
  int mFailures = 0;
  int mUnauthorized = 0;  // 401s in a row on outbox sends
  int64_t mNextAttempt = 0;
  bool mStarted = false;
  // Answers that come after the client is gone find it expired.
  std::shared_ptr<int> mAlive = std::make_shared<int>(0);
};

}  // namespace sl
