/*
 * Keeps the best-totals list in step with its file. Load fills mBest through Parse, Post adds one
 * total and Write saves the whole list again. Parse and Post both pass their entries through
 * Normalize, so the list is sorted, free of equal totals and within kMaxEntries whichever way it
 * was filled. Load has to run before the first Post, because it clears the list and decides
 * whether writing is allowed.
 */
#include "services/LeaderboardRecord.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/Debug.h"
#include "platform/DeviceClock.h"
#include "platform/FileSystem.h"
#include "platform/JsonText.h"

namespace sl {
namespace {

// Best first; among equal totals the earlier date first, so dropping the
// later duplicates keeps the date a total was first reached.
void Normalize(std::vector<LeaderboardEntry>& best) {
  std::stable_sort(best.begin(), best.end(), [](const LeaderboardEntry& a, const LeaderboardEntry& b) {
    // Dates are compared as text, which gives time order because the fixed-width format runs from
    // year down to second.
    return a.score != b.score ? a.score > b.score : a.date < b.date;
  });
  // std::unique drops only neighbours, so it relies on the sort above; of 120, 120, 90 the first
  // 120 stays, the one with the earlier date.
  best.erase(std::unique(best.begin(), best.end(),
                         [](const LeaderboardEntry& a, const LeaderboardEntry& b) { return a.score == b.score; }),
             best.end());
  if (best.size() > LeaderboardRecord::kMaxEntries) best.resize(LeaderboardRecord::kMaxEntries);
}

}  // namespace

bool LeaderboardRecord::Parse(const std::string& text, std::vector<LeaderboardEntry>& out, std::string& error) {
  out.clear();
  const nlohmann::json doc = JsonText::Parse(text, error);
  if (doc.is_discarded()) return false;
  if (!doc.is_object()) {
    error = "not a JSON object";
    return false;
  }
  auto version = doc.find("version");
  if (version == doc.end() || !version->is_number_integer() || version->get<int64_t>() != kVersion) {
    error = "version must be 1";
    return false;
  }
  auto best = doc.find("best");
  if (best == doc.end() || !best->is_array()) {
    error = "best must be a list";
    return false;
  }
  for (size_t i = 0; i < best->size(); ++i) {
    const nlohmann::json& e = (*best)[i];
    const std::string where = "best[" + std::to_string(i) + "]";
    if (!e.is_object()) {
      error = where + " must be an object";
      return false;
    }
    auto score = e.find("score");
    // The JSON library stores a plain 120 as unsigned and -5 as signed, and is_number_integer is
    // true for both. Hence the separate tests: -5 fails the sign test, 9223372036854775808 fails
    // the INT64_MAX test, and 1.5 is no integer at all. After them the int64_t read below cannot
    // wrap.
    if (score == e.end() || !(score->is_number_unsigned() || score->is_number_integer()) ||
        (score->is_number_integer() && !score->is_number_unsigned() && score->get<int64_t>() < 0) ||
        (score->is_number_unsigned() && score->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))) {
      error = where + ".score must be a whole number from 0";
      return false;
    }
    auto date = e.find("date");
    if (date == e.end() || !date->is_string() || date->get<std::string>().size() != 19 ||
        !DeviceClock::Parse(date->get<std::string>())) {
      error = where + ".date must be a date and time \"YYYY-MM-DDTHH:MM:SS\"";
      return false;
    }
    out.push_back({score->get<int64_t>(), date->get<std::string>()});
  }
  Normalize(out);
  return true;
}

std::string LeaderboardRecord::Serialize(const std::vector<LeaderboardEntry>& best) {
  nlohmann::json list = nlohmann::json::array();
  for (const LeaderboardEntry& e : best) list.push_back({{"score", e.score}, {"date", e.date}});
  return nlohmann::json{{"version", kVersion}, {"best", list}}.dump(2) + "\n";
}

void LeaderboardRecord::Load() {
  mBest.clear();
  mWritable = true;
  if (!FileSystem::Exists(mPath)) return;
  std::string text, error;
  if (FileSystem::ReadFile(mPath, text, FileSystem::kMaxSaveBytes, &error) && Parse(text, mBest, error)) return;
  // Parse appends entries as it goes, so a bad third entry leaves two behind; they are dropped to
  // start empty.
  mBest.clear();
  const std::string aside = FileSystem::MoveAside(mPath);
  if (aside.empty()) {
    mWritable = false;
    Debug::Log("leaderboard: " + mPath + " is damaged (" + error +
               ") and could not be moved aside; it is left in place and totals are kept in memory only");
  } else {
    Debug::Log("leaderboard: " + mPath + " is damaged (" + error + "); moved aside as " + aside);
  }
}

bool LeaderboardRecord::Post(int64_t score, const std::string& date) {
  // With ten entries ending in 40, a 39 is refused here. Another 40 passes this test but is
  // refused by the loop below, keeping its first date. A 41 is added, and Normalize then drops the
  // 40.
  bool taken = score >= 0 && !(mBest.size() >= kMaxEntries && score < mBest.back().score);
  for (const LeaderboardEntry& e : mBest)
    if (e.score == score) taken = false;
  if (taken) {
    mBest.push_back({score, date});
    Normalize(mBest);
  }
  // A failed write is tried again with the next total, taken or not.
  if (mWritable && (taken || mWriteFailed)) Write();
  if (!mWritable && taken) SaveStatus::Report(mPath, false, "an unreadable file there could not be moved aside");
  return taken;
}

void LeaderboardRecord::Write() {
  std::string why;
  const bool saved = FileSystem::WriteFileAtomic(mPath, Serialize(mBest), &why);
  // Logged only on the first of a run of failures; a successful write clears the flag, so a later
  // failure is logged again.
  if (!saved && !mWriteFailed) Debug::Log("leaderboard: cannot write " + mPath + " (" + why + "); totals are kept in memory");
  mWriteFailed = !saved;
  SaveStatus::Report(mPath, saved, why);
}

}  // namespace sl
