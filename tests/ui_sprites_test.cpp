// The shipped sprite atlas "GUI": every sprite the screens list and the game
// code names is registered with a rectangle inside the atlas image, no two
// sprites share pixels, and lookups in the wrong or an unknown atlas give none.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/GameConst.h"
#include "platform/Assets.h"
#include "platform/SpriteManager.h"
#include "tests/TestSupport.h"

namespace sl {
namespace {

// Compares the sprite table held by the shared SpriteManager with what is read straight from the
// shipped files: the size in the PNG header, the rectangles in the JSON index and the names in the
// text list. The fixture must switch the asset root before it loads, and afterwards it restores
// the root without unloading sprites. One test loads a second atlas from a temporary folder on top
// of the shipped one, to show that lookups stay within the atlas asked for.
const std::string kShipped = SWIPELEGION_SOURCE_ASSETS;

// The sizes count only when ok is true; it stays false for a short file, a wrong header or a zero
// side.
struct PngSize {
  bool ok = false;
  uint32_t width = 0, height = 0;
};

// Width and height from the IHDR chunk that follows the PNG signature.
PngSize ReadPngSize(const std::string& bytes) {
  static const std::string kSignature("\x89PNG\r\n\x1a\n", 8);
  PngSize s;
  // 24 bytes cover the 8 of the signature, the chunk's length and type at 4 each, and the two
  // 4-byte sizes. The length test comes first, so the reads at 16 and 20 stay in range.
  if (bytes.size() < 24 || bytes.compare(0, 8, kSignature) != 0 || bytes.compare(12, 4, "IHDR") != 0) return s;
  auto be32 = [&](size_t at) {
    // Each char goes through uint8_t before widening, otherwise a byte of 0x80 or more could be
    // sign-extended and spoil the higher bits. The bytes 00 00 08 00 give 2048.
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
  };
  s.width = be32(16);
  s.height = be32(20);
  s.ok = s.width > 0 && s.height > 0;
  return s;
}

std::vector<std::string> ListedNames() {
  std::vector<std::string> names;
  // A file that cannot be opened ends the loop at once and yields an empty list, which the caller
  // has to reject.
  std::ifstream in(kShipped + "/SpriteAtlas/names.txt");
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (!line.empty()) names.push_back(line);
  }
  return names;
}

// Names the game code looks up by itself, whatever the layouts list.
std::vector<std::string> CodeNames() {
  std::vector<std::string> names = {"Icon_ColorIcon_Trophy02_l", "itemicon_coin_gold_dollar", "Icon_Heart",
                                    "Icon_ColorIcon_Map01",      "DailyFrame01_s_Blue1",      "DailyFrame01_s_Blue2",
                                    "DailyFrame01_n_Gray1",      "DailyFrame01_n_Gray2"};
  // One sprite per entry of MapNames, numbered from map0, so a map added there needs its picture
  // in the atlas too.
  for (size_t i = 0; i < GameConst::MapNames.size(); ++i) names.push_back("map" + std::to_string(i));
  return names;
}

class UiSpritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mOldRoot = Assets::Root();
    Assets::SetRoot(kShipped);
    SpriteManager::Instance().LoadFromResource();
  }
  void TearDown() override { Assets::SetRoot(mOldRoot); }

  // The pointer belongs to the SpriteManager, and null means that no atlas of exactly this name is
  // registered.
  static const SpriteAtlas* Gui() {
    for (const auto& a : SpriteManager::Instance().AtlasDict())
      if (a->name == "GUI") return a.get();
    return nullptr;
  }

  std::string mOldRoot;
};

TEST_F(UiSpritesTest, TheShippedAtlasIsRegisteredAsGuiWithItsImage) {
  const SpriteAtlas* gui = Gui();
  ASSERT_NE(gui, nullptr);
  EXPECT_EQ(gui->image, "SpriteAtlas/GUI.png");
  const PngSize png = ReadPngSize(test::ReadAll(kShipped + "/" + gui->image));
  ASSERT_TRUE(png.ok) << "not a PNG: " << gui->image;
  EXPECT_LE(png.width, 2048u);
  EXPECT_LE(png.height, 2048u);

  // Every sprite of the index file is registered, with the rectangle the file gives.
  const auto index = nlohmann::json::parse(test::ReadAll(kShipped + "/SpriteAtlas/GUI.json"), nullptr, false);
  // With exceptions turned off, a broken file parses to a discarded value, which is no object. The
  // order matters: the index is const, so "sprites" may be accessed only once it is known to
  // exist.
  ASSERT_TRUE(index.is_object() && index.contains("sprites") && index["sprites"].is_object());
  // Equal counts, together with finding every indexed name below, rule out registered sprites that
  // the file does not list.
  EXPECT_EQ(gui->sprites.size(), index["sprites"].size());
  for (const auto& [name, r] : index["sprites"].items()) {
    const Sprite* s = SpriteManager::Instance().GetSprite("GUI", name);
    ASSERT_NE(s, nullptr) << name;
    EXPECT_EQ(s->rect, Rect(r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>())) << name;
  }
}

TEST_F(UiSpritesTest, EveryListedAndCodeNamedSpriteLiesInsideTheImage) {
  const PngSize png = ReadPngSize(test::ReadAll(kShipped + "/SpriteAtlas/GUI.png"));
  ASSERT_TRUE(png.ok);
  const std::vector<std::string> listed = ListedNames();
  ASSERT_FALSE(listed.empty()) << "names.txt is missing or empty";
  std::vector<std::string> names = CodeNames();
  names.insert(names.end(), listed.begin(), listed.end());
  for (const std::string& name : names) {
    const Sprite* s = SpriteManager::Instance().GetSprite("GUI", name);
    ASSERT_NE(s, nullptr) << "no sprite " << name << " in GUI: run scripts/make_art.py";
    EXPECT_EQ(s->atlas, "GUI");
    const Rect& r = s->rect;
    EXPECT_GT(r.width, 0) << name;
    EXPECT_GT(r.height, 0) << name;
    EXPECT_GE(r.x, 0) << name;
    EXPECT_GE(r.y, 0) << name;
    // The far edge may touch the border: in an image 2048 wide, a sprite at 2040 with width 8
    // still fits.
    EXPECT_LE(r.x + r.width, float(png.width)) << name;
    EXPECT_LE(r.y + r.height, float(png.height)) << name;
  }
}

TEST_F(UiSpritesTest, NoTwoSpritesShareAPixel) {
  const SpriteAtlas* gui = Gui();
  ASSERT_NE(gui, nullptr);
  std::vector<const Sprite*> all;
  for (const auto& [name, s] : gui->sprites) all.push_back(&s);
  // Starting the inner loop at i + 1 visits each pair once and never compares a sprite with
  // itself.
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i + 1; j < all.size(); ++j) {
      const Rect& a = all[i]->rect;
      const Rect& b = all[j]->rect;
      // Sprites that only touch count as apart: one from 0 with width 4 ends at 4, where the next
      // may begin. A gap along either axis is enough.
      const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                         b.y + b.height <= a.y;
      EXPECT_TRUE(apart) << all[i]->name << " overlaps " << all[j]->name;
    }
}

TEST_F(UiSpritesTest, ASpriteOnlyAnotherAtlasHoldsIsNoneInGui) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.file("SpriteAtlas"));
  std::ofstream(dir.file("SpriteAtlas/UiSpritesTestOther.json"))
      << R"({"image": "Other.png", "sprites": {"UiSpritesTestOnlyElsewhere": [0, 0, 4, 4],
                                                "Icon_Heart": [1, 2, 3, 4]}})";
  // Loading from the temporary root adds to what SetUp loaded; the GUI lookups below rely on the
  // shipped atlas still being there.
  Assets::SetRoot(dir.path());
  SpriteManager::Instance().LoadFromResource();

  // The other atlas is registered and holds the name ...
  const Sprite* elsewhere = SpriteManager::Instance().GetSprite("UiSpritesTestOther", "UiSpritesTestOnlyElsewhere");
  ASSERT_NE(elsewhere, nullptr);
  // Without an atlas name the sprite is found, so the null from GUI below comes from naming the
  // atlas and not from a failed load.
  ASSERT_NE(SpriteManager::Instance().GetSprite("UiSpritesTestOnlyElsewhere"), nullptr);
  // ... but a lookup in GUI does not fall through to it.
  EXPECT_EQ(SpriteManager::Instance().GetSprite("GUI", "UiSpritesTestOnlyElsewhere"), nullptr);
  // A name both hold comes from the atlas asked for.
  const Sprite* heart = SpriteManager::Instance().GetSprite("GUI", "Icon_Heart");
  ASSERT_NE(heart, nullptr);
  EXPECT_EQ(heart->atlas, "GUI");
  // The temporary atlas gives its heart this rectangle, so meeting it here would mean that the
  // later load had replaced the shipped sprite.
  EXPECT_NE(heart->rect, Rect(1, 2, 3, 4));
}

TEST_F(UiSpritesTest, AnAtlasNeverLoadedGivesNone) {
  // Icon_Heart does exist in GUI, so only the atlas name can make these lookups fail. A different
  // case, a file ending or a folder in front must not match.
  for (const char* atlas : {"NoSuchAtlas", "", "gui", "GUI.json", "SpriteAtlas/GUI"})
    EXPECT_EQ(SpriteManager::Instance().GetSprite(atlas, "Icon_Heart"), nullptr) << '"' << atlas << '"';
}

}  // namespace
}  // namespace sl
