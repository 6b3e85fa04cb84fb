/*
 * Answers the game-services calls from a LeaderboardRecord on disk and a LeaderboardView pop-up.
 * Initialize has to come before Authenticate, which otherwise reports DeveloperError and leaves
 * the player signed out, so that scores are refused and the leaderboard stays hidden.
 */
#include "services/LocalGameServicesProvider.h"

#include "platform/Debug.h"
#include "services/LeaderboardView.h"
#include "services/TimeStamp.h"

namespace sl {

void LocalGameServicesProvider::DebugLog(const std::string& line) const {
  if (mDebugLog) Debug::Log("game services: " + line);
}

void LocalGameServicesProvider::Initialize(const GameServicesConfig&) {
  if (mInitialized) return;
  mInitialized = true;
  mRecord.Load();
}

void LocalGameServicesProvider::Authenticate(SignInInteractivity, std::function<void(SignInStatus)> done) {
  const SignInStatus status = mInitialized ? SignInStatus::Success : SignInStatus::DeveloperError;
  mSignedIn = status == SignInStatus::Success;
  if (done) done(status);
}

void LocalGameServicesProvider::ReportScore(int64_t score, const std::string&, std::function<void(bool)> done) {
  // done reports whether the score was accepted, not whether it made the list: a signed-in
  // player's low total still gives true.
  const bool taken = mSignedIn && score >= 0;
  if (taken && mRecord.Post(score, TimeStamp::Now())) DebugLog("new best total " + std::to_string(score));
  if (!mSignedIn) DebugLog("score not reported: not signed in");
  if (done) done(taken);
}

void LocalGameServicesProvider::ShowLeaderboardUI() {
  if (!mSignedIn) {
    DebugLog("leaderboard not shown: not signed in");
    return;
  }
  if (LeaderboardView* view = LeaderboardView::Open(mScreen)) view->ShowBest(mRecord.Best());
}

}  // namespace sl
