// A scripted stand-in for the online services: it records every request
// and keeps its callback, so a test answers when it likes (or never), and
// ApplyRestore answers with a set result, at once or when the test says
// (holdApply). Installed as Current() while it
// lives.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "services/OnlineServices.h"

namespace sl::test {

class FakeOnlineServices : public OnlineServices {
 public:
  FakeOnlineServices() { OnlineServices::SetCurrent(this); }
  ~FakeOnlineServices() override {
    if (OnlineServices::Current() == this) OnlineServices::SetCurrent(nullptr);
  }

  void RequestLeaderboard(std::function<void(const OnlineLeaderboard&)> done) override {
    leaderboardAsks.push_back(std::move(done));
  }
  void BackUp(std::function<void(const BackupResult&)> done) override { backupAsks.push_back(std::move(done)); }
  void ForceBackUp(std::function<void(const BackupResult&)> done) override {
    ++forced;
    backupAsks.push_back(std::move(done));
  }
  void FetchRestore(const std::string& code, std::function<void(const RestoreOffer&)> done) override {
    restoreCodes.push_back(code);
    restoreAsks.push_back(std::move(done));
  }
  void ApplyRestore(const RestoreOffer& offer, Applied done) override {
    applied.push_back(offer);
    if (holdApply) applyAnswers.push_back(std::move(done));
    else done(applyOk, applyMessage);
  }

  std::vector<std::function<void(const OnlineLeaderboard&)>> leaderboardAsks;
  std::vector<std::function<void(const BackupResult&)>> backupAsks;  // plain and forced
  int forced = 0;
  std::vector<std::string> restoreCodes;
  std::vector<std::function<void(const RestoreOffer&)>> restoreAsks;
  std::vector<RestoreOffer> applied;
  bool applyOk = true;
  std::string applyMessage;
  bool holdApply = false;
  std::vector<Applied> applyAnswers;
};

}  // namespace sl::test
