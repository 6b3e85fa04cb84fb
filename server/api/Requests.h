// The API's request bodies, decoded strictly: the whole text is one JSON
// object, nested at most kMaxDepth deep, with exactly the members of its
// request, each of its type and range. Anything else is refused with a
// message for a person that names the member and never repeats its value.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sls {

inline constexpr int kMaxDepth = 8;
inline constexpr size_t kMaxString = 256;
inline constexpr size_t kMaxBackupBytes = size_t{2} << 20;  // decoded files, all together
inline constexpr int64_t kMaxTotal = 100000000;

struct SessionRequest {
  std::string device;  // 32 to 64 hex digits
};

struct RefreshRequest {
  std::string refresh;
};

struct ScoreItem {
  std::string key;
  int64_t total = 0;
  int64_t time = 0;
};
struct ScoresRequest {
  int64_t player = 0;
  std::vector<ScoreItem> reports;  // 1 to 100
};

struct EventItem {
  std::string name, param, value;
  int64_t time = 0;
};
struct EventsRequest {
  std::string key;
  std::vector<EventItem> events;  // 1 to 500
};

struct BackupRequest {
  int64_t base = 0;
  bool force = false;
  std::map<std::string, std::string> files;  // allowed name -> decoded bytes
};

struct RestoreRequest {
  std::string code;    // canonical: 8 characters, no dash
  std::string device;  // the restoring device, joined to the backed-up player (empty: the token's)
  bool preview = false;  // only look the backup up: no join, no tokens
};

struct LeaderboardQuery {
  int top = 10;
  int around = 2;
};

// The names a backup may hold.
bool BackupFileAllowed(std::string_view name);
// 16 to 64 characters of A-Za-z0-9_-.
bool IsIdempotencyKey(std::string_view key);

// Each returns false with `error` set when the body is not one of its request.
bool DecodeSession(std::string_view body, SessionRequest& out, std::string& error);
bool DecodeRefresh(std::string_view body, RefreshRequest& out, std::string& error);
bool DecodeScores(std::string_view body, ScoresRequest& out, std::string& error);
bool DecodeEvents(std::string_view body, EventsRequest& out, std::string& error);
bool DecodeBackup(std::string_view body, BackupRequest& out, std::string& error);
bool DecodeRestore(std::string_view body, RestoreRequest& out, std::string& error);
// The query of GET /v1/leaderboard ("top=10&around=2", either may be absent).
bool DecodeLeaderboardQuery(std::string_view query, LeaderboardQuery& out, std::string& error);

// Whether the JSON text nests arrays and objects deeper than `limit`
// (counted outside strings, before any parse).
bool NestedDeeperThan(std::string_view text, int limit);

}  // namespace sls
