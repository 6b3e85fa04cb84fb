// Registry of the sprite atlases packaged under assets/SpriteAtlas. Each
// atlas is an image plus an index of named rectangles (NAME.json next to
// its image); screens fetch sprites by atlas and sprite name.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Math.h"

namespace sl {

struct Sprite {
  std::string atlas;  // atlas name
  std::string name;
  std::string image;  // image file of the atlas, relative to assets/
  Rect rect;          // pixels inside the image, origin top-left
};

struct SpriteAtlas {
  std::string name;
  std::string image;
  std::map<std::string, Sprite> sprites;
  const Sprite* GetSprite(const std::string& name) const;
};

class SpriteManager {
 public:
  static SpriteManager& Instance();

  // Loads every atlas of the resource folder; a bad index is skipped with a log line.
  void LoadFromResource();
  void Initialize() { LoadFromResource(); }
  void LoadFromAddressable(const std::string&) {}
  const Sprite* GetSprite(const std::string& rAtlasName, const std::string& rSpriteName) const;
  const Sprite* GetSprite(const std::string& rSpriteName) const;

  // Atlases in registration order.
  const std::vector<std::unique_ptr<SpriteAtlas>>& AtlasDict() const { return mAtlasDict; }

 private:
  SpriteManager() = default;
  std::vector<std::unique_ptr<SpriteAtlas>> mAtlasDict;
};

}  // namespace sl
