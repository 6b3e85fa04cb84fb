/*
 * Keeps the ranks in a Redis sorted set and reads them back as pages, over a small pool of hiredis
 * connections. An operation takes a connection with Acquire, sends its commands and hands it back
 * through Release, which pools or closes it. Steps that must not interleave with other servers run
 * as Lua scripts. A lost write raises lost_, which stops this server's running rebuild from being
 * marked complete, and needsInvalidate_, which makes a later Acquire mark the shared set stale. A
 * rebuild goes BeginRebuild, AddBatch as often as needed, then FinishRebuild or AbortRebuild, with
 * one token throughout.
 */
#include "server/store/RedisRanks.h"

#include <hiredis/hiredis.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <random>

namespace sls {

namespace {

constexpr int kConnectMs = 1000;
constexpr int kCommandMs = 2000;
constexpr int kMaxIdle = 32;
constexpr int64_t kBackoffMs = 1000;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
// A rebuild holds its lock this long past its last batch: a server that died
// mid-rebuild blocks the next one no longer than that.
constexpr int kLockSeconds = 30;

// Owns one hiredis reply and frees it once; a move leaves the source null. A null reply means that
// no answer came, while an error sent by Redis is a reply of type REDIS_REPLY_ERROR, so callers
// check the type as well.
struct ReplyPtr {
  redisReply* r = nullptr;
  explicit ReplyPtr(void* p) : r(static_cast<redisReply*>(p)) {}
  ~ReplyPtr() {
    if (r) freeReplyObject(r);
  }
  ReplyPtr(const ReplyPtr&) = delete;
  ReplyPtr& operator=(const ReplyPtr&) = delete;
  ReplyPtr(ReplyPtr&& o) noexcept : r(o.release()) {}
  ReplyPtr& operator=(ReplyPtr&& o) noexcept {
    if (this != &o) {
      if (r) freeReplyObject(r);
      r = o.release();
    }
    return *this;
  }
  explicit operator bool() const { return r != nullptr; }
  redisReply* release() {
    redisReply* out = r;
    r = nullptr;
    return out;
  }
  redisReply* operator->() const { return r; }
};

// Each argument goes with its length, so spaces and zero bytes inside it are kept. The pointers
// aim into `args`, which must live until the call returns. The reply does not depend on the
// connection and can still be read after Release.
ReplyPtr Command(redisContext* ctx, const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  std::vector<size_t> lens;
  argv.reserve(args.size());
  lens.reserve(args.size());
  for (const auto& a : args) {
    argv.push_back(a.data());
    lens.push_back(a.size());
  }
  return ReplyPtr(redisCommandArgv(ctx, static_cast<int>(argv.size()), argv.data(), lens.data()));
}

// The number must fill the whole text: "17" parses, while "", "17x", "+17" and a value beyond 64
// bits are refused.
bool ParseInt(const char* s, size_t n, int64_t& out) {
  auto [p, ec] = std::from_chars(s, s + n, out);
  return ec == std::errc() && p == s + n;
}

// Reads a member or a score from a reply element ("17" or "6710886399").
bool ReplyInt(const redisReply* r, int64_t& out) {
  if (r->type == REDIS_REPLY_INTEGER) {
    out = r->integer;
    return true;
  }
  if (r->type != REDIS_REPLY_STRING) return false;
  if (ParseInt(r->str, r->len, out)) return true;
  // Redis prints large scores as doubles ("1.2e+16"): exact below 2^53.
  std::string s(r->str, r->len);
  char* end = nullptr;
  double d = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size()) return false;
  out = static_cast<int64_t>(d);
  return true;
}

// Expects the flat WITHSCORES form: member, score, member, score. On false, `rows` may already
// hold the pairs read before the bad one.
bool ReadRows(const redisReply* r, std::vector<RedisRanks::Row>& rows) {
  if (r->type != REDIS_REPLY_ARRAY || r->elements % 2 != 0) return false;
  for (size_t i = 0; i + 1 < r->elements; i += 2) {
    RedisRanks::Row row;
    int64_t score = 0;
    if (!ReplyInt(r->element[i], row.player) || !ReplyInt(r->element[i + 1], score)) return false;
    row.total = RedisRanks::TotalOf(score);
    rows.push_back(row);
  }
  return true;
}

// KEYS: set, marker. ARGV: top, player, around, run id.
constexpr const char* kLeaderboardScript = R"lua(
if redis.call('GET', KEYS[2]) ~= ARGV[4] then return {0} end
local n = redis.call('ZCARD', KEYS[1])
local top = redis.call('ZREVRANGE', KEYS[1], 0, tonumber(ARGV[1]) - 1, 'WITHSCORES')
local r = redis.call('ZREVRANK', KEYS[1], ARGV[2])
if not r then return {1, n, top} end
local a = tonumber(ARGV[3])
local lo = r - a
if lo < 0 then lo = 0 end
return {1, n, top, r, lo, redis.call('ZREVRANGE', KEYS[1], lo, r + a, 'WITHSCORES')}
)lua";

// KEYS: lock. ARGV: token, seconds (0: release).
constexpr const char* kHoldScript = R"lua(
if redis.call('GET', KEYS[1]) ~= ARGV[1] then return 0 end
if ARGV[2] == '0' then redis.call('DEL', KEYS[1]) else redis.call('EXPIRE', KEYS[1], ARGV[2]) end
return 1
)lua";

// KEYS: lock, marker, stale count. ARGV: token, run id, stale count at the start.
// A set marked stale by any server since the rebuild began may lack that
// server's lost write: it is not marked complete.
constexpr const char* kFinishScript = R"lua(
if redis.call('GET', KEYS[1]) ~= ARGV[1] then return 0 end
redis.call('DEL', KEYS[1])
if (redis.call('GET', KEYS[3]) or '') ~= ARGV[3] then return 0 end
redis.call('SET', KEYS[2], ARGV[2])
return 1
)lua";

// KEYS: marker, stale count.
constexpr const char* kInvalidateScript = R"lua(
redis.call('INCR', KEYS[2])
redis.call('DEL', KEYS[1])
return 1
)lua";

// KEYS: pending. ARGV: member. Redis's own clock: every server ages the
// notes alike.
constexpr const char* kMarkScript = R"lua(
local t = redis.call('TIME')
redis.call('ZADD', KEYS[1], tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000), ARGV[1])
return 1
)lua";

// KEYS: pending. ARGV: age in ms, limit.
constexpr const char* kDueScript = R"lua(
local t = redis.call('TIME')
local now = tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
return redis.call('ZRANGEBYSCORE', KEYS[1], '-inf', now - tonumber(ARGV[1]), 'LIMIT', 0, tonumber(ARGV[2]))
)lua";

// KEYS: set, pending. ARGV: n, then n score/player pairs, then the notes to drop.
constexpr const char* kRaiseScript = R"lua(
local n = tonumber(ARGV[1])
if n > 0 then redis.call('ZADD', KEYS[1], 'GT', unpack(ARGV, 2, 1 + 2 * n)) end
if #ARGV > 1 + 2 * n then redis.call('ZREM', KEYS[2], unpack(ARGV, 2 + 2 * n)) end
return 1
)lua";

// Enough for a few hundred entries in one script call (Lua's unpack limit).
constexpr size_t kMaxRepair = 500;

// Lays the arguments out as kRaiseScript counts them. With one entry and one note ARGV is 1,
// score, player, note: the script adds ARGV 2 to 3 and drops the notes from ARGV 4 on.
std::vector<std::string> RaiseCommand(const std::string& key, const std::string& pending,
                                      const std::vector<RedisRanks::Entry>& entries,
                                      const std::vector<std::string>& done) {
  std::vector<std::string> args = {"EVAL", kRaiseScript, "2", key, pending, std::to_string(entries.size())};
  args.reserve(args.size() + entries.size() * 2 + done.size());
  for (const auto& e : entries) {
    args.push_back(std::to_string(RedisRanks::Score(e.total, e.tie)));
    args.push_back(std::to_string(e.player));
  }
  args.insert(args.end(), done.begin(), done.end());
  return args;
}

}  // namespace

std::unique_ptr<RedisRanks> RedisRanks::Open(const std::string& url, std::string& error) {
  const std::string scheme = "redis://";
  if (url.rfind(scheme, 0) != 0) {
    error = "the Redis URL must look like redis://HOST:PORT[/DB]";
    return nullptr;
  }
  std::string rest = url.substr(scheme.size());
  if (rest.find('@') != std::string::npos) {
    error = "the Redis URL must look like redis://HOST:PORT[/DB] (no user or password: keep Redis on a private network)";
    return nullptr;
  }
  std::unique_ptr<RedisRanks> ranks(new RedisRanks());
  std::string hostPort = rest;
  if (auto slash = rest.find('/'); slash != std::string::npos) {
    hostPort = rest.substr(0, slash);
    std::string db = rest.substr(slash + 1);
    int64_t n = 0;
    if (!db.empty()) {
      if (!ParseInt(db.data(), db.size(), n) || n < 0 || n > 1000) {
        error = "the Redis URL's database must be a number";
        return nullptr;
      }
    }
    ranks->db_ = static_cast<int>(n);
  }
  if (auto colon = hostPort.rfind(':'); colon != std::string::npos) {
    int64_t port = 0;
    std::string p = hostPort.substr(colon + 1);
    if (!ParseInt(p.data(), p.size(), port) || port <= 0 || port > 65535) {
      error = "the Redis URL's port must be a number from 1 to 65535";
      return nullptr;
    }
    ranks->port_ = static_cast<int>(port);
    hostPort = hostPort.substr(0, colon);
  }
  if (hostPort.empty()) {
    error = "the Redis URL names no host";
    return nullptr;
  }
  ranks->host_ = hostPort;
  ranks->key_ = "swipelegion:ranks";
  ranks->marker_ = "swipelegion:ranks:complete";
  ranks->stale_ = "swipelegion:ranks:stale";
  ranks->lock_ = "swipelegion:ranks:rebuilding";
  ranks->pending_ = "swipelegion:ranks:pending";
  return ranks;
}

RedisRanks::~RedisRanks() {
  for (auto& c : idle_) redisFree(c->ctx);
}

// Both parts are clamped, so the sum stays within 0 .. 2^53 - 1. Total 3 with tie 5 gives 3 *
// 67,108,864 + (67,108,863 - 5) = 268,435,450; shifting that right by 26 bits gives 3 again. Tie 6
// scores one less and so ranks just behind.
int64_t RedisRanks::Score(int64_t total, int64_t tie) {
  total = std::clamp<int64_t>(total, 0, kMaxTotal);
  tie = std::clamp<int64_t>(tie, 0, kMaxTie);
  return (total << kTieBits) + (kMaxTie - tie);
}

// Hands out a connection that only the caller uses until it goes to Release; null means Redis
// cannot be used now. The lock covers just the pool, so a slow connect does not hold up other
// threads. The back-off applies to new connections: a pooled one is tried at once.
std::unique_ptr<RedisRanks::Conn> RedisRanks::Acquire() {
  std::unique_ptr<Conn> conn;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!idle_.empty()) {
      conn = std::move(idle_.back());
      idle_.pop_back();
    }
  }
  if (!conn) {
    // A Redis that failed to answer is left alone for a moment, so requests
    // do not each wait for its timeouts.
    if (NowMs() < retryAfterMs_.load()) return nullptr;
    conn = Connect();
    if (!conn) {
      retryAfterMs_ = NowMs() + kBackoffMs;
      return nullptr;
    }
  }
  // A write was lost while Redis could not be reached: the set is stale.
  if (needsInvalidate_.exchange(false)) {
    ReplyPtr r = Command(conn->ctx, {"EVAL", kInvalidateScript, "2", marker_, stale_});
    if (!r || r->type == REDIS_REPLY_ERROR) {
      needsInvalidate_ = true;
      redisFree(conn->ctx);
      return nullptr;
    }
  }
  return conn;
}

std::unique_ptr<RedisRanks::Conn> RedisRanks::Connect() {
  timeval connectTimeout{kConnectMs / 1000, (kConnectMs % 1000) * 1000};
  redisContext* ctx = redisConnectWithTimeout(host_.c_str(), port_, connectTimeout);
  if (!ctx) return nullptr;
  if (ctx->err) {
    redisFree(ctx);
    return nullptr;
  }
  timeval commandTimeout{kCommandMs / 1000, (kCommandMs % 1000) * 1000};
  redisSetTimeout(ctx, commandTimeout);
  auto conn = std::make_unique<Conn>();
  conn->ctx = ctx;
  if (db_ != 0) {
    ReplyPtr r = Command(ctx, {"SELECT", std::to_string(db_)});
    if (!r || r->type == REDIS_REPLY_ERROR) {
      redisFree(ctx);
      return nullptr;
    }
  }
  // The run id tells a restarted Redis from the one the set was built in.
  ReplyPtr info = Command(ctx, {"INFO", "server"});
  if (!info || info->type != REDIS_REPLY_STRING) {
    redisFree(ctx);
    return nullptr;
  }
  std::string text(info->str, info->len);
  auto at = text.find("run_id:");
  if (at == std::string::npos) {
    redisFree(ctx);
    return nullptr;
  }
  // Skips the seven characters of "run_id:". The id ends at the line break; without one, the
  // length passed exceeds what is left and substr takes the rest.
  at += 7;
  conn->runId = text.substr(at, text.find_first_of("\r\n", at) - at);
  return conn;
}

void RedisRanks::Release(std::unique_ptr<Conn> conn, bool healthy) {
  if (!conn) return;
  if (!healthy || conn->ctx->err) {
    // A timeout (not an error reply, nor a Redis that closed the connection
    // on restart): back off.
    if (conn->ctx->err == REDIS_ERR_IO) retryAfterMs_ = NowMs() + kBackoffMs;
    redisFree(conn->ctx);
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (idle_.size() >= kMaxIdle) {
    redisFree(conn->ctx);
    return;
  }
  idle_.push_back(std::move(conn));
}

// A write the set must not miss: on failure the set is marked for a rebuild.
bool RedisRanks::Write(const std::vector<std::string>& command) {
  bool ok = false;
  // Twice: a kept connection may be to a Redis that has since restarted.
  for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
    auto conn = Acquire();
    if (!conn) break;
    ReplyPtr r = Command(conn->ctx, command);
    // The scripts sent through here return 1, so an integer is the sign of success. A write that
    // timed out may have been done all the same; sending it again only renews the note's time or
    // repeats a score that GT ignores.
    ok = r && r->type == REDIS_REPLY_INTEGER;
    Release(std::move(conn), ok);
  }
  if (!ok) {
    ++lost_;
    needsInvalidate_ = true;
  }
  return ok;
}

// The random token keeps two notes of one player apart, so dropping the note of a finished write
// leaves that of another still under way. The generator is per thread and needs no lock.
bool RedisRanks::MarkPending(int64_t player, std::string& member) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  member = std::to_string(player) + ":" + std::to_string(random());
  return Write({"EVAL", kMarkScript, "1", pending_, member});
}

bool RedisRanks::Raise(const Entry& entry, const std::vector<std::string>& done) {
  return Write(RaiseCommand(key_, pending_, {entry}, done));
}

bool RedisRanks::DuePending(int64_t ageMs, int limit, std::vector<Pending>& out) {
  out.clear();
  auto conn = Acquire();
  if (!conn) return false;
  ReplyPtr r = Command(conn->ctx, {"EVAL", kDueScript, "1", pending_, std::to_string(std::max<int64_t>(ageMs, 0)),
                                   std::to_string(std::clamp<int>(limit, 1, static_cast<int>(kMaxRepair)))});
  bool ok = r && r->type == REDIS_REPLY_ARRAY;
  Release(std::move(conn), ok);
  if (!ok) return false;
  for (size_t i = 0; i < r->elements; ++i) {
    const redisReply* e = r->element[i];
    if (e->type != REDIS_REPLY_STRING) continue;
    Pending p;
    p.member.assign(e->str, e->len);
    auto colon = p.member.find(':');
    // A note this server cannot read is dropped with the others: it names no player.
    if (colon == std::string::npos || !ParseInt(p.member.data(), colon, p.player)) p.player = 0;
    out.push_back(std::move(p));
  }
  return true;
}

// Does not go through Write: when this fails the notes stay in the pending set and DuePending
// returns them again, so the set need not be marked stale. Oversized lists are refused before
// anything is sent.
bool RedisRanks::Repair(const std::vector<Entry>& entries, const std::vector<std::string>& done) {
  if (entries.size() > kMaxRepair || done.size() > kMaxRepair) return false;
  auto conn = Acquire();
  if (!conn) return false;
  ReplyPtr r = Command(conn->ctx, RaiseCommand(key_, pending_, entries, done));
  bool ok = r && r->type == REDIS_REPLY_INTEGER;
  Release(std::move(conn), ok);
  return ok;
}

// A pooled connection can be dead after a Redis restart, hence the second try. The run id sent is
// that of the connection in use, so a set built in an earlier Redis process answers NotReady, not
// Failed.
RedisRanks::Read RedisRanks::Leaderboard(int64_t player, int top, int around, Page& out) {
  out = Page();
  ReplyPtr r(nullptr);
  bool ok = false;
  for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
    auto conn = Acquire();
    if (!conn) return Read::Failed;
    // At least one top row is asked for: a `top` of 0 would make the script's end index -1, which
    // ZREVRANGE reads as the last member, and the whole set would come back. The extra row is
    // cleared below.
    r = Command(conn->ctx, {"EVAL", kLeaderboardScript, "2", key_, marker_, std::to_string(std::max(top, 1)),
                            std::to_string(player), std::to_string(std::max(around, 0)), conn->runId});
    ok = r && r->type == REDIS_REPLY_ARRAY && r->elements >= 1 && r->element[0]->type == REDIS_REPLY_INTEGER;
    Release(std::move(conn), ok);
  }
  if (!ok) return Read::Failed;
  if (r->element[0]->integer == 0) return Read::NotReady;
  if (r->elements < 3 || !ReplyInt(r->element[1], out.players) || !ReadRows(r->element[2], out.top)) {
    return Read::Failed;
  }
  if (top <= 0) out.top.clear();
  // Six elements come only when the player is in the set. Redis counts ranks from 0: with ZREVRANK
  // 4 and `around` 2 the script starts at 2, which gives meRank 5 and aroundFirstRank 3.
  if (r->elements == 6) {
    int64_t rank = 0, lo = 0;
    if (!ReplyInt(r->element[3], rank) || !ReplyInt(r->element[4], lo) || !ReadRows(r->element[5], out.around)) {
      return Read::Failed;
    }
    out.meRank = rank + 1;
    out.aroundFirstRank = lo + 1;
  }
  return Read::Ok;
}

// SET NX answers a status to the caller that gets the lock and nil to others, so nil is a healthy
// reply but no win. If emptying the set or reading the stale count then fails, the lock is left to
// lapse after kLockSeconds.
bool RedisRanks::BeginRebuild(std::string& token) {
  std::random_device rd;
  token = std::to_string(rd()) + "-" + std::to_string(rd()) + "-" + std::to_string(rd());
  auto conn = Acquire();
  if (!conn) return false;
  lostAtBegin_ = lost_.load();
  ReplyPtr r = Command(conn->ctx, {"SET", lock_, token, "NX", "EX", std::to_string(kLockSeconds)});
  bool ok = r && (r->type == REDIS_REPLY_STATUS || r->type == REDIS_REPLY_NIL);
  bool won = ok && r->type == REDIS_REPLY_STATUS;
  if (won) {
    ReplyPtr d = Command(conn->ctx, {"DEL", key_, marker_});
    ok = d && d->type == REDIS_REPLY_INTEGER;
    ReplyPtr g(nullptr);
    if (ok) {
      g = Command(conn->ctx, {"GET", stale_});
      ok = g && (g->type == REDIS_REPLY_STRING || g->type == REDIS_REPLY_NIL);
    }
    // A missing counter is kept as an empty string, the value kFinishScript also uses for it, so a
    // set that was never marked stale compares equal.
    if (ok) staleAtBegin_ = g->type == REDIS_REPLY_STRING ? std::string(g->str, g->len) : std::string();
    won = ok;
  }
  Release(std::move(conn), ok);
  return won;
}

// First checks that the lock still holds this token and renews its time; a rebuild that lost the
// lock must stop. An empty batch only renews it.
bool RedisRanks::AddBatch(const std::string& token, const std::vector<Entry>& entries) {
  {
    auto conn = Acquire();
    if (!conn) return false;
    ReplyPtr r = Command(conn->ctx, {"EVAL", kHoldScript, "1", lock_, token, std::to_string(kLockSeconds)});
    bool ok = r && r->type == REDIS_REPLY_INTEGER;
    bool held = ok && r->integer == 1;
    Release(std::move(conn), ok);
    if (!held) return false;
  }
  if (entries.empty()) return true;
  // GT keeps a higher score that a Raise wrote after this batch was read; a plain ZADD would put
  // the older, lower one back.
  std::vector<std::string> args = {"ZADD", key_, "GT"};
  args.reserve(3 + entries.size() * 2);
  for (const auto& e : entries) {
    args.push_back(std::to_string(Score(e.total, e.tie)));
    args.push_back(std::to_string(e.player));
  }
  auto conn = Acquire();
  if (!conn) return false;
  ReplyPtr r = Command(conn->ctx, args);
  bool ok = r && r->type == REDIS_REPLY_INTEGER;
  Release(std::move(conn), ok);
  return ok;
}

// The lock goes only if it still holds this token, so another server's rebuild is not cut off. No
// marker is written, so the half-filled set does not count as complete.
void RedisRanks::AbortRebuild(const std::string& token) {
  auto conn = Acquire();
  if (!conn) return;
  ReplyPtr r = Command(conn->ctx, {"EVAL", kHoldScript, "1", lock_, token, "0"});
  Release(std::move(conn), r && r->type == REDIS_REPLY_INTEGER);
}

bool RedisRanks::FinishRebuild(const std::string& token) {
  auto conn = Acquire();
  if (!conn) return false;
  bool ok = true, done = false;
  if (lost_.load() != lostAtBegin_) {
    // A write failed during the rebuild: let the next reader start over.
    ReplyPtr r = Command(conn->ctx, {"DEL", lock_});
    ok = r && r->type == REDIS_REPLY_INTEGER;
  } else {
    // One script checks the token, drops the lock, compares the stale count and writes the run id,
    // so no Invalidate can slip in between the comparison and the mark. A reply of 0 means a
    // healthy connection but an incomplete set.
    ReplyPtr r =
        Command(conn->ctx, {"EVAL", kFinishScript, "3", lock_, marker_, stale_, token, conn->runId, staleAtBegin_});
    ok = r && r->type == REDIS_REPLY_INTEGER;
    done = ok && r->integer == 1;
  }
  Release(std::move(conn), ok);
  return done;
}

bool RedisRanks::Ready() {
  auto conn = Acquire();
  if (!conn) return false;
  ReplyPtr r = Command(conn->ctx, {"GET", marker_});
  bool ok = r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_NIL);
  bool ready = ok && r->type == REDIS_REPLY_STRING && std::string(r->str, r->len) == conn->runId;
  Release(std::move(conn), ok);
  return ready;
}

int64_t RedisRanks::Count() {
  auto conn = Acquire();
  if (!conn) return -1;
  ReplyPtr r = Command(conn->ctx, {"ZCARD", key_});
  bool ok = r && r->type == REDIS_REPLY_INTEGER;
  int64_t n = ok ? r->integer : -1;
  Release(std::move(conn), ok);
  return n;
}

// While a rebuild runs there is no marker to drop, and only the raised stale count keeps
// FinishRebuild from completing the set. On failure the flag leaves the job to a later Acquire.
bool RedisRanks::Invalidate() {
  auto conn = Acquire();
  if (!conn) {
    needsInvalidate_ = true;
    return false;
  }
  ReplyPtr r = Command(conn->ctx, {"EVAL", kInvalidateScript, "2", marker_, stale_});
  bool ok = r && r->type == REDIS_REPLY_INTEGER;
  if (!ok) needsInvalidate_ = true;
  Release(std::move(conn), ok);
  return ok;
}

bool RedisRanks::Clear(std::string& error) {
  auto conn = Acquire();
  if (!conn) {
    error = "Redis at " + host_ + ":" + std::to_string(port_) + " cannot be reached";
    return false;
  }
  ReplyPtr r = Command(conn->ctx, {"DEL", key_, marker_, lock_, stale_, pending_});
  bool ok = r && r->type == REDIS_REPLY_INTEGER;
  if (!ok) error = "Redis refused to clear the ranks";
  Release(std::move(conn), ok);
  return ok;
}

}  // namespace sls
