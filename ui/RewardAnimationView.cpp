#include "ui/RewardAnimationView.h"

#include "core/GameEvent.h"
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "ui/SpriteManager.h"
#include "ui/UIScene.h"

namespace sl {

namespace {
constexpr const char* kController = "ui/anim/RewardAnimation.json";
}

RewardAnimationView::~RewardAnimationView() {
  GameEvent::OnRewardAnimation.Remove(this, &RewardAnimationView::PlayRewardAnimation);
}

bool RewardAnimationView::Wire(GameObject& screen, std::string& error) {
  RewardAnimationView& view = screen.AddComponent<RewardAnimationView>();
  GameObject* icons = FindScreenObject(screen, "Icons", error);
  if (!icons) return false;
  for (const auto& child : icons->children())
    if (Image* image = child->GetComponent<Image>()) view.AnimationImage.push_back(image);
  if (view.AnimationImage.empty()) {
    error = icons->path() + ": no icon images";
    return false;
  }
  std::string why;
  auto controller = AnimatorController::Load(kController, why);
  if (!controller) {
    error = std::string(kController) + ": " + why;
    return false;
  }
  view.RewardAnimator = &screen.AddComponent<Animator>();
  view.RewardAnimator->SetController(controller);
  // The icons are seen while a reward clip plays; the clips switch them.
  auto showIcons = [&view](bool bShow) {
    for (Image* image : view.AnimationImage) image->SetEnabled(bShow);
  };
  view.RewardAnimator->AddEventReceiver("OnIconsShow", view, [showIcons] { showIcons(true); });
  view.RewardAnimator->AddEventReceiver("OnIconsHide", view, [showIcons] { showIcons(false); });
  return true;
}

void RewardAnimationView::Start() {
  GameEvent::OnRewardAnimation.Add(this, &RewardAnimationView::PlayRewardAnimation);
}

void RewardAnimationView::PlayRewardAnimation(std::string rSpriteName, std::string rTriggerName) {
  AudioPlayer::Play("Prize");
  const Sprite* sprite = SpriteManager::Instance().GetSprite(kAtlas, rSpriteName);
  for (Image* image : AnimationImage) image->SetSprite(sprite);
  RewardAnimator->SetTrigger(rTriggerName);
}

}  // namespace sl
