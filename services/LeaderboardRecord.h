// The local leaderboard's memory: the player's best trophy totals, each with
// the local date and time it was first reached, kept in leaderboard.json in
// the data folder:
//   {"version": 1, "best": [{"score": 120, "date": "2026-12-23T15:00:00"}, ...]}
// Best first, one entry per total, at most kMaxEntries. Every change is
// written atomically; a file that cannot be read is moved aside and the
// record starts empty, and if it cannot be moved aside it is left alone and
// the record lives in memory only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sl {

struct LeaderboardEntry {
  int64_t score = 0;
  std::string date;  // "YYYY-MM-DDTHH:MM:SS", local time
  bool operator==(const LeaderboardEntry&) const = default;
};

class LeaderboardRecord {
 public:
  static constexpr const char* kFileName = "leaderboard.json";
  static constexpr size_t kMaxEntries = 10;
  static constexpr int kVersion = 1;

  explicit LeaderboardRecord(std::string path) : mPath(std::move(path)) {}

  // Reads the file (a missing one is an empty record).
  void Load();
  // Takes a total reached at `date`. True when the best list changed; the
  // file is then rewritten (after a failed write, at every post until it
  // succeeds). Negative totals are refused.
  bool Post(int64_t score, const std::string& date);

  const std::vector<LeaderboardEntry>& Best() const { return mBest; }
  // False while an unreadable file could not be moved aside.
  bool writable() const { return mWritable; }
  const std::string& path() const { return mPath; }

  // The entries of a file's text, best first, duplicates and extras dropped;
  // false with a reason naming the bad member.
  static bool Parse(const std::string& text, std::vector<LeaderboardEntry>& out, std::string& error);
  static std::string Serialize(const std::vector<LeaderboardEntry>& best);

 private:
  void Write();
  std::string mPath;
  std::vector<LeaderboardEntry> mBest;
  bool mWritable = true;
  bool mWriteFailed = false;  // reported once
};

}  // namespace sl
