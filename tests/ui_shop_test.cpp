// The shop in the booted game: its two coin exchanges at the edge of what
// the coins pay for, repeated exchanges, their sounds, analytics and
// animations, and the way back to the main menu.
#include <gtest/gtest.h>

#include "platform/Animator.h"
#include "platform/RectTransform.h"
#include "platform/SpriteManager.h"
#include "render/DrawList.h"
#include "render/SceneRenderer.h"
#include "tests/reward_flight_probe.h"
#include "tests/ui_popup_fixture.h"

namespace sl {
namespace {

using test::PopupScreenTest;

// Drives the shop by clicks and reads the outcome from the game model, the recorded sounds and
// analytics, the animators and the drawn frame. The fixture's tests boot the game first, set the
// coins where an exchange needs them, and then open the shop over the dim backdrop. Logs are
// cleared shortly before the action under test, because booting and opening may leave entries of
// their own. The wiring test at the end needs no booted game: it wires the layout with one object
// taken out and reads the resulting message.
class ShopScreenTest : public PopupScreenTest {
 protected:
  static constexpr const char* kTrophyButton = "Panel/ExchangeTrophy/BtnExchange";
  static constexpr const char* kHpButton = "Panel/ExchangeHp/BtnExchange";

  // Shows the backdrop and the shop directly instead of through the bar's button. A failing ASSERT
  // leaves only this helper, so the calling test would still run on.
  void OpenShop() {
    ui().ShowBox(UIBoxType::Dim);
    ui().ShowBox(UIBoxType::Shop);
    ASSERT_TRUE(Shown(UIBoxType::Shop));
  }
  ShopView& shop() { return View<ShopView>(UIBoxType::Shop); }
};

TEST_F(ShopScreenTest, OpeningReportsTheShopVisit) {
  BootToHud();
  analytics->clear();
  OpenShop();
  // Comparing the whole list also catches a second report or an unrelated one, which a search for
  // the entry would let pass.
  EXPECT_EQ(*analytics, std::vector<std::string>{"shop shop_open=normal_shop"});
}

TEST_F(ShopScreenTest, AnExchangeCostsFiveHundredCoinsAndIsRefusedBelowThat) {
  // The rows sit on both sides of the price: 500 leaves 0, 499 is refused, and 750 leaves 250.
  // Refused rows have zero gains and no item.
  const struct {
    const char* button;
    int coins;
    bool paid;
    int trophyGain, levelGain;
    const char* item;
  } cases[] = {
      {kTrophyButton, 500, true, 500, 0, "trophy"}, {kTrophyButton, 499, false, 0, 0, ""},
      {kTrophyButton, 0, false, 0, 0, ""},          {kTrophyButton, 750, true, 500, 0, "trophy"},
      {kHpButton, 500, true, 0, 2, "hp"},           {kHpButton, 499, false, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " with " + std::to_string(c.coins) + " coins");
    // Every row expects to start at level 1. The fifth row buys two levels, so without a new
    // player the sixth would find level 3.
    NewPlayer();
    BootToHud();
    game().SetPlayerCoin(c.coins);
    // A starting amount other than zero tells adding from overwriting: a paid trophy row must end
    // at 40 + 500 = 540, not at 500.
    game().SetPlayerTrophy(40);
    OpenShop();
    analytics->clear();
    AudioPlayer::ClearPlayed();
    int coinEvents = 0, trophyEvents = 0;
    // The listeners are added after the coins and trophies are set, so only changes made by the
    // click reach the counters.
    GameEvent::PlayerCoinChange.Add(this, [&coinEvents] { ++coinEvents; });
    GameEvent::PlayerTrophyChange.Add(this, [&trophyEvents] { ++trophyEvents; });

    ExpectClick(UIBoxType::Shop, c.button);
    EXPECT_EQ(Played("Button"), 1);
    if (c.paid) {
      EXPECT_EQ(game().PlayerCoin(), c.coins - 500);
      EXPECT_EQ(coinEvents, 1) << "the heads-up counter follows";
      EXPECT_EQ(Played("Buy"), 1);
      EXPECT_EQ(*analytics, std::vector<std::string>{std::string("shop buy_item=") + c.item});
      EXPECT_FALSE(Shown(UIBoxType::Toast));
    } else {
      // A refusal has to leave no trace but the notice: the coins stay, no coin event is raised,
      // and neither the purchase sound nor a report appears.
      EXPECT_EQ(game().PlayerCoin(), c.coins);
      EXPECT_EQ(coinEvents, 0);
      EXPECT_EQ(Played("Buy"), 0);
      EXPECT_TRUE(analytics->empty());
      EXPECT_TRUE(Shown(UIBoxType::Toast));
      EXPECT_EQ(messageBox().ToastTips(), "Coin not enough!");
    }
    EXPECT_EQ(game().PlayerTrophy(), 40 + c.trophyGain);
    // The trophy event is tied to a real gain, so a paid heart exchange must raise none although
    // its coin event is raised.
    EXPECT_EQ(trophyEvents, c.trophyGain ? 1 : 0);
    EXPECT_EQ(game().PlayerLevel(), 1 + c.levelGain);
    EXPECT_TRUE(Shown(UIBoxType::Shop)) << "the shop stays open";
  }
}

TEST_F(ShopScreenTest, ExchangesRepeatWhileTheCoinsLast) {
  BootToHud();
  // Exactly two exchanges' worth: 1000 goes to 500 and then to 0, and the third click is the first
  // to be refused.
  game().SetPlayerCoin(1000);
  OpenShop();
  ExpectClick(UIBoxType::Shop, kTrophyButton);
  ExpectClick(UIBoxType::Shop, kTrophyButton);
  EXPECT_EQ(game().PlayerTrophy(), 1000);
  EXPECT_EQ(game().PlayerCoin(), 0);
  EXPECT_FALSE(Shown(UIBoxType::Toast));
  ExpectClick(UIBoxType::Shop, kTrophyButton);
  EXPECT_TRUE(Shown(UIBoxType::Toast));
  EXPECT_EQ(game().PlayerTrophy(), 1000);

  // Levels and the rest persist: a new start reads them back.
  game().SetPlayerCoin(1000);
  ui().HideBox(UIBoxType::Toast);
  ExpectClick(UIBoxType::Shop, kHpButton);
  ExpectClick(UIBoxType::Shop, kHpButton);
  Boot();
  // Two heart exchanges add two levels each to the first level, 1 + 2 + 2 = 5, and use up the
  // second 1000 coins. The test never asks for a save itself, yet the new start must find these
  // values.
  EXPECT_EQ(game().PlayerLevel(), 5);
  EXPECT_EQ(game().PlayerTrophy(), 1000);
  EXPECT_EQ(game().PlayerCoin(), 0);
}

TEST_F(ShopScreenTest, EachExchangeRestartsItsAnimationWithTheTrophyIcons) {
  BootToHud();
  // Enough for four exchanges at 500, as each of the two buttons is clicked twice.
  game().SetPlayerCoin(2000);
  OpenShop();
  ASSERT_NE(shop().RewardAnimator, nullptr);
  ASSERT_NE(shop().HpAnimator, nullptr);
  ASSERT_FALSE(shop().AnimationImage.empty());
  // Emptying the icons first makes the sprite check at the end meaningful: the trophy can only be
  // there if something set it after this point.
  for (Image* icon : shop().AnimationImage) icon->SetSprite(nullptr);

  const struct {
    const char* button;
    Animator* animator;
    const char* state;
  } cases[] = {{kTrophyButton, shop().RewardAnimator, "Win"}, {kHpButton, shop().HpAnimator, "Add"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    ExpectClick(UIBoxType::Shop, c.button);
    app->Step();
    EXPECT_TRUE(c.animator->IsInState(c.state));
    for (int f = 0; f < 20; ++f) app->Step();
    const float midway = c.animator->normalizedTime();
    EXPECT_GT(midway, 0.2f);
    // A second exchange plays its clip again from the start.
    ExpectClick(UIBoxType::Shop, c.button);
    app->Step();
    EXPECT_TRUE(c.animator->IsInState(c.state));
    // The bound is relative to the earlier reading. If midway was 0.4, a restarted clip must read
    // below 0.1, while one that simply ran on would be past 0.4.
    EXPECT_LT(c.animator->normalizedTime(), midway / 4);
  }
  for (Image* icon : shop().AnimationImage) EXPECT_EQ(icon->spriteName(), "GUI/Icon_ColorIcon_Trophy02_l");
}

// Bought trophies fly from the gained trophy to the heads-up counter, over
// the bar; the hearts of two levels rise out of the gained heart and fade.
// None covers the amount gained ("500", "Lv +2").
TEST_F(ShopScreenTest, ExchangesFlyTheirIconsFromWhatWasBought) {
  BootToHud();
  game().SetPlayerCoin(1000);
  OpenShop();
  // The hearts have no counter to land in, so their null entry becomes an empty optional and the
  // flight is checked without a target.
  const struct {
    const char* exchange;
    const char* animation;
    const char* counter;  // under the heads-up bar
  } cases[] = {{"Panel/ExchangeTrophy", "Panel/RewardAnimation", "BtnTrophy/Icon"},
               {"Panel/ExchangeHp", "Panel/HpAnimation", nullptr}};
  auto rectOf = [&](UIBoxType t, const std::string& path) {
    return At(t, path).GetComponent<RectTransform>()->WorldRect();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exchange);
    std::vector<Image*> icons;
    At(UIBoxType::Shop, c.animation).GetComponentsInChildren(icons);
    ASSERT_FALSE(icons.empty());
    const Rect picture = rectOf(UIBoxType::Shop, std::string(c.exchange) + "/IconGain");
    const Rect amount = rectOf(UIBoxType::Shop, std::string(c.exchange) + "/TxGain");
    ExpectClick(UIBoxType::Shop, std::string(c.exchange) + "/BtnExchange");
    // The click comes before the trace, and the probe receives the stepping as a callback so that
    // it can advance the game itself.
    const test::FlightTrace t = test::TraceFlight(icons, amount, 90, [this] { app->Step(); });
    test::ExpectFlight(t, icons.size(), picture,
                       c.counter ? std::optional<Rect>(rectOf(UIBoxType::Hud, c.counter)) : std::nullopt);
  }
  // The flying trophies draw over the heads-up bar they land in.
  game().SetPlayerCoin(500);
  // The two passes above spent all 1000 coins, hence the 500 added for this exchange.
  ExpectClick(UIBoxType::Shop, kTrophyButton);
  for (int f = 0; f < 30; ++f) app->Step();
  render::SceneRenderer renderer;
  render::DrawList list;
  renderer.Build(app->scene(), {720, 1280}, list);
  const Sprite* bar = SpriteManager::Instance().GetSprite("GUI", "Hud_Bar");
  const Sprite* trophy = SpriteManager::Instance().GetSprite("GUI", "Icon_ColorIcon_Trophy02_l");
  ASSERT_TRUE(bar && trophy);
  size_t barAt = 0, lastTrophy = 0;
  // A draw command is matched by its source rectangle in the atlas. Later matches overwrite
  // earlier ones, so both indexes end at the last draw of their sprite.
  for (size_t i = 0; i < list.cmds.size(); ++i) {
    if (list.cmds[i].type != render::CmdType::Sprite) continue;
    if (list.cmds[i].src == bar->rect) barAt = i;
    if (list.cmds[i].src == trophy->rect) lastTrophy = i;
  }
  // Commands later in the list are drawn on top. Should no trophy be drawn at all, its index stays
  // 0 and this comparison fails too.
  EXPECT_GT(lastTrophy, barAt);
}

TEST_F(ShopScreenTest, CloseReturnsToTheMainMenu) {
  BootToHud();
  OpenShop();
  AudioPlayer::ClearPlayed();
  ExpectClick(UIBoxType::Shop, "Panel/BtnClose");
  EXPECT_EQ(Played("Button"), 1);
  EXPECT_FALSE(Shown(UIBoxType::Shop));
  // The backdrop was shown by a call of its own, so closing the shop has to hide it as well or the
  // menu would stay covered.
  EXPECT_FALSE(Shown(UIBoxType::Dim));
  EXPECT_TRUE(Shown(UIBoxType::Main));
  EXPECT_TRUE(Shown(UIBoxType::Hud));
}

TEST(ShopWiringTest, AMissingPartIsNamed) {
  const struct {
    const char* remove;
    const char* reason;
  } cases[] = {
      {"Panel/ExchangeHp/BtnExchange", "Shop/Panel/ExchangeHp/BtnExchange: missing"},
      {"Panel/HpAnimation", "Shop/Panel/HpAnimation: missing"},
      {"Panel/ExchangeTrophy/IconGain", "Shop/Panel/ExchangeTrophy/IconGain: missing"},
      {"Panel/RewardAnimation/Icon0", "wired"},  // fewer icons are fine
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.remove);
    const std::string reason = test::WireWithout("ui/Shop.json", c.remove, &ShopView::Wire);
    // Searching for a part of the message leaves room for a longer path in front. The last row
    // looks for the success word, since wiring must accept a missing icon.
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
  }
}

}  // namespace
}  // namespace sl
