#include "ui/TutorialView.h"

#include "battle/BattleGameManager.h"
#include "core/GameEvent.h"
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/GameObject.h"
#include "platform/RectTransform.h"
#include "ui/UIManager.h"
#include "ui/UIScene.h"

namespace sl {

namespace {
constexpr const char* kHandController = "ui/anim/TutorialHand.json";
}

TutorialView::~TutorialView() { GameEvent::OnStillHintEnd.Remove(this, &TutorialView::OnStillHintEnd); }

bool TutorialView::Wire(GameObject& screen, std::string& error) {
  TutorialView& view = screen.AddComponent<TutorialView>();
  if (!(view.MaskObj = FindScreenObject(screen, "Mask", error))) return false;
  if (!(view.PlayBtn = FindScreenObject(screen, "PlayBtn", error))) return false;
  GameObject* hand = FindScreenObject(screen, "Hand", error);
  if (!hand) return false;
  std::string why;
  auto controller = AnimatorController::Load(kHandController, why);
  if (!controller) {
    error = std::string(kHandController) + ": " + why;
    return false;
  }
  view.HandAnimator = &hand->AddComponent<Animator>();
  view.HandAnimator->SetController(controller);
  // Each hint's clip sends the hand to its marker in the layout.
  auto point = [&screen, hand](const AnimationEvent& e) {
    GameObject* marker = screen.Find(e.stringParameter);
    auto* to = marker ? marker->GetComponent<RectTransform>() : nullptr;
    if (to) RectTransform::Of(*hand).SetAnchoredPosition(to->anchoredPosition());
  };
  view.HandAnimator->AddEventReceiver("OnHandPoint", view, Animator::EventHandler(point));
  return BindScreenButton(screen, "PlayBtn", view, &TutorialView::OnTutorial_Click, error);
}

void TutorialView::ShowBox() {
  // Listens from every show on; one entry is enough, as ending the hint twice changes nothing.
  GameEvent::OnStillHintEnd.Remove(this, &TutorialView::OnStillHintEnd);
  GameEvent::OnStillHintEnd.Add(this, &TutorialView::OnStillHintEnd);
  MaskObj->SetActive(true);
  UIBoxBase::ShowBox();
  HandAnimator->Rebind();
  HandAnimator->SetInteger(kHandState, kOpeningHintState);
}

void TutorialView::OnTutorial_Click() {
  AudioPlayer::Play("Button");
  OnTutorialEnd();
  UIManager::instance->HideBox(UIBoxType::Main);
  UIManager::instance->ShowBox(UIBoxType::Game);
  BattleGameManager::Instance->StartGame();
  OnStillHintStart();
}

void TutorialView::OnTutorialEnd() {
  MaskObj->SetActive(false);
  PlayBtn->SetActive(false);
}

void TutorialView::OnStillHintStart() {
  HandAnimator->Rebind();
  HandAnimator->SetInteger(kHandState, kStillHintState);
}

void TutorialView::OnStillHintEnd() {
  HandAnimator->Rebind();
  HideBox();
}

}  // namespace sl
