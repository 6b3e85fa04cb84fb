/*
 * Holds score reports and events until the sender is done with them, and mirrors them in one JSON
 * file. Events start in a loose list and move into a batch under one key, either when enough have
 * gathered or when the sender asks for the next batch. The sender reads the front with NextScores
 * or NextBatch, calls Flush so the keys are on disk, and removes the entries once an answer
 * settles them. Adding and removing set mDirty, which Flush acts on; Load must come first because
 * it clears the lists.
 */
#include "services/Outbox.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "platform/Debug.h"
#include "platform/FileSystem.h"
#include "platform/JsonText.h"

namespace sl {
namespace {

constexpr const char* kFormat = "swipelegion-outbox";
constexpr int kVersion = 1;

// The test below 0x80 keeps out letters that isalnum may accept in some locales.
bool IsKey(const std::string& key) {
  if (key.size() < 16 || key.size() > 64) return false;
  for (unsigned char c : key)
    if (!(std::isalnum(c) && c < 0x80) && c != '_' && c != '-') return false;
  return true;
}

nlohmann::json EventJson(const OutboxEvent& e) {
  return {{"name", e.name}, {"param", e.param}, {"value", e.value}, {"time", e.time}};
}

// The types are checked before e is written, since get would throw on a wrong one; on false, e is
// unchanged.
bool ReadEvent(const nlohmann::json& j, OutboxEvent& e) {
  if (!j.is_object() || !j.contains("name") || !j["name"].is_string() || !j.contains("param") ||
      !j["param"].is_string() || !j.contains("value") || !j["value"].is_string() || !j.contains("time") ||
      !j["time"].is_number_integer())
    return false;
  e.name = j["name"].get<std::string>();
  e.param = j["param"].get<std::string>();
  e.value = j["value"].get<std::string>();
  e.time = j["time"].get<int64_t>();
  return true;
}

}  // namespace

// Parses into a separate outbox and takes over its lists only on success, so a damaged file
// doesn't leave half its entries here. A missing file just means an empty queue.
void Outbox::Load() {
  mDirty = false;
  mScores.clear();
  mBatches.clear();
  mEvents.clear();
  if (mPath.empty() || !FileSystem::Exists(mPath)) return;
  std::string text, why;
  Outbox loaded(mPath);
  if (FileSystem::ReadFile(mPath, text, 16 * FileSystem::kMiB, &why) && Parse(text, loaded, why)) {
    mScores = std::move(loaded.mScores);
    mBatches = std::move(loaded.mBatches);
    mEvents = std::move(loaded.mEvents);
    Trim();
    return;
  }
  const std::string aside = FileSystem::MoveAside(mPath);
  // If the unreadable file stays in place, Flush no longer writes, so that file isn't overwritten.
  mWritable = !aside.empty();
  Debug::Log("online: " + mPath + " " + why + "; " +
             (aside.empty() ? "could not be moved aside, the outbox lives in memory only" : "kept as " + aside) +
             ", starting empty");
}

bool Outbox::Parse(const std::string& text, Outbox& out, std::string& error) {
  std::string why;
  nlohmann::json doc = JsonText::Parse(text, why);
  if (doc.is_discarded()) {
    error = "is not an outbox (" + why + ")";
    return false;
  }
  if (!doc.is_object() || doc.value("format", std::string()) != kFormat || !doc.contains("version") ||
      !doc["version"].is_number_integer()) {
    error = "is not an outbox";
    return false;
  }
  if (doc["version"].get<int64_t>() != kVersion) {
    error = "has an unknown version";
    return false;
  }
  auto list = [&](const char* name) -> const nlohmann::json* {
    auto it = doc.find(name);
    // An absent list counts as empty; one that is present but not an array fails below.
    if (it == doc.end()) return nullptr;
    return &*it;
  };
  out.mScores.clear();
  out.mBatches.clear();
  out.mEvents.clear();
  // Set up front as the message for each failure below, and cleared at the end.
  error = "holds a damaged entry";
  for (const char* name : {"scores", "batches", "events"})
    if (const nlohmann::json* l = list(name); l && !l->is_array()) return false;
  if (const nlohmann::json* scores = list("scores"))
    for (const auto& s : *scores) {
      if (!s.is_object() || !s.contains("key") || !s["key"].is_string() || !IsKey(s["key"].get<std::string>()) ||
          !s.contains("total") || !s["total"].is_number_integer() || !s.contains("time") ||
          !s["time"].is_number_integer())
        return false;
      out.mScores.push_back({s["key"].get<std::string>(), s["total"].get<int64_t>(), s["time"].get<int64_t>()});
    }
  if (const nlohmann::json* batches = list("batches"))
    for (const auto& b : *batches) {
      if (!b.is_object() || !b.contains("key") || !b["key"].is_string() || !IsKey(b["key"].get<std::string>()) ||
          !b.contains("events") || !b["events"].is_array() || b["events"].empty() ||
          b["events"].size() > kEventsPerBatch)
        return false;
      OutboxBatch batch{b["key"].get<std::string>(), {}};
      for (const auto& e : b["events"]) {
        OutboxEvent event;
        if (!ReadEvent(e, event)) return false;
        batch.events.push_back(std::move(event));
      }
      out.mBatches.push_back(std::move(batch));
    }
  if (const nlohmann::json* events = list("events"))
    for (const auto& e : *events) {
      OutboxEvent event;
      if (!ReadEvent(e, event)) return false;
      out.mEvents.push_back(std::move(event));
    }
  error.clear();
  return true;
}

std::string Outbox::Serialize() const {
  nlohmann::json scores = nlohmann::json::array(), batches = nlohmann::json::array(),
                 events = nlohmann::json::array();
  for (const OutboxScore& s : mScores) scores.push_back({{"key", s.key}, {"total", s.total}, {"time", s.time}});
  for (const OutboxBatch& b : mBatches) {
    nlohmann::json list = nlohmann::json::array();
    for (const OutboxEvent& e : b.events) list.push_back(EventJson(e));
    batches.push_back({{"key", b.key}, {"events", std::move(list)}});
  }
  for (const OutboxEvent& e : mEvents) events.push_back(EventJson(e));
  nlohmann::json doc = {{"format", kFormat},     {"version", kVersion}, {"scores", std::move(scores)},
                        {"batches", std::move(batches)}, {"events", std::move(events)}};
  // replace keeps dump from throwing on invalid UTF-8, so one bad string can't stop the queue from
  // being saved.
  return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// True means a send may go ahead: the file is up to date, or the queue lives in memory only. On
// false mDirty stays set and SendOutbox holds its request back. Only the first failure in a row is
// logged.
bool Outbox::Flush() {
  if (!mDirty) return true;
  if (mPath.empty() || !mWritable) {
    mDirty = false;
    return true;
  }
  std::string why;
  const bool saved = FileSystem::WriteFileAtomic(mPath, Serialize(), &why);
  if (!saved && !mWriteFailed) Debug::Log("online: the outbox could not be saved (" + why + "); kept in memory");
  mWriteFailed = !saved;
  mDirty = !saved;  // tried again at the next flush
  return saved;
}

size_t Outbox::EventCount() const {
  size_t n = mEvents.size();
  for (const OutboxBatch& b : mBatches) n += b.events.size();
  return n;
}

// Drops from the old end until both limits hold. With two events too many and a first batch of
// one, that batch goes, then the next-oldest event. The loose list is cut only when no batch is
// left.
void Outbox::Trim() {
  size_t dropped = 0;
  while (mScores.size() > kMaxScores) {
    mScores.pop_front();
    ++dropped;
  }
  // The oldest events are those of the first batch. A batch cut keeps its
  // key: if the server has it already, what is left is stored already too.
  for (size_t count = EventCount(); count > kMaxEvents; --count, ++dropped) {
    if (mBatches.empty()) {
      mEvents.pop_front();
      continue;
    }
    auto& events = mBatches.front().events;
    events.erase(events.begin());
    // An emptied batch must go: it would be sent without events, and Parse would refuse the saved
    // file.
    if (events.empty()) mBatches.pop_front();
  }
  if (dropped && !mTrimReported) {
    Debug::Log("online: the outbox is full; the oldest entries are dropped");
    mTrimReported = true;
  }
}

void Outbox::AddScore(int64_t total, int64_t time, std::string key) {
  mScores.push_back({std::move(key), total, time});
  Trim();
  mDirty = true;
}

// newKey is called only when a batch forms; the oldest loose events fill it, in order.
void Outbox::AddEvent(OutboxEvent event, const std::function<std::string()>& newKey) {
  mEvents.push_back(std::move(event));
  // Full batches are formed at once, so the loose list never grows past one.
  if (mEvents.size() >= kEventsPerBatch) {
    OutboxBatch batch{newKey(), {}};
    for (size_t i = 0; i < kEventsPerBatch; ++i) {
      batch.events.push_back(std::move(mEvents.front()));
      mEvents.pop_front();
    }
    mBatches.push_back(std::move(batch));
  }
  Trim();
  mDirty = true;
}

// Copies the oldest reports and leaves them queued, so a failed send loses nothing.
std::vector<OutboxScore> Outbox::NextScores() const {
  const size_t n = std::min(mScores.size(), kScoresPerBatch);
  return {mScores.begin(), mScores.begin() + static_cast<std::ptrdiff_t>(n)};
}

// The min keeps the erase inside the queue: a count of 5 with 3 left erases 3.
void Outbox::RemoveScores(size_t count) {
  if (count == 0) return;
  mScores.erase(mScores.begin(), mScores.begin() + static_cast<std::ptrdiff_t>(std::min(count, mScores.size())));
  mDirty = true;
}

void Outbox::ClearScores() {
  if (mScores.empty()) return;
  mScores.clear();
  mDirty = true;
}

// Returns the front batch until it is removed, so a retry carries the same key. Loose events are
// batched only when no batch waits, however few: 3 make a batch of 3. The pointer leads into
// mBatches, so it must be used before that batch is removed; it is null when no event is queued.
const OutboxBatch* Outbox::NextBatch(const std::function<std::string()>& newKey) {
  if (mBatches.empty()) {
    if (mEvents.empty()) return nullptr;
    OutboxBatch batch{newKey(), {}};
    while (!mEvents.empty() && batch.events.size() < kEventsPerBatch) {
      batch.events.push_back(std::move(mEvents.front()));
      mEvents.pop_front();
    }
    mBatches.push_back(std::move(batch));
    mDirty = true;  // the sender flushes, so the key is on disk before the batch goes out
  }
  return &mBatches.front();
}

// Matches by key rather than position, so if Trim has dropped the batch meanwhile, no other is
// removed in its place.
void Outbox::RemoveBatch(const std::string& key) {
  for (auto it = mBatches.begin(); it != mBatches.end(); ++it)
    if (it->key == key) {
      mBatches.erase(it);
      mDirty = true;
      return;
    }
}

}  // namespace sl
