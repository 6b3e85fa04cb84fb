/*
 * Leads a new player from the menu into the first game and shows a moving hand as a hint on the
 * board. ShowBox opens either with the mask and play control or, when a link game is already
 * running, with the chain hint. HintState decides from the tutorial model and the current battle
 * which hint applies, and the state number given to the animator selects the clip, whose events
 * move, glide and fade the hand. When a game ends during a hint, mHintWaiting carries it over to
 * the next countdown; OnStillHintEnd closes the screen.
 */
#include "ui/TutorialView.h"

#include "battle/BattleGameManager.h"
#include "core/GameEvent.h"
#include "linkboard/LinkBlock.h"
#include "linkboard/LinkGameManager.h"
#include "model/Model.h"
#include "model/TutorialModel.h"
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Canvas.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/RectTransform.h"
#include "platform/Screen.h"
#include "platform/Tween.h"
#include "services/OnlineServices.h"
#include "ui/CodeEntryView.h"
#include "ui/UIManager.h"
#include "ui/UIScene.h"

namespace sl {

namespace {
constexpr const char* kHandController = "ui/anim/TutorialHand.json";
constexpr const char* kLinkMarkers[] = {"HandAtLink", "HandLinkTurn", "HandLinkEnd"};
}

// This listener is added in ShowBox and stays through a disable, so it is removed here; otherwise
// the event would call a destroyed view.
TutorialView::~TutorialView() { GameEvent::OnStillHintEnd.Remove(this, &TutorialView::OnStillHintEnd); }

// These three are heard only while the view is enabled. That is why OnGameEnd hides the hand and
// the lines but not the box: a disabled view would miss the countdown that brings the hint back.
void TutorialView::OnEnable() {
  GameEvent::GameFail.Add(this, &TutorialView::OnGameEnd);
  GameEvent::GameSuccess.Add(this, &TutorialView::OnGameEnd);
  GameEvent::MergeCountDown.Add(this, &TutorialView::OnCountDown);
}

void TutorialView::OnDisable() {
  GameEvent::GameFail.Remove(this, &TutorialView::OnGameEnd);
  GameEvent::GameSuccess.Remove(this, &TutorialView::OnGameEnd);
  GameEvent::MergeCountDown.Remove(this, &TutorialView::OnCountDown);
  // Glide and fade both have the hand's image as their target, so one Kill stops either. HandObj
  // is null if Wire returned before finding the hand.
  if (auto* image = HandObj ? HandObj->GetComponent<Image>() : nullptr) Tween::Kill(*image);
}

bool TutorialView::Wire(GameObject& screen, std::string& error) {
  TutorialView& view = screen.AddComponent<TutorialView>();
  if (!(view.MaskObj = FindScreenObject(screen, "Mask", error))) return false;
  if (!(view.PlayBtn = FindScreenObject(screen, "PlayBtn", error))) return false;
  if (!(view.SwipeHintObj = FindScreenObject(screen, "SwipeHint", error))) return false;
  if (!(view.LinkHintObj = FindScreenObject(screen, "LinkHint", error))) return false;
  if (!(view.RestoreBtn = FindScreenObject(screen, "BtnRestore", error))) return false;
  // The code entry is looked up as a sibling, so it has to be under the same parent before this
  // screen is wired.
  view.CodeEntryScreen = screen.parent() ? screen.parent()->Find("CodeEntry") : nullptr;
  if (!view.CodeEntryScreen) {
    error = screen.path() + ": no CodeEntry screen beside it";
    return false;
  }
  GameObject* hand = FindScreenObject(screen, "Hand", error);
  if (!hand) return false;
  view.HandObj = hand;
  Image* handImage = FindScreenWidget<Image>(screen, "Hand", error, "image");
  if (!handImage) return false;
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
    // The marker's anchored position is copied as it is, so hand and marker need the same parent
    // and anchors to coincide. An unknown marker name leaves the hand where it was.
    GameObject* marker = screen.Find(e.stringParameter);
    auto* to = marker ? marker->GetComponent<RectTransform>() : nullptr;
    if (to) RectTransform::Of(*hand).SetAnchoredPosition(to->anchoredPosition());
  };
  view.HandAnimator->AddEventReceiver("OnHandPoint", view, Animator::EventHandler([&view, point, handImage](const AnimationEvent& e) {
    if (e.stringParameter == kLinkMarkers[0]) view.AimLinkHint();  // a new loop: the tiles may have changed
    // A glide or fade left from the previous loop would go on moving or dimming the hand after it
    // has been placed, so it is stopped and full opacity restored first.
    Tween::Kill(*handImage);
    handImage->SetColor(Color{1, 1, 1, 1});
    point(e);
  }));
  // The swipe: the hand glides from where it points to the named marker in
  // the event's time, then lifts (fades) until the clip starts over.
  view.HandAnimator->AddEventReceiver("OnHandSwipe", view, Animator::EventHandler([&screen, hand, handImage](const AnimationEvent& e) {
    GameObject* marker = screen.Find(e.stringParameter);
    auto* to = marker ? marker->GetComponent<RectTransform>() : nullptr;
    if (!to) return;
    RectTransform& rt = RectTransform::Of(*hand);
    const Vector2 from = rt.anchoredPosition(), end = to->anchoredPosition();
    // Both ends are fixed when the event arrives, so moving a marker during the glide has no
    // effect until the next one. From (0, 0) to (200, 100), t = 0.25 puts the hand at (50, 25).
    // The tween moves the transform but is targeted at the image so that Kill on the image finds
    // it.
    Tween::To([&rt, from, end](float t) { rt.SetAnchoredPosition(from + (end - from) * t); }, 0, 1, e.floatParameter)
        .SetEase(Ease::InOutSine)
        .SetTarget(*handImage);
  }));
  view.HandAnimator->AddEventReceiver("OnHandLift", view, [handImage] {
    Tween::To([handImage](float a) { handImage->SetColor(Color{1, 1, 1, a}); }, 1, 0, 0.2f).SetTarget(*handImage);
  });
  return BindScreenButton(screen, "PlayBtn", view, &TutorialView::OnTutorial_Click, error) &&
         BindScreenButton(screen, "BtnRestore", view, &TutorialView::OnBtnRestore_Clicked, error);
}

void TutorialView::ShowBox() {
  // Listens from every show on; one entry is enough, as ending the hint twice changes nothing.
  GameEvent::OnStillHintEnd.Remove(this, &TutorialView::OnStillHintEnd);
  GameEvent::OnStillHintEnd.Add(this, &TutorialView::OnStillHintEnd);
  SwipeHintObj->SetActive(false);
  LinkHintObj->SetActive(false);
  mHintWaiting = false;
  // FirstGame must be false here: in the very first game the mask and play control come first,
  // even if that game will be on the link board.
  if (!Links.model->Tutorial().FirstGame() && HintState() == kLinkHintState) {
    // The first game on the link board, which is already running.
    MaskObj->SetActive(false);
    PlayBtn->SetActive(false);
    RestoreBtn->SetActive(false);
    UIBoxBase::ShowBox();
    OnStillHintStart();
    return;
  }
  MaskObj->SetActive(true);
  PlayBtn->SetActive(true);
  // Without online services there is nothing to restore from, so the button stays hidden.
  RestoreBtn->SetActive(OnlineServices::Current() != nullptr);
  UIBoxBase::ShowBox();
  ShowHand(true);
  HandAnimator->Rebind();
  HandAnimator->SetInteger(kHandState, kOpeningHintState);
}

// Opacity is reset even when hiding, so a hand caught in the middle of a fade does not come back
// half transparent.
void TutorialView::ShowHand(bool bShow) {
  if (auto* image = HandObj->GetComponent<Image>()) {
    Tween::Kill(*image);
    image->SetColor(Color{1, 1, 1, 1});
  }
  HandObj->SetActive(bShow);
}

// The hint comes last because HintState asks the battle which board is being played, which has to
// be settled by StartGame first.
void TutorialView::OnTutorial_Click() {
  AudioPlayer::Play("Button");
  OnTutorialEnd();
  Links.ui->HideBox(UIBoxType::Main);
  Links.ui->ShowBox(UIBoxType::Game);
  Links.battle->StartGame();
  OnStillHintStart();
}

void TutorialView::OnBtnRestore_Clicked() {
  AudioPlayer::Play("Button");
  OnlineServices* services = OnlineServices::Current();
  CodeEntryView* entry = CodeEntryScreen->GetComponent<CodeEntryView>();
  if (services && entry) entry->Open(*services);
}

void TutorialView::OnTutorialEnd() {
  MaskObj->SetActive(false);
  PlayBtn->SetActive(false);
  RestoreBtn->SetActive(false);
}

// The link board gives its hint in the player's first game or first link game, the other board
// only in the first game. Someone past the first game who has never played a link game thus gets 7
// on the link board and 0 on the other. With no battle the second rule applies.
int TutorialView::HintState() const {
  const TutorialModel& tutorial = Links.model->Tutorial();
  const BattleGameManager* battle = Links.battle;
  if (battle && battle->LinkBoardGame())
    return tutorial.FirstGame() || tutorial.FirstLinkGame() ? kLinkHintState : 0;
  return tutorial.FirstGame() ? kStillHintState : 0;
}

void TutorialView::OnStillHintStart() {
  // Cleared before anything else, so further countdown events do not restart the hand from the
  // beginning.
  mHintWaiting = false;
  const int state = HintState();
  if (state == 0) {  // the hint waited for a game on the other board
    HideBox();
    return;
  }
  ShowHand(true);
  SwipeHintObj->SetActive(state == kStillHintState);
  LinkHintObj->SetActive(state == kLinkHintState);
  HandAnimator->Rebind();
  HandAnimator->SetInteger(kHandState, state);
}

void TutorialView::OnStillHintEnd() {
  HandAnimator->Rebind();
  // Restores the hand's visibility and opacity before the box closes, so a clip cut off in the
  // middle leaves no trace for the next show.
  ShowHand(true);
  HideBox();
}

std::vector<Vector2Int> TutorialView::FindHintChain() const {
  const LinkGameManager* board = Links.link;
  if (!board) return {};
  // An empty cell counts as -1, which never matches because the search starts only from numbers of
  // 0 or more. Neighbours beyond the grid's edge are asked for as well, so GetBlock must answer
  // null for them.
  auto number = [board](Vector2Int c) {
    const LinkBlock* block = board->GetBlock(c);
    return block ? block->Number() : -1;
  };
  const Vector2Int steps[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  std::vector<Vector2Int> pair;
  for (int x = 0; x < board->GridSize.x; ++x)
    for (int y = 0; y < board->GridSize.y; ++y) {
      const Vector2Int a{x, y};
      const int n = number(a);
      if (n < 0) continue;
      for (Vector2Int s1 : steps) {
        const Vector2Int b{a.x + s1.x, a.y + s1.y};
        if (number(b) != n) continue;
        // Only the first pair is remembered, as a fallback; the search goes on through the whole
        // grid in case three tiles touch elsewhere.
        if (pair.empty()) pair = {a, b};
        for (Vector2Int s2 : steps) {
          const Vector2Int c{b.x + s2.x, b.y + s2.y};
          // Stepping back onto the first cell would make a false chain of a, b, a. With equal
          // tiles at (0, 0), (1, 0) and (1, 1), the walk goes right, then up, and returns these
          // three cells.
          if ((c.x != a.x || c.y != a.y) && number(c) == n) return {a, b, c};
        }
      }
    }
  return pair;
}

void TutorialView::AimLinkHint() {
  const LinkGameManager* board = Links.link;
  std::vector<Vector2Int> chain = FindHintChain();
  // A chain of two is filled up below by repeating its last cell: a, b becomes a, b, b, so the
  // turn and end markers share a tile.
  if (!board || chain.empty()) return;
  while (chain.size() < std::size(kLinkMarkers)) chain.push_back(chain.back());
  // Tiles stand in surface units of the reference size; the screen may be another size.
  const float sx = static_cast<float>(Screen::width()) / Canvas::kReferenceWidth;
  const float sy = static_cast<float>(Screen::height()) / Canvas::kReferenceHeight;
  for (size_t i = 0; i < std::size(kLinkMarkers); ++i) {
    GameObject* marker = gameObject().Find(kLinkMarkers[i]);
    const LinkBlock* block = board->GetBlock(chain[i]);
    if (!marker || !block) continue;
    RectTransform& rt = RectTransform::Of(*marker);
    const RectTransform::Space space = rt.WorldSpace();
    // A marker scaled to zero has no usable conversion to canvas units, and the division below
    // would fail.
    if (space.scale.x == 0 || space.scale.y == 0) continue;
    const Vector3 p = block->gameObject().position();
    const Vector2 tile{p.x * sx, p.y * sy};
    const Vector2 now = rt.WorldCenter();
    // The distance on the screen becomes canvas units: a tile at 340 and a marker at 300 under
    // scale 2 give a shift of 20.
    const Vector2 shift{(tile.x - now.x) / space.scale.x, (tile.y - now.y) / space.scale.y};
    // The hand's middle is placed on the marker, so the fingertip's offset is subtracted to put
    // the tip on the tile. A shift of (20, 0) therefore moves the marker by (34, -58).
    rt.SetAnchoredPosition(rt.anchoredPosition() + shift - kFingerTip);
  }
}

void TutorialView::OnGameEnd() {
  const int state = HandAnimator->GetInteger(kHandState);
  // Games also end when no board hint is up; without this test such an end would mark a hint as
  // waiting.
  if (state != kStillHintState && state != kLinkHintState) return;
  HandAnimator->Rebind();
  ShowHand(false);
  SwipeHintObj->SetActive(false);
  LinkHintObj->SetActive(false);
  mHintWaiting = true;
}

void TutorialView::OnCountDown(int /*nTime*/) {
  // The hint is chosen anew for the game now starting, so it may be the other board's hint, or
  // none, in which case the box closes.
  if (mHintWaiting) OnStillHintStart();
}

}  // namespace sl
