/*
 * Keeps the settings panel in step with state held elsewhere: the sound flag in the preferences,
 * the board choice, the install offer and the presence of online services. The sound and board
 * buttons change that state first, then a Refresh method redraws the row from its source, not from
 * a copy in the view. OnEnable runs all four refreshes, so a reopened screen is current. The
 * install offer is shared by the whole program and may change while the screen is open, so an
 * event redraws its row as well.
 */
#include "ui/SettingView.h"

#include "core/PlayerPrefManager.h"
#include "linkboard/BoardChoice.h"
#include "platform/Audio.h"
#include "platform/Event.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/RectTransform.h"
#include "platform/Text.h"
#include "services/OnlineServices.h"
#include "ui/BackupView.h"
#include "ui/CodeEntryView.h"
#include "ui/UIScene.h"

namespace sl {

namespace {
constexpr const char* kAtlas = "GUI";
constexpr const char* kSoundButton = "Panel/SoundRow/BtnSound";
constexpr const char* kSwipeButton = "Panel/BoardRow/BtnSwipe";
constexpr const char* kLinkButton = "Panel/BoardRow/BtnLink";
constexpr const char* kBoardHighlight = "Panel/BoardRow/Highlight";
constexpr const char* kInstallButton = "Panel/InstallRow/BtnInstall";
constexpr Color kChosenLabel{1, 1, 1, 1};
constexpr Color kOtherLabel{0.62f, 0.7f, 0.8f, 1};

// The static is built on first use, so an offer can be stored before any settings screen exists.
// An empty function means there is no offer.
std::function<void()>& InstallOffer() {
  static std::function<void()> offer;
  return offer;
}
// Told when the offer comes or goes, so that an open screen shows it at once.
Event<>& OfferChanged() {
  static Event<> changed;
  return changed;
}
}  // namespace

bool SettingView::Wire(GameObject& screen, std::string& error) {
  SettingView& view = screen.AddComponent<SettingView>();
  view.SoundImage = FindScreenWidget<Image>(screen, kSoundButton, error, "image");
  if (!view.SoundImage) return false;
  view.SoundText = FindScreenWidget<Text>(screen, std::string(kSoundButton) + "/Label", error, "text");
  if (!view.SoundText) return false;
  if (!(view.BoardHighlight = FindScreenObject(screen, kBoardHighlight, error))) return false;
  if (!(view.SwipeObj = FindScreenObject(screen, kSwipeButton, error))) return false;
  if (!(view.LinkObj = FindScreenObject(screen, kLinkButton, error))) return false;
  view.SwipeText = FindScreenWidget<Text>(screen, std::string(kSwipeButton) + "/Label", error, "text");
  if (!view.SwipeText) return false;
  view.LinkText = FindScreenWidget<Text>(screen, std::string(kLinkButton) + "/Label", error, "text");
  if (!view.LinkText) return false;
  if (!(view.InstallObj = FindScreenObject(screen, "Panel/InstallRow", error))) return false;
  if (!(view.OnlineObj = FindScreenObject(screen, "Panel/OnlineRow", error))) return false;
  GameObject* panel = FindScreenObject(screen, "Panel", error);
  if (!panel) return false;
  // These laid-out values are the baseline for RefreshOnline and have to be read before its first
  // call below. Working from the current values instead would add the row's height again at each
  // refresh.
  view.mPanelSize = RectTransform::Of(*panel).sizeDelta();
  view.mPanelPosition = RectTransform::Of(*panel).anchoredPosition();
  view.mInstallPosition = RectTransform::Of(*view.InstallObj).anchoredPosition();
  // The backup and restore screens are laid out beside this one.
  GameObject* parent = screen.parent();
  view.BackupScreen = parent ? parent->Find("Backup") : nullptr;
  view.CodeEntryScreen = parent ? parent->Find("CodeEntry") : nullptr;
  if (!view.BackupScreen || !view.CodeEntryScreen) {
    // When both screens are absent, the message names Backup.
    error = screen.path() + ": no " + (view.BackupScreen ? "CodeEntry" : "Backup") + " screen beside it";
    return false;
  }
  // The chain stops at the first button that cannot be bound, leaving the later ones unbound.
  if (!BindScreenButton(screen, "Panel/BtnClose", view, &SettingView::OnBtnClose_Clicked, error) ||
      !BindScreenButton(screen, kSoundButton, view, &SettingView::OnBtnSound_Clicked, error) ||
      !BindScreenButton(screen, kSwipeButton, view, &SettingView::OnBtnSwipe_Clicked, error) ||
      !BindScreenButton(screen, kLinkButton, view, &SettingView::OnBtnLink_Clicked, error) ||
      !BindScreenButton(screen, kInstallButton, view, &SettingView::OnBtnInstall_Clicked, error) ||
      !BindScreenButton(screen, "Panel/OnlineRow/BtnBackup", view, &SettingView::OnBtnBackup_Clicked, error) ||
      !BindScreenButton(screen, "Panel/OnlineRow/BtnRestore", view, &SettingView::OnBtnRestore_Clicked, error))
    return false;
  view.RefreshInstall();
  view.RefreshOnline();
  // Attached once wiring can no longer fail and kept until the destructor, so the row follows the
  // offer even while the screen is hidden.
  OfferChanged().Add(&view, &SettingView::RefreshInstall);
  return true;
}

// The second argument is the value used while no choice has been stored, so sound starts switched
// on.
bool SettingView::SoundEnable() const { return Links.prefs->GetBool(SoundEnableKey, true); }

void SettingView::SetSoundEnable(bool bEnable) {
  Links.prefs->SaveBool(SoundEnableKey, bEnable);
  Links.prefs->Save();
  AudioPlayer::SetMute(!bEnable);
}

// Brings the mute state in line with the stored flag without writing anything back, unlike
// SetSoundEnable.
void SettingView::ApplySound() const { AudioPlayer::SetMute(!SoundEnable()); }

void SettingView::SetInstallOffer(std::function<void()> install) {
  // Stored before the event is raised, because RefreshInstall reads the offer back through
  // InstallOffered. Passing an empty function withdraws the offer and hides the row.
  InstallOffer() = std::move(install);
  OfferChanged().Invoke();
}

bool SettingView::InstallOffered() { return static_cast<bool>(InstallOffer()); }

void SettingView::OnEnable() {
  RefreshSound();
  RefreshBoard();
  RefreshInstall();
  RefreshOnline();
}

SettingView::~SettingView() {
  // The event is static and outlives the screen; without this the next change of the offer would
  // call a destroyed view.
  OfferChanged().Remove(this, &SettingView::RefreshInstall);
}

void SettingView::OnBtnClose_Clicked() { HideBox(); }

void SettingView::OnBtnSound_Clicked() {
  SetSoundEnable(!SoundEnable());
  RefreshSound();
  // Heard only when the sound was just switched on.
  AudioPlayer::Play("Button");
}

void SettingView::OnBtnSwipe_Clicked() { ChooseBoard(false); }

void SettingView::OnBtnLink_Clicked() { ChooseBoard(true); }

void SettingView::OnBtnInstall_Clicked() {
  AudioPlayer::Play("Button");
  // A copy: the platform may take its offer back while answering.
  if (std::function<void()> install = InstallOffer()) install();
}

void SettingView::RefreshInstall() { InstallObj->SetActive(InstallOffered()); }

void SettingView::OnBtnBackup_Clicked() {
  AudioPlayer::Play("Button");
  // The services are asked for at each click and may be null. Then, or when the Backup object
  // carries no BackupView, nothing follows the click sound.
  OnlineServices* services = OnlineServices::Current();
  BackupView* backup = BackupScreen->GetComponent<BackupView>();
  if (services && backup) backup->BackUp(*services);
}

void SettingView::OnBtnRestore_Clicked() {
  AudioPlayer::Play("Button");
  OnlineServices* services = OnlineServices::Current();
  // As with the backup button, both the services and the component must be there before the code
  // entry opens.
  CodeEntryView* entry = CodeEntryScreen->GetComponent<CodeEntryView>();
  if (services && entry) entry->Open(*services);
}

void SettingView::RefreshOnline() {
  const bool online = OnlineServices::Current() != nullptr;
  OnlineObj->SetActive(online);
  // The panel grows downwards by the row, its top where it was.
  const float grow = online ? kOnlineRowHeight : 0;
  GameObject& panel = *OnlineObj->parent();
  RectTransform::Of(panel).SetSizeDelta({mPanelSize.x, mPanelSize.y + grow});
  // With a centred pivot the panel grows equally up and down, so moving it down by half the growth
  // holds the top edge still: for a growth of 100, y falls by 50 and the bottom edge drops by 100.
  RectTransform::Of(panel).SetAnchoredPosition({mPanelPosition.x, mPanelPosition.y - grow / 2});
  // The install row moves by the full growth, not half. When offline the growth is 0, and the
  // panel and this row return to their laid-out values.
  RectTransform::Of(*InstallObj).SetAnchoredPosition({mInstallPosition.x, mInstallPosition.y - grow});
}

void SettingView::ChooseBoard(bool bLink) {
  // The choice has to be set before RefreshBoard, which reads it back from BoardChoice.
  BoardChoice::SetLink(bLink);
  RefreshBoard();
  AudioPlayer::Play("Button");
}

void SettingView::RefreshBoard() {
  const bool link = BoardChoice::IsLink();
  GameObject& chosen = link ? *LinkObj : *SwipeObj;
  // The highlight and both buttons sit under the same row, so the position can be copied directly
  // as long as their anchors and pivots agree in the layout.
  RectTransform::Of(*BoardHighlight).SetAnchoredPosition(RectTransform::Of(chosen).anchoredPosition());
  SwipeText->SetColor(link ? kOtherLabel : kChosenLabel);
  LinkText->SetColor(link ? kChosenLabel : kOtherLabel);
}

void SettingView::RefreshSound() {
  const bool on = SoundEnable();
  SoundImage->SetSprite(kAtlas, on ? kSoundOnSprite : kSoundOffSprite);
  SoundText->SetText(on ? "ON" : "OFF");
  // The knob sits at the right end when on, at the left when off.
  if (RectTransform* label = SoundText->rectTransform()) {
    // For a label stretched across its parent, the negative delta takes kKnobZone off the width,
    // and the shift by half of it puts the whole gap on the knob's side. With a zone of 40, "ON"
    // moves 20 to the left and leaves 40 free at the right.
    label->SetSizeDelta({-kKnobZone, 0});
    label->SetAnchoredPosition({on ? -kKnobZone / 2 : kKnobZone / 2, 0});
  }
}

}  // namespace sl
