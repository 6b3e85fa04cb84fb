/*
 * Keeps the trophy and coin counters in step with the player model and turns button taps into
 * screen changes. The counters follow change events while the bar is enabled, and ShowBox reads
 * them afresh. HudClickedEnable is used twice: Update polls it for the look of the shop and map
 * buttons, and their handlers check it before acting.
 */
#include "ui/HUDView.h"

#include "core/GameEvent.h"
#include "core/Utility.h"
#include "model/Model.h"
#include "platform/Audio.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Text.h"
#include "services/GooglePlayGameManager.h"
#include "ui/UIManager.h"
#include "ui/UIScene.h"

namespace sl {

bool HUDView::Wire(GameObject& screen, std::string& error) {
  HUDView& view = screen.AddComponent<HUDView>();
  view.TrophyText = FindScreenWidget<Text>(screen, "BtnTrophy/TrophyText", error, "text");
  if (!view.TrophyText) return false;
  view.CoinText = FindScreenWidget<Text>(screen, "Coin/CoinText", error, "text");
  if (!view.CoinText) return false;
  if (!(view.ShopImage = FindScreenWidget<Image>(screen, "BtnShop", error, "image"))) return false;
  if (!(view.MapImage = FindScreenWidget<Image>(screen, "BtnMap", error, "image"))) return false;
  // Read before any tinting, as every later look is computed from these colours.
  view.mShopColor = view.ShopImage->color();
  view.mMapColor = view.MapImage->color();
  return BindScreenButton(screen, "BtnTrophy", view, &HUDView::OnBtnTrophy_Clicked, error) &&
         BindScreenButton(screen, "BtnShop", view, &HUDView::OnBtnShop_Clicked, error) &&
         BindScreenButton(screen, "BtnMap", view, &HUDView::OnBtnMap_Clicked, error);
}

void HUDView::OnEnable() {
  GameEvent::PlayerTrophyChange.Add(this, &HUDView::UpdateTrophyText);
  GameEvent::PlayerCoinChange.Add(this, &HUDView::UpdateCoinText);
}

void HUDView::OnDisable() {
  GameEvent::PlayerTrophyChange.Remove(this, &HUDView::UpdateTrophyText);
  GameEvent::PlayerCoinChange.Remove(this, &HUDView::UpdateCoinText);
}

void HUDView::Update() {
  // Without a screen manager the buttons count as working.
  const bool enabled = !Links.ui || Links.ui->HudClickedEnable;
  // Repaints only when the flag has changed, not on each update.
  if (enabled != mButtonsLookEnabled) ShowButtonsEnabled(enabled);
}

void HUDView::ShowButtonsEnabled(bool bEnable) {
  mButtonsLookEnabled = bEnable;
  // Multiplies channel by channel: a white opaque picture becomes (0.5, 0.5, 0.5, 0.55). Starting
  // from the saved colour keeps repeated switches from darkening it further.
  auto look = [bEnable](Color own) {
    if (bEnable) return own;
    const Color d = kDeadButtonLook;
    return Color{own.r * d.r, own.g * d.g, own.b * d.b, own.a * d.a};
  };
  ShopImage->SetColor(look(mShopColor));
  MapImage->SetColor(look(mMapColor));
}

void HUDView::ShowBox() {
  // Changes made while the bar was disabled raised no update here, so both texts are read again.
  UpdateTrophyText();
  UpdateCoinText();
  UIBoxBase::ShowBox();
}

void HUDView::UpdateTrophyText() {
  TrophyText->SetText(Utility::FormatNumber(Links.model->Game().PlayerTrophy()));
}

void HUDView::UpdateCoinText() { CoinText->SetText(Utility::FormatNumber(Links.model->Game().PlayerCoin())); }

void HUDView::OnBtnTrophy_Clicked() { Links.scores->ShowScoreBoardUI(); }

void HUDView::OnBtnShop_Clicked() {
  UIManager& ui = *Links.ui;
  // A dead button stays silent too, since the sound comes after this check.
  if (!ui.HudClickedEnable) return;
  AudioPlayer::Play("Button");
  if (!IsShopEnable) {
    Links.model->MessageBox().ShowToast(kShopClosedTips);
    return;
  }
  if (ui.IsUIActive(UIBoxType::Shop)) return;
  // Closing comes first, so the backdrop and the shop opened next are not closed with the rest.
  ui.CloseAll();
  ui.ShowBox(UIBoxType::Dim);
  ui.ShowBox(UIBoxType::Shop);
}

void HUDView::OnBtnMap_Clicked() {
  UIManager& ui = *Links.ui;
  if (!ui.HudClickedEnable) return;
  AudioPlayer::Play("Button");
  // A second tap closes the map and opens the main menu without the dim backdrop.
  if (ui.IsUIActive(UIBoxType::Map)) {
    ui.CloseAll();
    ui.ShowBox(UIBoxType::Main);
    return;
  }
  ui.CloseAll();
  ui.ShowBox(UIBoxType::Dim);
  ui.ShowBox(UIBoxType::Map);
}

}  // namespace sl
