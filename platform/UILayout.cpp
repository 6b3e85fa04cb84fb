/*
 * Turns a JSON description into a tree of UI objects, and such a tree back into JSON. Load reads a
 * file and hands its text to Parse, which hands the parsed JSON to Build. Build works in two
 * passes: ReadNode fills a tree of plain Node values and stops at the first error, then BuildNode
 * creates the objects from it. Because the first pass touches no scene object, a refused
 * description leaves the parent as it was. ToJson goes the other way through WriteNode, using the
 * member names that ReadNode knows.
 */
#include "platform/UILayout.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Assets.h"
#include "platform/Button.h"
#include "platform/Canvas.h"
#include "platform/Debug.h"
#include "platform/EmptyGraphic.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/JsonFields.h"
#include "platform/RectTransform.h"
#include "platform/Scene.h"
#include "platform/SpriteManager.h"
#include "platform/Text.h"

namespace sl {

using nlohmann::json;

namespace {

// Indexed by the numeric value of TextAnchor, both when reading and when writing, so the order
// must match that enum entry for entry. MiddleCenter, for example, is 4 in both.
constexpr const char* kAlignmentNames[] = {"UpperLeft",  "UpperCenter",  "UpperRight", "MiddleLeft", "MiddleCenter",
                                           "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};

// What one object of the description asks for, read and checked before
// anything is built.
struct GraphicDesc {
  Color color = Color::white();
  std::string material;
  bool raycastTarget = true;
  bool enabled = true;
};

struct ImageDesc : GraphicDesc {
  std::string sprite;  // "ATLAS/NAME" or empty
  bool preserveAspect = false;
};

struct TextDesc : GraphicDesc {
  std::string text;
  int fontSize = 32;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool richText = true;
};

struct CanvasDesc {
  int sortingOrder = 0;
  Vector2 referenceResolution{Canvas::kReferenceWidth, Canvas::kReferenceHeight};
  float matchWidthOrHeight = 0;
};

struct ButtonDesc {
  bool interactable = true;
  bool enabled = true;
};

// One object of the layout, with its children held by value. An optional that has a value means
// the component is to be added, even if all its settings are defaults. An object that gives only a
// name becomes a 100 by 100 rectangle anchored at the centre of its parent.
struct Node {
  std::string name;
  bool active = true;
  Vector2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, pivot{0.5f, 0.5f};
  Vector2 anchoredPosition{0, 0}, sizeDelta{100, 100}, scale{1, 1};
  std::optional<CanvasDesc> canvas;
  std::optional<ImageDesc> image;
  std::optional<TextDesc> text;
  std::optional<GraphicDesc> emptyGraphic;
  std::optional<ButtonDesc> button;
  std::vector<Node> children;
};

// Every member of a description is optional.
using Reader = JsonFields;
constexpr auto kOptional = JsonFields::Need::Optional;

// Reads the members that images and texts share. The caller runs OnlyKnown first with its own full
// list, so a member added here must be added to both lists as well.
bool ReadGraphic(Reader& r, GraphicDesc& g) {
  return r.Colour("color", g.color, kOptional) && r.String("material", g.material, kOptional) &&
         r.Bool("raycastTarget", g.raycastTarget, kOptional) && r.Bool("enabled", g.enabled, kOptional);
}

bool ReadImage(Reader& r, ImageDesc& d) {
  if (!r.OnlyKnown({"sprite", "color", "material", "raycastTarget", "preserveAspect", "enabled"})) return false;
  if (!ReadGraphic(r, d) || !r.String("sprite", d.sprite, kOptional) ||
      !r.Bool("preserveAspect", d.preserveAspect, kOptional))
    return false;
  if (!d.sprite.empty()) {
    // Only the first slash separates the two parts, so "A/B/C" means sprite "B/C" of atlas "A".
    // "/B" and "A/" are refused because one part would be empty.
    const size_t slash = d.sprite.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == d.sprite.size())
      return r.Fail("sprite", "must be \"ATLAS/NAME\"");
  }
  return true;
}

bool ReadText(Reader& r, TextDesc& d) {
  if (!r.OnlyKnown({"text", "fontSize", "alignment", "color", "richText", "raycastTarget", "material", "enabled"}))
    return false;
  std::string alignment;
  if (!ReadGraphic(r, d) || !r.String("text", d.text, kOptional) ||
      !r.Int("fontSize", d.fontSize, 1, 4096, kOptional) || !r.Bool("richText", d.richText, kOptional) ||
      !r.String("alignment", alignment, kOptional))
    return false;
  // Asking whether the member is there keeps the default for a missing alignment, while an empty
  // string that was written out is still refused as an unknown name.
  if (r.Has("alignment")) {
    bool found = false;
    for (int i = 0; i < 9 && !found; ++i)
      if (alignment == kAlignmentNames[i]) {
        d.alignment = static_cast<TextAnchor>(i);
        found = true;
      }
    if (!found)
      return r.Fail("alignment", "must be a TextAnchor name such as \"MiddleCenter\", not \"" + alignment + "\"");
  }
  return true;
}

// Reads one object and, by recursion, its children into node. On false, error holds the message
// and node may be half filled, so the caller must drop it.
bool ReadNode(const json& data, const std::string& where, int depth, Node& node, std::string& error) {
  // The root is at depth 0, so depths up to and including kMaxDepth pass. Testing before anything
  // else bounds the recursion whatever the input.
  if (depth > UILayout::kMaxDepth) {
    error = where + ": nested deeper than " + std::to_string(UILayout::kMaxDepth) + " levels";
    return false;
  }
  if (!data.is_object()) {
    error = where + ": an object description must be a JSON object";
    return false;
  }
  // Until the name is known, messages name the place in the parent.
  Reader first(data, where, error);
  // The name is the exception to the optional members: without it the read fails.
  const json* name = first.Get("name");
  if (!name) return false;
  // A slash is refused because names are joined with '/' into the paths that messages show.
  if (!name->is_string() || name->get<std::string>().empty() ||
      name->get<std::string>().find('/') != std::string::npos)
    return first.Fail("name", "must be a non-empty string without '/'");
  node.name = name->get<std::string>();
  // For a child, where looks like "Panel.children[2]". Cutting at the last dot leaves "Panel", and
  // a child named "Title" gets the path "Panel/Title". Dots inside a parent's name do no harm, as
  // the last one is that before "children".
  const std::string path = depth == 0 ? node.name : where.substr(0, where.rfind('.')) + "/" + node.name;
  Reader r(data, path, error);
  if (!r.OnlyKnown({"name", "active", "anchorMin", "anchorMax", "pivot", "anchoredPosition", "sizeDelta", "scale",
                   "canvas", "image", "text", "emptyGraphic", "button", "children"}))
    return false;
  if (!r.Bool("active", node.active, kOptional) || !r.Vec2("anchorMin", node.anchorMin, kOptional) ||
      !r.Vec2("anchorMax", node.anchorMax, kOptional) || !r.Vec2("pivot", node.pivot, kOptional) ||
      !r.Vec2("anchoredPosition", node.anchoredPosition, kOptional) ||
      !r.Vec2("sizeDelta", node.sizeDelta, kOptional) || !r.Vec2("scale", node.scale, kOptional))
    return false;
  // The optional is filled inside the callback, and BuildNode goes by its presence alone. The same
  // pattern serves the image, text, emptyGraphic and button members below.
  if (!r.Object("canvas", [&](Reader& c) {
        CanvasDesc& d = node.canvas.emplace();
        return c.OnlyKnown({"sortingOrder", "referenceResolution", "matchWidthOrHeight"}) &&
               c.Int("sortingOrder", d.sortingOrder, -32768, 32767, kOptional) &&
               c.Size("referenceResolution", d.referenceResolution, JsonFields::kBound, kOptional) &&
               c.Number("matchWidthOrHeight", d.matchWidthOrHeight, 0, 1, kOptional);
      },
      kOptional))
    return false;
  if (!r.Object("image", [&](Reader& c) { return ReadImage(c, node.image.emplace()); }, kOptional)) return false;
  if (!r.Object("text", [&](Reader& c) { return ReadText(c, node.text.emplace()); }, kOptional)) return false;
  // Only two of the GraphicDesc members may be given here; colour and material keep their defaults
  // and are applied with them.
  if (!r.Object("emptyGraphic", [&](Reader& c) {
        GraphicDesc& d = node.emptyGraphic.emplace();
        return c.OnlyKnown({"raycastTarget", "enabled"}) && c.Bool("raycastTarget", d.raycastTarget, kOptional) &&
               c.Bool("enabled", d.enabled, kOptional);
      },
      kOptional))
    return false;
  // Each flag counts as 0 or 1, so an image together with a text gives 2 and is refused. WriteNode
  // relies on the same rule when it writes at most one graphic.
  if (int(node.image.has_value()) + int(node.text.has_value()) + int(node.emptyGraphic.has_value()) > 1)
    return r.FailAt(path, "carries more than one graphic: an object has one image, text or emptyGraphic");
  if (!r.Object("button", [&](Reader& c) {
        ButtonDesc& d = node.button.emplace();
        return c.OnlyKnown({"interactable", "enabled"}) && c.Bool("interactable", d.interactable, kOptional) &&
               c.Bool("enabled", d.enabled, kOptional);
      },
      kOptional))
    return false;
  if (const json* children = r.Get("children", kOptional)) {
    if (!children->is_array()) return r.Fail("children", "must be a list");
    // Sized once before the loop, so the reference each recursive call gets to its own element
    // stays valid while it is filled.
    node.children.resize(children->size());
    for (size_t i = 0; i < children->size(); ++i)
      if (!ReadNode((*children)[i], path + ".children[" + std::to_string(i) + "]", depth + 1, node.children[i], error))
        return false;
  }
  return true;
}

void ApplyGraphic(Graphic& g, const GraphicDesc& d) {
  g.SetColor(d.color);
  g.SetMaterial(d.material);
  g.SetRaycastTarget(d.raycastTarget);
  g.SetEnabled(d.enabled);
}

// Creates the object under parent, then its components, then its children in list order. It has no
// failure result, because ReadNode has already refused what cannot be built.
GameObject& BuildNode(const Node& node, GameObject& parent) {
  GameObject& obj = parent.AddChild(node.name);
  if (!node.active) obj.SetActive(false);
  RectTransform& rt = obj.AddComponent<RectTransform>();
  rt.SetAnchors(node.anchorMin, node.anchorMax);
  rt.SetPivot(node.pivot);
  rt.SetAnchoredPosition(node.anchoredPosition);
  rt.SetSizeDelta(node.sizeDelta);
  // The description has only x and y for scale, so z is fixed at 1.
  obj.SetLocalScale({node.scale.x, node.scale.y, 1});
  if (node.canvas) {
    Canvas& c = obj.AddComponent<Canvas>();
    c.SetSortingOrder(node.canvas->sortingOrder);
    c.SetReferenceResolution(node.canvas->referenceResolution);
    c.SetMatchWidthOrHeight(node.canvas->matchWidthOrHeight);
  }
  if (node.image) {
    Image& image = obj.AddComponent<Image>();
    ApplyGraphic(image, *node.image);
    image.SetPreserveAspect(node.image->preserveAspect);
    if (!node.image->sprite.empty()) {
      // The slash is certain to be found, as ReadImage refused a non-empty sprite without one.
      const size_t slash = node.image->sprite.find('/');
      image.SetSprite(node.image->sprite.substr(0, slash), node.image->sprite.substr(slash + 1));
      // A sprite that cannot be found is only logged, not treated as an error: the object stays
      // and the build goes on. ReadImage checks the form of the name, not whether the sprite
      // exists.
      if (!image.sprite()) Debug::Log("ui layout: " + obj.path() + ": no sprite " + node.image->sprite);
    }
  }
  if (node.text) {
    Text& text = obj.AddComponent<Text>();
    ApplyGraphic(text, *node.text);
    text.SetText(node.text->text);
    text.SetFontSize(node.text->fontSize);
    text.SetAlignment(node.text->alignment);
    text.SetSupportRichText(node.text->richText);
  }
  if (node.emptyGraphic) ApplyGraphic(obj.AddComponent<EmptyGraphic>(), *node.emptyGraphic);
  if (node.button) {
    Button& button = obj.AddComponent<Button>();
    button.SetInteractable(node.button->interactable);
    button.SetEnabled(node.button->enabled);
  }
  for (const Node& child : node.children) BuildNode(child, obj);
  return obj;
}

json Vec(Vector2 v) { return json::array({v.x, v.y}); }
json ColorJson(Color c) { return json::array({c.r, c.g, c.b, c.a}); }

void WriteGraphic(json& out, const Graphic& g) {
  out["color"] = ColorJson(g.color());
  out["material"] = g.material();
  out["raycastTarget"] = g.raycastTarget();
  out["enabled"] = g.enabled();
}

// Writes values out even when they equal the defaults, so the result does not depend on what Node
// assumes for missing members.
json WriteNode(const GameObject& obj, int depth) {
  json out = json::object();
  out["name"] = obj.name();
  out["active"] = obj.activeSelf();
  // An object without a RectTransform gets no layout members. Building from that output gives it
  // one with Node's defaults, since BuildNode adds a RectTransform to every object.
  if (const auto* rt = obj.GetComponent<RectTransform>()) {
    out["anchorMin"] = Vec(rt->anchorMin());
    out["anchorMax"] = Vec(rt->anchorMax());
    out["pivot"] = Vec(rt->pivot());
    out["anchoredPosition"] = Vec(rt->anchoredPosition());
    out["sizeDelta"] = Vec(rt->sizeDelta());
  }
  out["scale"] = Vec({obj.localScale().x, obj.localScale().y});
  if (const auto* c = obj.GetComponent<Canvas>())
    out["canvas"] = {{"sortingOrder", c->sortingOrder()},
                     {"referenceResolution", Vec(c->referenceResolution())},
                     {"matchWidthOrHeight", c->matchWidthOrHeight()}};
  if (const auto* image = obj.GetComponent<Image>()) {
    json& j = out["image"];
    WriteGraphic(j, *image);
    // The member is left out when the image has no sprite, which reads back as the empty default.
    if (image->sprite()) j["sprite"] = image->spriteName();
    j["preserveAspect"] = image->preserveAspect();
  } else if (const auto* text = obj.GetComponent<Text>()) {
    json& j = out["text"];
    WriteGraphic(j, *text);
    j["text"] = text->text();
    j["fontSize"] = text->fontSize();
    j["alignment"] = kAlignmentNames[static_cast<int>(text->alignment())];
    j["richText"] = text->supportRichText();
  } else if (const auto* empty = obj.GetComponent<EmptyGraphic>()) {
    // WriteGraphic is not used here because ReadNode refuses colour and material on an
    // emptyGraphic.
    out["emptyGraphic"] = {{"raycastTarget", empty->raycastTarget()}, {"enabled", empty->enabled()}};
  }
  if (const auto* button = obj.GetComponent<Button>())
    out["button"] = {{"interactable", button->interactable()}, {"enabled", button->enabled()}};
  // Children below the depth limit are left out. The last level written is kMaxDepth, the deepest
  // that ReadNode accepts.
  if (obj.childCount() > 0 && depth < UILayout::kMaxDepth) {
    json& children = out["children"] = json::array();
    for (const auto& child : obj.children()) children.push_back(WriteNode(*child, depth + 1));
  }
  return out;
}

}  // namespace

// Returns the new root, or null with the reason in error. The error is cleared first, so after a
// success it is empty.
GameObject* UILayout::Build(const json& data, GameObject& parent, std::string& error) {
  error.clear();
  Node root;
  // "layout" stands for the root in messages until its name has been read.
  if (!ReadNode(data, "layout", 0, root, error)) return nullptr;
  Scene* scene = parent.scene();
  // Opened only after the read has succeeded, so a refused description never begins a build. There
  // is no early return before EndBuild, and a parent outside any scene skips both calls.
  if (scene) scene->BeginBuild();
  GameObject& built = BuildNode(root, parent);
  if (scene) scene->EndBuild();
  return &built;
}

GameObject* UILayout::Parse(std::string_view text, GameObject& parent, std::string& error) {
  json data;
  try {
    // Only the parsing is guarded: a syntax error becomes a message and a null result instead of
    // an exception reaching the caller.
    data = json::parse(text);
  } catch (const json::exception& e) {
    error = std::string("not valid JSON: ") + e.what();
    return nullptr;
  }
  return Build(data, parent, error);
}

GameObject* UILayout::Load(const std::string& relativePath, GameObject& parent, std::string& error) {
  std::string text;
  if (!Assets::ReadText(relativePath, text)) {
    error = relativePath + ": cannot be read";
    return nullptr;
  }
  GameObject* root = Parse(text, parent, error);
  // Puts the file in front of the inner message. A file "a.json" that holds just a list gives
  // "a.json: layout: an object description must be a JSON object".
  if (!root) error = relativePath + ": " + error;
  return root;
}

json UILayout::ToJson(const GameObject& root) { return WriteNode(root, 0); }

}  // namespace sl
