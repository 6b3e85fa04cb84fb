/*
 * Turns the JSON indexes in the SpriteAtlas folder into atlases held in one list, which both
 * lookups scan from the front. Returned sprites are pointers into that list, and a name that is
 * not found gives null.
 */
#include "platform/SpriteManager.h"

#include <nlohmann/json.hpp>

#include "platform/Assets.h"
#include "platform/Debug.h"

namespace sl {

SpriteManager& SpriteManager::Instance() {
  static SpriteManager instance;
  return instance;
}

const Sprite* SpriteAtlas::GetSprite(const std::string& spriteName) const {
  auto it = sprites.find(spriteName);
  return it == sprites.end() ? nullptr : &it->second;
}

void SpriteManager::LoadFromResource() {
  const std::string folder = "SpriteAtlas";
  for (const std::string& file : Assets::List(folder)) {
    // At least one character must stand before the extension: "a.json" gives the atlas name "a",
    // while ".json" is passed over. The size test also keeps the subtraction from wrapping on
    // short names.
    if (file.size() < 6 || file.substr(file.size() - 5) != ".json") continue;
    std::string name = file.substr(0, file.size() - 5);
    std::string text;
    if (!Assets::ReadText(folder + "/" + file, text)) continue;
    // With exceptions switched off, malformed text comes back as a discarded value, tested below.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("image") || !doc["image"].is_string() ||
        !doc.contains("sprites") || !doc["sprites"].is_object()) {
      Debug::Log("sprite atlas " + file + " is not an atlas index; skipped");
      continue;
    }
    bool duplicate = false;
    // This also makes a second load add nothing for names already registered.
    for (auto& a : mAtlasDict) duplicate = duplicate || a->name == name;
    if (duplicate) continue;  // the first atlas of a name wins
    auto atlas = std::make_unique<SpriteAtlas>();
    atlas->name = name;
    atlas->image = folder + "/" + doc["image"].get<std::string>();
    for (auto& [spriteName, r] : doc["sprites"].items()) {
      // A malformed rectangle drops only its own sprite; the rest of the atlas is kept.
      if (!r.is_array() || r.size() != 4 || !r[0].is_number() || !r[1].is_number() || !r[2].is_number() ||
          !r[3].is_number())
        continue;
      atlas->sprites[spriteName] = Sprite{name, spriteName, atlas->image,
                                          Rect{r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()}};
    }
    mAtlasDict.push_back(std::move(atlas));
  }
}

const Sprite* SpriteManager::GetSprite(const std::string& rAtlasName, const std::string& rSpriteName) const {
  for (auto& a : mAtlasDict)
    if (a->name == rAtlasName) return a->GetSprite(rSpriteName);
  return nullptr;
}

const Sprite* SpriteManager::GetSprite(const std::string& rSpriteName) const {
  // When two atlases share a sprite name, the one registered earlier answers.
  for (auto& a : mAtlasDict)
    if (const Sprite* s = a->GetSprite(rSpriteName)) return s;
  return nullptr;
}

}  // namespace sl
