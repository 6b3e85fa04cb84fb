/*
 * Turns the screen data and layout files into a live tree of screens, with the kScreens table
 * tying each screen's name to its wiring function and manager field. BuildUIScene checks the
 * drawing order into a ScreenData, makes the canvas and the root with its manager, loads every
 * layout, and only then wires the screens and fills the manager's fields. LinkScreens is a
 * separate pass over the finished tree, so it has to run after the build. The readers and the
 * build stop at the first problem, returning false with the reason in `error`.
 */
#include "ui/UIScene.h"

#include <algorithm>
#include <array>
#include <vector>
#include <nlohmann/json.hpp>

#include "platform/Assets.h"
#include "platform/Canvas.h"
#include "platform/RectTransform.h"
#include "platform/Scene.h"
#include "platform/SpriteManager.h"
#include "platform/UILayout.h"
#include "ui/BackupView.h"
#include "ui/CodeEntryView.h"
#include "ui/DailySignView.h"
#include "ui/DayCell.h"
#include "ui/GameView.h"
#include "ui/HUDView.h"
#include "ui/MainframeView.h"
#include "ui/MapCell.h"
#include "ui/MapRewardView.h"
#include "ui/MapView.h"
#include "ui/MessageBoxView.h"
#include "ui/RestoreAskView.h"
#include "ui/RewardAnimationView.h"
#include "ui/SafeArea.h"
#include "ui/SettingView.h"
#include "ui/ShopView.h"
#include "ui/ToastView.h"
#include "ui/TutorialView.h"
#include "ui/UIDimView.h"
#include "ui/UIManager.h"

namespace sl {

namespace {

using nlohmann::json;

constexpr const char* kScreensFile = "ui/Screens.json";
constexpr const char* kManagerFile = "scene/UIManager.json";
// Shared by the table and by BuildUIScene, which compares screen names with it to decide which one
// stays active.
constexpr const char* kRewardAnimation = "RewardAnimation";

// Every screen object: its name, its class's Wire, and its manager field
// (none for the settings, its backup and restore screens, and the reward
// animation).
struct ScreenEntry {
  // Serves three ways: the spelling drawOrder must use, the stem of the layout file ("Shop" loads
  // ui/Shop.json), and the name that layout's root object must carry.
  const char* name;
  bool (*wire)(GameObject&, std::string&);
  // A pointer to member, so the table can be constant and exist before any manager does;
  // BuildUIScene applies it to the real one.
  GameObject* UIManager::*field;
};

// One row per managed id plus the five screens without a field. A new id raises the size, so it
// needs a row here too: a missing row would leave a null name, which FindScreen would then compare
// against.
const std::array<ScreenEntry, kUIBoxTypeCount + 5> kScreens = {{
    {"Main", &MainframeView::Wire, &UIManager::UIMainframe},
    {"Shop", &ShopView::Wire, &UIManager::UIShop},
    {"MessageBox", &MessageBoxView::Wire, &UIManager::UIMessageBox},
    {"Toast", &ToastView::Wire, &UIManager::UIToast},
    {"Game", &GameView::Wire, &UIManager::UIGame},
    {"Dim", &UIDimView::Wire, &UIManager::UIDim},
    {"Map", &MapView::Wire, &UIManager::UIMap},
    {"Hud", &HUDView::Wire, &UIManager::UIHud},
    {"MapReward", &MapRewardView::Wire, &UIManager::UIMapReward},
    {"Tutorial", &TutorialView::Wire, &UIManager::UITutorial},
    {"DailySign", &DailySignView::Wire, &UIManager::UIDailySign},
    {"Setting", &SettingView::Wire, nullptr},
    {"Backup", &BackupView::Wire, nullptr},
    {"CodeEntry", &CodeEntryView::Wire, nullptr},
    {"RestoreAsk", &RestoreAskView::Wire, nullptr},
    {kRewardAnimation, &RewardAnimationView::Wire, nullptr},
}};

// Returns a pointer into kScreens itself, so two lookups of one name give the same address. The
// duplicate and completeness checks in ReadScreenData rely on that.
const ScreenEntry* FindScreen(const std::string& name) {
  for (const ScreenEntry& e : kScreens)
    if (name == e.name) return &e;
  return nullptr;
}

bool ReadJson(const char* relativePath, json& out, std::string& error) {
  return Assets::ReadJson(relativePath, out, error);
}

// The surface settings, the drawing order (each screen exactly once) and
// the heads-up bar's shop switch, from assets/ui/Screens.json.
struct ScreenData {
  // The initial values here stand when the file leaves out the canvas or hud member; drawOrder has
  // no such fallback.
  Vector2 referenceResolution{Canvas::kReferenceWidth, Canvas::kReferenceHeight};
  float matchWidthOrHeight = 0;
  std::vector<const ScreenEntry*> order;
  bool shopEnable = true;
};

bool ReadScreenData(ScreenData& out, std::string& error) {
  json data;
  if (!ReadJson(kScreensFile, data, error)) return false;
  const std::string where = std::string(kScreensFile) + ": ";
  // Unknown members are refused so that a misspelt optional one, such as "Canvas" for "canvas", is
  // reported instead of quietly leaving the defaults in force.
  for (auto it = data.begin(); it != data.end(); ++it)
    if (it.key() != "canvas" && it.key() != "drawOrder" && it.key() != "hud") {
      error = where + "unknown member \"" + it.key() + "\"";
      return false;
    }
  if (auto canvas = data.find("canvas"); canvas != data.end()) {
    const json& c = *canvas;
    // contains() is false on anything but an object, so both lookups are harmless before the
    // is_object test below.
    const json* size = c.contains("referenceResolution") ? &c["referenceResolution"] : nullptr;
    const json* match = c.contains("matchWidthOrHeight") ? &c["matchWidthOrHeight"] : nullptr;
    // Comparing the member count with the known members found exposes extras: referenceResolution
    // plus one stray key gives size 2 against 1, and is refused. An empty object passes and keeps
    // the defaults.
    if (!c.is_object() || c.size() != size_t(size != nullptr) + size_t(match != nullptr)) {
      error = where + "canvas takes referenceResolution and matchWidthOrHeight only";
      return false;
    }
    if (size) {
      // Both sides must be above 0 and at most 1e6; a larger value gets the same message as a
      // negative one.
      if (!size->is_array() || size->size() != 2 || !(*size)[0].is_number() || !(*size)[1].is_number() ||
          !((*size)[0].get<double>() > 0) || !((*size)[1].get<double>() > 0) ||
          (*size)[0].get<double>() > 1e6 || (*size)[1].get<double>() > 1e6) {
        error = where + "canvas.referenceResolution must be two positive numbers";
        return false;
      }
      out.referenceResolution = {(*size)[0].get<float>(), (*size)[1].get<float>()};
    }
    if (match) {
      if (!match->is_number() || !(match->get<double>() >= 0 && match->get<double>() <= 1)) {
        error = where + "canvas.matchWidthOrHeight must be a number from 0 to 1";
        return false;
      }
      out.matchWidthOrHeight = match->get<float>();
    }
  }
  auto order = data.find("drawOrder");
  if (order == data.end() || !order->is_array()) {
    error = where + "drawOrder must list the screens";
    return false;
  }
  for (const json& name : *order) {
    const ScreenEntry* entry = name.is_string() ? FindScreen(name.get<std::string>()) : nullptr;
    if (!entry) {
      error = where + "drawOrder names an unknown screen " + name.dump();
      return false;
    }
    // Entries are compared by address, which works because FindScreen hands out pointers into the
    // one table.
    for (const ScreenEntry* seen : out.order)
      if (seen == entry) {
        error = where + "drawOrder names " + entry->name + " twice";
        return false;
      }
    out.order.push_back(entry);
  }
  // Unknown and repeated names are already refused, so once this passes the order holds each table
  // row exactly once. A new row in kScreens therefore also needs its name in drawOrder.
  for (const ScreenEntry& e : kScreens)
    if (std::find(out.order.begin(), out.order.end(), &e) == out.order.end()) {
      error = where + "drawOrder lacks the screen " + e.name;
      return false;
    }
  if (auto hud = data.find("hud"); hud != data.end()) {
    // If hud is present it must hold exactly this one boolean: an empty object or a 1 in place of
    // true is an error, while leaving hud out keeps the shop enabled.
    if (!hud->is_object() || hud->size() != 1 || !hud->contains("IsShopEnable") ||
        !(*hud)["IsShopEnable"].is_boolean()) {
      error = where + "hud takes the one switch IsShopEnable (true or false)";
      return false;
    }
    out.shopEnable = (*hud)["IsShopEnable"].get<bool>();
  }
  return true;
}

// Appends straight to the manager's list, so entries before a bad one stay there on failure.
// Unlike drawOrder, the list may be empty or repeat a screen.
bool ReadStartList(UIManager& manager, std::string& error) {
  json data;
  if (!ReadJson(kManagerFile, data, error)) return false;
  auto list = data.find("StartShowUIType");
  if (list == data.end() || !list->is_array()) {
    error = "scene data UIManager lacks the StartShowUIType list";
    return false;
  }
  for (const json& entry : *list) {
    bool found = false;
    for (int i = 0; i < kUIBoxTypeCount && !found; ++i)
      if (entry.is_string() && entry.get<std::string>() == kUIBoxTypeNames[static_cast<size_t>(i)]) {
        // The index of the matching name becomes the id, so kUIBoxTypeNames must stay in the order
        // of the enum's values.
        manager.StartShowUIType.push_back(static_cast<UIBoxType>(i));
        found = true;
      }
    if (!found) {
      error = "scene data UIManager names an unknown screen " + entry.dump() + " in StartShowUIType";
      return false;
    }
  }
  return true;
}

}  // namespace

GameObject* FindScreenObject(GameObject& screen, std::string_view path, std::string& error) {
  GameObject* obj = screen.Find(path);
  if (!obj) error = screen.path() + "/" + std::string(path) + ": missing";
  return obj;
}

void LinkScreens(GameObject& root, const ScreenLinks& links) {
  std::vector<UIBoxBase*> screens;
  root.GetComponentsInChildren(screens);
  for (UIBoxBase* screen : screens) screen->Links = links;
  std::vector<DayCell*> days;
  root.GetComponentsInChildren(days);
  for (DayCell* day : days) day->Links = links;
  std::vector<MapCell*> maps;
  root.GetComponentsInChildren(maps);
  for (MapCell* map : maps) map->Links = links;
  // Kept as a last loop so that every screen and cell already has its links when the first
  // Linked() runs; a hook may then reach into another screen.
  for (UIBoxBase* screen : screens) screen->Linked();
}

bool BuildUIScene(Scene& scene, SpriteManager& sprites, std::string& error) {
  ScreenData data;
  if (!ReadScreenData(data, error)) return false;

  // The screen data is checked before any object is made, so a bad Screens.json leaves the scene
  // untouched. A failure from here on returns with the objects made so far still in the scene.
  GameObject& canvasObj = scene.CreateObject("Canvas");
  Canvas& canvas = canvasObj.AddComponent<Canvas>();
  canvas.SetReferenceResolution(data.referenceResolution);
  canvas.SetMatchWidthOrHeight(data.matchWidthOrHeight);
  canvasObj.AddComponent<RectTransform>();

  GameObject& root = canvasObj.AddChild("UIRoot");
  root.AddComponent<RectTransform>().Stretch();
  root.AddComponent<SafeArea>();
  UIManager& manager = root.AddComponent<UIManager>();
  if (!ReadStartList(manager, error)) return false;

  // Layouts name their sprites, as scene data does: the atlases must be in
  // before the first layout is built (the start-up's own load adds nothing).
  sprites.LoadFromResource();
  // Every layout first, so a screen's Wire may find the screens beside it.
  std::vector<std::pair<const ScreenEntry*, GameObject*>> built;
  // Loading in drawOrder sequence puts the screens under the root in the order they are to be
  // drawn.
  for (const ScreenEntry* entry : data.order) {
    const std::string file = std::string("ui/") + entry->name + ".json";
    GameObject* screen = UILayout::Load(file, root, error);
    if (!screen) return false;
    if (screen->name() != entry->name) {
      error = file + ": the layout's root is \"" + screen->name() + "\", not \"" + entry->name + "\"";
      return false;
    }
    built.emplace_back(entry, screen);
  }
  for (auto& [entry, screen] : built) {
    if (!entry->wire(*screen, error)) {
      // Puts the screen's name before the reason from its Wire, giving for example "screen Hud:
      // Hud/BtnShop: missing".
      error = std::string("screen ") + entry->name + ": " + error;
      return false;
    }
    if (entry->field) manager.*(entry->field) = screen;
    // Looked up after wiring, since a screen's component is added by its Wire; screens without a
    // HUDView give null and are passed over.
    if (auto* hud = screen->GetComponent<HUDView>()) hud->IsShopEnable = data.shopEnable;
    // Screens come up hidden; the manager shows the start list. The reward
    // animation listens from its start on, so it is up from launch.
    screen->SetActive(entry->name == std::string(kRewardAnimation));
  }
  return true;
}

}  // namespace sl
