/*
 * Turns a reward event into a flight of icons. PlayRewardAnimation settles the start point, the
 * counter path and the sprite, then sets the animator's trigger; events in the clip later call
 * back to launch the icons and to stop them. A payer that wants the icons to leave its own picture
 * calls SetNextSource first, in the same frame. Listening lasts from Start to the destructor,
 * whatever enabling or disabling happens between.
 */
#include "ui/RewardAnimationView.h"

#include "core/GameEvent.h"
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/RectTransform.h"
#include "platform/Scene.h"
#include "platform/SpriteManager.h"
#include "ui/GameView.h"
#include "ui/IconFlight.h"
#include "ui/UIScene.h"

namespace sl {

namespace {
constexpr const char* kController = "ui/anim/RewardAnimation.json";
}

RewardAnimationView::~RewardAnimationView() {
  // The event outlives the screen, so a listener left behind would be called on a destroyed
  // object.
  GameEvent::OnRewardAnimation.Remove(this, &RewardAnimationView::PlayRewardAnimation);
}

void RewardAnimationView::SetNextSource(const GameObject& rSource) {
  const RectTransform* rt = rSource.GetComponent<RectTransform>();
  // An object without a RectTransform has no position to offer; a source named earlier then stays
  // in place.
  if (!rt) return;
  mNextSource = rt->WorldCenter();
  mNextSourceFrame = Time::frameCount();
}

bool RewardAnimationView::Wire(GameObject& screen, std::string& error) {
  RewardAnimationView& view = screen.AddComponent<RewardAnimationView>();
  GameObject* icons = FindScreenObject(screen, "Icons", error);
  if (!icons) return false;
  // Only direct children that carry an Image become icons, and wiring needs at least one.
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
  view.Flight = &icons->AddComponent<IconFlight>();
  view.Flight->Icons = view.AnimationImage;
  // The icons fly while a reward clip plays and are hidden when it is over.
  view.RewardAnimator->AddEventReceiver("OnIconsFly", view, [&view] {
    // The counter is looked up when the clip's event fires, from this screen's parent, because the
    // paths start at the UI root. An empty path or a counter that is not found hands Fly a null
    // target.
    GameObject* root = view.gameObject().parent();
    GameObject* counter = root && !view.mCounterPath.empty() ? root->Find(view.mCounterPath) : nullptr;
    view.Flight->Fly(view.mFrom, counter);
  });
  view.RewardAnimator->AddEventReceiver("OnIconsHide", view, [&view] { view.Flight->Stop(); });
  return true;
}

void RewardAnimationView::Start() {
  GameEvent::OnRewardAnimation.Add(this, &RewardAnimationView::PlayRewardAnimation);
}

void RewardAnimationView::PlayRewardAnimation(std::string rSpriteName, std::string rTriggerName) {
  AudioPlayer::Play("Prize");
  // From the prize's picture when its payer named it this frame, else from the middle.
  const bool named = mNextSource && mNextSourceFrame == Time::frameCount();
  // A source named in frame 100 serves an animation in frame 100; in frame 101 it is stale, and
  // the icons start from this screen's own centre.
  mFrom = named ? *mNextSource : RectTransform::Of(gameObject()).WorldCenter();
  // Cleared even when stale, so a named source serves one animation at most.
  mNextSource.reset();
  if (rSpriteName == GameView::kTrophySprite)
    mCounterPath = kTrophyCounter;
  else if (rSpriteName == GameView::kCoinSprite)
    mCounterPath = kCoinCounter;
  else
    mCounterPath.clear();  // levels have no counter: the icons rise and fade
  const Sprite* sprite = Links.sprites->GetSprite(kAtlas, rSpriteName);
  for (Image* image : AnimationImage) image->SetSprite(sprite);
  // Set last, so that the clip's events find this reward's start point, path and sprites in place.
  RewardAnimator->SetTrigger(rTriggerName);
}

}  // namespace sl
