/*
 * Drives the backup dialog as a small state machine of waiting, code, conflict and failure. BackUp
 * and the Replace button both go through Ask, which puts up the wait, numbers the request and
 * sends it; the answer returns through ShowResult, which picks the widgets to show. The request
 * number is shared by sending and closing, so an answer to an earlier request no longer matches.
 * Wire has to succeed first, since the other methods use the widgets without checking them.
 */
#include "ui/BackupView.h"

#include "platform/Audio.h"
#include "platform/GameObject.h"
#include "platform/Text.h"
#include "services/OnlineServices.h"
#include "ui/UIScene.h"

namespace sl {

// Stops at the first part that is missing and returns false, with the lookup helper given `error`
// to fill in.
bool BackupView::Wire(GameObject& screen, std::string& error) {
  BackupView& view = screen.AddComponent<BackupView>();
  if (!(view.StateText = FindScreenWidget<Text>(screen, "Panel/StateText", error, "text"))) return false;
  if (!(view.CodeObj = FindScreenObject(screen, "Panel/CodeFrame", error))) return false;
  if (!(view.CodeText = FindScreenWidget<Text>(screen, "Panel/CodeFrame/CodeText", error, "text"))) return false;
  if (!(view.NoteText = FindScreenWidget<Text>(screen, "Panel/NoteText", error, "text"))) return false;
  if (!(view.OkObj = FindScreenObject(screen, "Panel/BtnOk", error))) return false;
  if (!(view.ReplaceObj = FindScreenObject(screen, "Panel/BtnReplace", error))) return false;
  if (!(view.KeepObj = FindScreenObject(screen, "Panel/BtnKeep", error))) return false;
  return BindScreenButton(screen, "Panel/BtnClose", view, &BackupView::OnBtnClose_Clicked, error) &&
         BindScreenButton(screen, "Panel/BtnOk", view, &BackupView::OnBtnClose_Clicked, error) &&
         BindScreenButton(screen, "Panel/BtnReplace", view, &BackupView::OnBtnReplace_Clicked, error) &&
         BindScreenButton(screen, "Panel/BtnKeep", view, &BackupView::OnBtnClose_Clicked, error);
}

void BackupView::BackUp(OnlineServices& services) {
  mServices = &services;
  Ask([](OnlineServices& s, std::function<void(const BackupResult&)> done) { s.BackUp(std::move(done)); });
}

void BackupView::Ask(const std::function<void(OnlineServices&, std::function<void(const BackupResult&)>)>& send) {
  // Taken before sending, so the answer to request 1 is dropped once request 2 has raised the
  // counter.
  const int asked = ++mAsked;
  StateText->SetText("Saving your game\u2026");
  StateText->gameObject().SetActive(true);
  CodeObj->SetActive(false);
  NoteText->gameObject().SetActive(false);
  // OK stays visible during the wait and is bound to the close handler, so the player can leave
  // early.
  ShowButtons(false);
  ShowBox();
  WeakRef<BackupView> self(this);
  // Sent last, so an answer that arrives during the call itself replaces the wait instead of being
  // overwritten by it. The weak reference covers a screen destroyed before the answer comes.
  send(*mServices, [self, asked](const BackupResult& result) {
    BackupView* view = self.get();
    if (!view || view->mAsked != asked || !view->gameObject().activeSelf()) return;
    view->ShowResult(result);
  });
}

void BackupView::ShowButtons(bool bConflict) {
  OkObj->SetActive(!bConflict);
  ReplaceObj->SetActive(bConflict);
  KeepObj->SetActive(bConflict);
}

void BackupView::ShowResult(const BackupResult& result) {
  // A success without a code has nothing to show and is treated as a failure.
  const bool ok = result.ok && !result.code.empty();
  const bool conflict = !ok && result.conflict && mServices;
  ShowButtons(conflict);
  CodeObj->SetActive(ok);
  NoteText->gameObject().SetActive(ok);
  StateText->gameObject().SetActive(!ok);
  if (ok) {
    CodeText->SetText(result.code);
    NoteText->SetText("Valid for 24 hours. Enter it under Restore on your other phone or browser.");
  } else if (conflict) {
    StateText->SetText("Another device has backed up this game since. Replace that backup with this device's game?");
  } else {
    StateText->SetText("The backup failed. " +
                       (result.message.empty() ? std::string("Try again later.") : result.message));
  }
}

void BackupView::OnBtnReplace_Clicked() {
  AudioPlayer::Play("Button");
  if (!mServices) return;
  Ask([](OnlineServices& s, std::function<void(const BackupResult&)> done) { s.ForceBackUp(std::move(done)); });
}

void BackupView::OnBtnClose_Clicked() {
  AudioPlayer::Play("Button");
  // Makes the pending answer stale, even if the screen is opened again before it arrives.
  ++mAsked;
  HideBox();
}

}  // namespace sl
