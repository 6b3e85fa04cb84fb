#include "ui/BackupView.h"

#include "platform/Audio.h"
#include "platform/GameObject.h"
#include "platform/Text.h"
#include "services/OnlineServices.h"
#include "ui/UIScene.h"

namespace sl {

bool BackupView::Wire(GameObject& screen, std::string& error) {
  BackupView& view = screen.AddComponent<BackupView>();
  if (!(view.StateText = FindScreenWidget<Text>(screen, "Panel/StateText", error, "text"))) return false;
  if (!(view.CodeObj = FindScreenObject(screen, "Panel/CodeFrame", error))) return false;
  if (!(view.CodeText = FindScreenWidget<Text>(screen, "Panel/CodeFrame/CodeText", error, "text"))) return false;
  if (!(view.NoteText = FindScreenWidget<Text>(screen, "Panel/NoteText", error, "text"))) return false;
  return BindScreenButton(screen, "Panel/BtnClose", view, &BackupView::OnBtnClose_Clicked, error) &&
         BindScreenButton(screen, "Panel/BtnOk", view, &BackupView::OnBtnClose_Clicked, error);
}

void BackupView::BackUp(OnlineServices& services) {
  const int asked = ++mAsked;
  StateText->SetText("Saving your game\u2026");
  StateText->gameObject().SetActive(true);
  CodeObj->SetActive(false);
  NoteText->gameObject().SetActive(false);
  ShowBox();
  WeakRef<BackupView> self(this);
  services.BackUp([self, asked](const BackupResult& result) {
    BackupView* view = self.get();
    if (!view || view->mAsked != asked || !view->gameObject().activeSelf()) return;
    view->ShowResult(result);
  });
}

void BackupView::ShowResult(const BackupResult& result) {
  const bool ok = result.ok && !result.code.empty();
  CodeObj->SetActive(ok);
  NoteText->gameObject().SetActive(ok);
  StateText->gameObject().SetActive(!ok);
  if (ok) {
    CodeText->SetText(result.code);
    NoteText->SetText("Valid for 24 hours. Enter it under Restore on your other phone or browser.");
  } else {
    StateText->SetText("The backup failed. " +
                       (result.message.empty() ? std::string("Try again later.") : result.message));
  }
}

void BackupView::OnBtnClose_Clicked() {
  AudioPlayer::Play("Button");
  ++mAsked;
  HideBox();
}

}  // namespace sl
