// What the game still has to tell the game-services server: trophy totals
// and analytics events, kept in outbox.json in the data folder until the
// server has answered them. Changes are held in memory and written
// atomically by Flush(): once a frame, and always before anything is sent, so
// a run killed between a send and its answer sends the same keys again and
// the server stores each write once.
//
//   {"format": "swipelegion-outbox", "version": 1,
//    "scores": [{"key": "...", "total": 120, "time": <ms>}, ...],      oldest first
//    "batches": [{"key": "...", "events": [EVENT, ...]}, ...],        formed, keyed, not yet answered
//    "events": [{"name": "...", "param": "...", "value": "...", "time": <ms>}, ...]}   not in a batch yet
//
// An event batch gets its key when it is formed and keeps it (and its
// events) until it is answered. The outbox is bounded: past kMaxEvents the
// oldest events go, past kMaxScores the oldest totals (the newest is kept).
// A file that cannot be read is moved aside and the outbox starts empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace sl {

struct OutboxScore {
  std::string key;
  int64_t total = 0;
  int64_t time = 0;  // Unix ms, the device's clock
  bool operator==(const OutboxScore&) const = default;
};

struct OutboxEvent {
  std::string name, param, value;
  int64_t time = 0;
  bool operator==(const OutboxEvent&) const = default;
};

struct OutboxBatch {
  std::string key;
  std::vector<OutboxEvent> events;
};

class Outbox {
 public:
  static constexpr const char* kFileName = "outbox.json";
  static constexpr size_t kMaxEvents = 10000;
  static constexpr size_t kMaxScores = 1000;
  static constexpr size_t kEventsPerBatch = 500;
  static constexpr size_t kScoresPerBatch = 100;

  // Kept in `path` (empty: memory only).
  explicit Outbox(std::string path) : mPath(std::move(path)) {}

  // Reads the file; a missing one is an empty outbox.
  void Load();
  // Writes the changes since the last write, if any. False only when they
  // could not be written (the outbox lives on in memory).
  bool Flush();
  bool Unsaved() const { return mDirty; }

  void AddScore(int64_t total, int64_t time, std::string key);
  void AddEvent(OutboxEvent event, const std::function<std::string()>& newKey);

  // The oldest totals, at most kScoresPerBatch.
  std::vector<OutboxScore> NextScores() const;
  // Removes the first `count` totals (they were answered).
  void RemoveScores(size_t count);
  // Removes every total (a restored game replaces the one they came from).
  void ClearScores();

  // The oldest batch; when none is formed, one is formed from the oldest
  // loose events with a key from `newKey` and written down first. Nullptr
  // when there are no events.
  const OutboxBatch* NextBatch(const std::function<std::string()>& newKey);
  void RemoveBatch(const std::string& key);

  bool Empty() const { return mScores.empty() && mBatches.empty() && mEvents.empty(); }
  size_t EventCount() const;
  const std::deque<OutboxScore>& Scores() const { return mScores; }
  const std::deque<OutboxBatch>& Batches() const { return mBatches; }
  const std::deque<OutboxEvent>& LooseEvents() const { return mEvents; }
  const std::string& path() const { return mPath; }

  // The file's text for the outbox, and back; false with a reason.
  std::string Serialize() const;
  static bool Parse(const std::string& text, Outbox& out, std::string& error);

 private:
  void Trim();
  std::string mPath;
  std::deque<OutboxScore> mScores;
  std::deque<OutboxBatch> mBatches;
  std::deque<OutboxEvent> mEvents;
  bool mDirty = false;       // changed since the last write
  bool mWritable = true;     // false while an unreadable file could not be moved aside
  bool mWriteFailed = false;  // reported once
  bool mTrimReported = false;
};

}  // namespace sl
