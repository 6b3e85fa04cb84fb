// Builds a UI object tree from a JSON description (screen layouts are scene
// data under assets/ui/), and writes a tree back in the same form. It knows
// only the generic widgets; screen components are attached by the code that
// wires the scene, finding objects by path.
//
// One object (every member but "name" is optional; defaults shown):
//   {
//     "name": "BtnShop",                     // no '/', not empty
//     "active": true,
//     "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "pivot": [0.5, 0.5],
//     "anchoredPosition": [0, 0], "sizeDelta": [100, 100], "scale": [1, 1],
//     "canvas": {"sortingOrder": 0},
//     "image": {"sprite": "GUI/Btn_Shop", "color": "#FFFFFFFF", "material": "",
//               "raycastTarget": true, "preserveAspect": false, "enabled": true},
//     "text": {"text": "", "fontSize": 32, "alignment": "UpperLeft", "color": "#FFFFFFFF",
//              "richText": true, "raycastTarget": true, "material": "", "enabled": true},
//     "emptyGraphic": {"raycastTarget": true, "enabled": true},
//     "button": {"interactable": true, "enabled": true},
//     "children": [ ... ]
//   }
// Colours are "#RRGGBB", "#RRGGBBAA" or [r, g, b, a] with 0..1 components.
// Alignment is a TextAnchor name ("MiddleCenter", ...). A sprite the
// registry does not hold leaves the image without one (with a log line).
// Every object gets a RectTransform; a button tints the object's graphic.
//
// Bad data (wrong types, unknown members, missing names, nesting deeper
// than kMaxDepth) builds nothing and gives a message naming the object path
// and member, e.g. "Hud/BtnShop.image.color must be a colour ...".
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace sl {

class GameObject;

class UILayout {
 public:
  static constexpr int kMaxDepth = 64;

  // Builds the tree under `parent`; its root, or nullptr with a message.
  // The tree wakes as a whole once built.
  static GameObject* Build(const nlohmann::json& data, GameObject& parent, std::string& error);
  static GameObject* Parse(std::string_view text, GameObject& parent, std::string& error);
  // Reads an asset file (path relative to assets/).
  static GameObject* Load(const std::string& relativePath, GameObject& parent, std::string& error);

  // The description of a built tree, in the form Build reads.
  static nlohmann::json ToJson(const GameObject& root);
};

}  // namespace sl
