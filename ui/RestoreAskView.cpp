/*
 * Takes one screen through question, waiting and result by changing its text and switching its
 * three buttons. Offer keeps the services and the offer, then either goes straight to Apply or
 * waits for Replace or Keep. Apply starts the restore, and its callback ends in ShowMessage, where
 * OK is the only button left.
 */
#include "ui/RestoreAskView.h"

#include "platform/Audio.h"
#include "platform/GameObject.h"
#include "platform/Text.h"
#include "ui/UIScene.h"

namespace sl {

namespace {

std::string Count(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Game(1, 9) gives "1 trophy, 9 games"; a count of 0 takes the plural, as in "0 games".
std::string Game(int64_t trophies, int64_t games) {
  return Count(trophies, "trophy", "trophies") + ", " + Count(games, "game", "games");
}

}  // namespace

bool RestoreAskView::Wire(GameObject& screen, std::string& error) {
  RestoreAskView& view = screen.AddComponent<RestoreAskView>();
  if (!(view.QuestionText = FindScreenWidget<Text>(screen, "Panel/QuestionText", error, "text"))) return false;
  if (!(view.ReplaceObj = FindScreenObject(screen, "Panel/BtnReplace", error))) return false;
  if (!(view.KeepObj = FindScreenObject(screen, "Panel/BtnKeep", error))) return false;
  if (!(view.OkObj = FindScreenObject(screen, "Panel/BtnOk", error))) return false;
  return BindScreenButton(screen, "Panel/BtnReplace", view, &RestoreAskView::OnBtnReplace_Clicked, error) &&
         BindScreenButton(screen, "Panel/BtnKeep", view, &RestoreAskView::OnBtnKeep_Clicked, error) &&
         BindScreenButton(screen, "Panel/BtnOk", view, &RestoreAskView::OnBtnOk_Clicked, error);
}

void RestoreAskView::Offer(OnlineServices& services, const RestoreOffer& offer) {
  // Only a pointer is kept, so the services must stay alive until the question is answered.
  mServices = &services;
  mOffer = offer;
  if (!offer.localIsNewer) {
    Apply();
    return;
  }
  mAsking = true;
  QuestionText->SetText("This device: " + Game(offer.localTrophies, offer.localGames) + ". Backup: " +
                        Game(offer.backupTrophies, offer.backupGames) + ". Replace this device's game?");
  ReplaceObj->SetActive(true);
  KeepObj->SetActive(true);
  OkObj->SetActive(false);
  ShowBox();
}

void RestoreAskView::Apply() {
  mAsking = false;
  if (!mServices) return;
  // No button while the server moves this device over: the answer follows.
  QuestionText->SetText("Restoring\u2026");
  ReplaceObj->SetActive(false);
  KeepObj->SetActive(false);
  OkObj->SetActive(false);
  ShowBox();
  WeakRef<RestoreAskView> self(this);
  // The callback gets its own copy: a later Offer overwrites mOffer, and the result has to name
  // the backup this restore was for.
  const RestoreOffer offer = mOffer;
  mServices->ApplyRestore(offer, [self, offer](bool ok, const std::string& message) {
    RestoreAskView* view = self.get();
    if (!view) return;  // the restored game rebuilt the screens
    // Success names the backup's totals. Failure shows the message passed in, or a fixed sentence
    // when that message is empty.
    if (ok)
      view->ShowMessage("Restored: " + Game(offer.backupTrophies, offer.backupGames) + ".");
    else
      view->ShowMessage("Nothing was replaced. " +
                        (message.empty() ? std::string("The backup could not be restored.") : message));
  });
}

void RestoreAskView::ShowMessage(const std::string& message) {
  QuestionText->SetText(message);
  ReplaceObj->SetActive(false);
  KeepObj->SetActive(false);
  OkObj->SetActive(true);
  ShowBox();
}

void RestoreAskView::OnBtnReplace_Clicked() {
  AudioPlayer::Play("Button");
  // Only an open question may start a restore. Apply clears the flag first, so a second click on
  // Replace cannot start another.
  if (mAsking) Apply();
}

void RestoreAskView::OnBtnKeep_Clicked() {
  AudioPlayer::Play("Button");
  // The stored offer stays in mOffer, but with the flag cleared Replace no longer acts on it.
  mAsking = false;
  HideBox();
}

void RestoreAskView::OnBtnOk_Clicked() {
  AudioPlayer::Play("Button");
  HideBox();
}

}  // namespace sl
