/*
 * Turns the JSON description of the merge board into scene objects in two stages: first the whole
 * description is read and checked into plain structs, then the objects are made from them. The
 * file-reading BuildBoardScene fetches scene/Board.json and hands it to the overload that does the
 * work. There ReadBoard pulls the fields through the Fields reader and passes the nested objects
 * to ReadBlock and ReadBackground, stopping at the first failure with a message that names the
 * field. The scene is touched only after every check has passed. The tile's look ends up in a
 * shared constant object that the tile template keeps for as long as it makes tiles.
 */
#include "board/BoardScene.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>

#include "board/Game2048Manager.h"
#include "platform/Animator.h"
#include "platform/AnimatorController.h"
#include "platform/Assets.h"
#include "platform/Scene.h"
#include "platform/SpriteRenderer.h"
#include "platform/TextMesh.h"

namespace sl {
namespace {

using nlohmann::json;

// How a tile looks; shared by every copy the template makes.
struct BlockLook {
  std::string faceSprite;
  Vector2 faceSize;
  int faceOrder = 0;
  Color labelColor;
  float labelFontSize = 0;
  int labelOrder = 0;
  // Shared rather than copied: each tile's Animator is given this same controller.
  std::shared_ptr<const AnimatorController> animator;
};

// The backdrop picture and the one cell picture that is repeated for each cell of the grid.
struct BackgroundLook {
  std::string sprite;
  Color color;
  Vector2 position;
  Vector2 size;
  int order = 0;
  std::string cellSprite;
  Color cellColor;
  Vector2 cellSize;
  int cellOrder = 0;
};

// Everything ReadBoard extracts. background holds read values only when hasBackground is true.
struct BoardData {
  Vector2Int gridSize;
  Vector2 gridStartPosition;
  // Step between neighbouring cells, the same along x and y, counted from gridStartPosition, which
  // is the place of cell (0, 0).
  float gridDistance = 0;
  float checkDistance = 0;
  BlockLook block;
  bool hasBackground = false;
  BackgroundLook background;
};

// Reads the members of one JSON object; each failure names "<where>.<key>".
class Fields {
 public:
  // Keeps references to the JSON object and the error string, so both must outlive the reader;
  // only the prefix is its own. With the prefix "Block." a lost key reads "Block.FaceSize is
  // missing".
  Fields(const json& obj, std::string where, std::string& error) : mObj(obj), mWhere(std::move(where)), mError(error) {}

  // Fails on members outside `known`, so a misspelt key is not silently ignored.
  bool OnlyKnown(std::initializer_list<const char*> known) {
    for (auto& [key, value] : mObj.items()) {
      bool found = false;
      for (const char* k : known) found = found || key == k;
      if (!found) return Fail(key, "is not a known field");
    }
    return true;
  }
  const json* Get(const char* key) {
    auto it = mObj.find(key);
    if (it == mObj.end()) {
      Fail(key, "is missing");
      return nullptr;
    }
    return &*it;
  }
  bool Has(const char* key) const { return mObj.contains(key); }
  // The limits are tested on the double before it is narrowed, so the cast stays within float's
  // range. On failure out keeps its old value.
  bool Float(const char* key, float& out, float min) {
    const json* v = Get(key);
    if (!v) return false;
    if (!v->is_number()) return Fail(key, "must be a number");
    const double d = v->get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 1e9) return Fail(key, "must be a finite number");
    if (d < min) return Fail(key, "must be at least " + Text(min));
    out = static_cast<float>(d);
    return true;
  }
  bool Positive(const char* key, float& out) {
    if (!Float(key, out, 0)) return false;
    // Tested after narrowing, so a number like 1e-50, which becomes 0 as a float, is refused too.
    // A refused zero has already been written to out.
    if (out <= 0) return Fail(key, "must be above 0");
    return true;
  }
  bool Int(const char* key, int& out) {
    const json* v = Get(key);
    if (!v) return false;
    // The library stores unsigned and signed integers apart, so each kind is compared in its own
    // type. Read as int64_t straight away, 18446744073709551615 would turn into -1 and pass. A
    // value written as 4.0 is a float to the library and is refused.
    if (!v->is_number_integer() || (v->is_number_unsigned() && v->get<uint64_t>() > INT32_MAX) ||
        (!v->is_number_unsigned() && (v->get<int64_t>() < INT32_MIN || v->get<int64_t>() > INT32_MAX)))
      return Fail(key, "must be a 32-bit integer");
    out = static_cast<int>(v->get<int64_t>());
    return true;
  }
  bool String(const char* key, std::string& out) {
    const json* v = Get(key);
    if (!v) return false;
    if (!v->is_string()) return Fail(key, "must be a string");
    out = v->get<std::string>();
    return true;
  }
  bool Colour(const char* key, Color& out) {
    std::string text;
    if (!String(key, text)) return false;
    if (!Color::TryParseHtml(text.c_str(), out)) return Fail(key, "must be a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
    return true;
  }
  // [x, y] of finite numbers; sizes must be above 0.
  bool Pair(const char* key, Vector2& out, bool positive) {
    const json* v = Get(key);
    if (!v) return false;
    if (!v->is_array() || v->size() != 2 || !(*v)[0].is_number() || !(*v)[1].is_number())
      return Fail(key, "must be a pair of numbers [x, y]");
    const double x = (*v)[0].get<double>(), y = (*v)[1].get<double>();
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e9 || std::fabs(y) > 1e9)
      return Fail(key, "must hold finite numbers");
    if (positive && (x <= 0 || y <= 0)) return Fail(key, "must hold sizes above 0");
    out = {static_cast<float>(x), static_cast<float>(y)};
    return true;
  }
  bool IntPair(const char* key, Vector2Int& out) {
    const json* v = Get(key);
    if (!v) return false;
    if (!v->is_array() || v->size() != 2 || !(*v)[0].is_number_integer() || !(*v)[1].is_number_integer())
      return Fail(key, "must be a pair of integers [columns, rows]");
    // An unsigned value too big for int64_t comes out negative here and so still fails the lower
    // bound below.
    const int64_t x = (*v)[0].get<int64_t>(), y = (*v)[1].get<int64_t>();
    if (x < 0 || y < 0 || x > 64 || y > 64) return Fail(key, "must hold counts from 0 to 64");
    out = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
    return true;
  }
  // Always returns false, so a check can report and leave in one return statement.
  bool Fail(const std::string& key, const std::string& what) {
    mError = mWhere + key + " " + what;
    return false;
  }

 private:
  static std::string Text(float f) {
    // to_string writes six decimals: 2.500000 is cut to 2.5, and 10.000000 to "10." and then to
    // 10. The zeros before the point survive because the loop stops at the point.
    std::string s = std::to_string(f);
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  }
  const json& mObj;
  std::string mWhere;
  std::string& mError;
};

bool ReadBlock(const json& obj, BlockLook& out, std::string& error) {
  if (!obj.is_object()) {
    error = "Block must be an object";
    return false;
  }
  Fields f(obj, "Block.", error);
  if (!f.OnlyKnown({"FaceSprite", "FaceSize", "FaceSortingOrder", "LabelColor", "LabelFontSize",
                    "LabelSortingOrder", "Animator"}) ||
      !f.String("FaceSprite", out.faceSprite) || !f.Pair("FaceSize", out.faceSize, true) ||
      !f.Int("FaceSortingOrder", out.faceOrder) || !f.Colour("LabelColor", out.labelColor) ||
      !f.Positive("LabelFontSize", out.labelFontSize) || !f.Int("LabelSortingOrder", out.labelOrder))
    return false;
  const json* animator = f.Get("Animator");
  if (!animator) return false;
  std::string why;
  // The parser's reason goes to a separate string so that the field's name can be put before it.
  out.animator = AnimatorController::FromJson(*animator, why);
  if (!out.animator) {
    error = "Block.Animator: " + why;
    return false;
  }
  // BasicBlock::DoMerge fires the trigger "merge" by name on each upgrade, so a controller without
  // it, or with a parameter of another type under that name, is refused at load.
  const int merge = out.animator->FindParameter("merge");
  if (merge < 0 || out.animator->parameters[static_cast<size_t>(merge)].type != AnimatorParameterType::Trigger) {
    error = "Block.Animator needs a trigger parameter \"merge\"";
    return false;
  }
  return true;
}

// The backdrop as a whole is optional, but once present it needs all of its fields. Position may
// be negative; both sizes may not.
bool ReadBackground(const json& obj, BackgroundLook& out, std::string& error) {
  if (!obj.is_object()) {
    error = "Background must be an object";
    return false;
  }
  Fields f(obj, "Background.", error);
  return f.OnlyKnown({"Sprite", "Color", "Position", "Size", "SortingOrder", "CellSprite", "CellColor", "CellSize",
                      "CellSortingOrder"}) &&
         f.String("Sprite", out.sprite) && f.Colour("Color", out.color) && f.Pair("Position", out.position, false) &&
         f.Pair("Size", out.size, true) && f.Int("SortingOrder", out.order) && f.String("CellSprite", out.cellSprite) &&
         f.Colour("CellColor", out.cellColor) && f.Pair("CellSize", out.cellSize, true) &&
         f.Int("CellSortingOrder", out.cellOrder);
}

bool ReadBoard(const json& data, BoardData& out, std::string& error) {
  if (!data.is_object()) {
    error = "board data must be a JSON object of fields";
    return false;
  }
  Fields f(data, "", error);
  // "Note" is accepted but never read, which leaves room for a remark in the data.
  if (!f.OnlyKnown({"Note", "GridSize", "GridStartPosition", "GridDistance", "CheckDistance", "Block", "Background"}) ||
      !f.IntPair("GridSize", out.gridSize) || !f.Pair("GridStartPosition", out.gridStartPosition, false) ||
      !f.Positive("GridDistance", out.gridDistance) || !f.Float("CheckDistance", out.checkDistance, 0))
    return false;
  // The saved layout covers exactly 4 by 4 cells.
  if (out.gridSize.x != Game2048Manager::kSavedGridSize || out.gridSize.y != Game2048Manager::kSavedGridSize)
    return f.Fail("GridSize", "must be [4, 4]: the saved board layout covers 4 columns by 4 rows");
  const json* block = f.Get("Block");
  if (!block || !ReadBlock(*block, out.block, error)) return false;
  // Presence alone decides: a Background of null counts as present and fails as not being an
  // object.
  out.hasBackground = f.Has("Background");
  return !out.hasBackground || ReadBackground(data.at("Background"), out.background, error);
}

SpriteRenderer& AddSprite(GameObject& obj, const std::string& sprite, Color color, Vector2 size, int order) {
  auto& r = obj.AddComponent<SpriteRenderer>();
  r.sprite = sprite;
  r.color = color;
  r.size = size;
  r.sortingOrder = order;
  return r;
}

// The tile template: Body (Animator) with Face (SpriteRenderer) and Number (TextMesh).
Template MakeBlockTemplate(std::shared_ptr<const BlockLook> look) {
  // The lambda holds its own share of the look, so the template stays usable after the BoardData
  // it came from is gone. The order of the AddChild calls matters: BasicBlock finds Body, Face and
  // Number by child index, not by name, so Face must come before Number.
  return [look](GameObject& parent) -> GameObject& {
    GameObject& tile = parent.AddChild("Block");
    GameObject& body = tile.AddChild("Body");
    body.AddComponent<Animator>().SetController(look->animator);
    GameObject& face = body.AddChild("Face");
    AddSprite(face, look->faceSprite, Color::white(), look->faceSize, look->faceOrder);
    GameObject& number = body.AddChild("Number");
    auto& label = number.AddComponent<TextMesh>();
    label.color = look->labelColor;
    label.fontSize = look->labelFontSize;
    label.sortingOrder = look->labelOrder;
    return tile;
  };
}

void BuildBackground(GameObject& board, const BoardData& data) {
  const BackgroundLook& bg = data.background;
  GameObject& back = board.AddChild("Background");
  back.SetLocalPosition({bg.position.x, bg.position.y, 0});
  AddSprite(back, bg.sprite, bg.color, bg.size, bg.order);
  // Subtracting the backdrop's position cancels its offset. With a start x of -1.5, a distance of
  // 1 and a backdrop at 0.5, column 2 gets the local x 0, which is 0.5 on the board.
  for (int x = 0; x < data.gridSize.x; ++x)
    for (int y = 0; y < data.gridSize.y; ++y) {
      GameObject& cell = back.AddChild("Cell_" + std::to_string(x) + "_" + std::to_string(y));
      // Cells are placed in board space; the backdrop is only their parent.
      cell.SetLocalPosition({data.gridStartPosition.x + data.gridDistance * static_cast<float>(x) - bg.position.x,
                             data.gridStartPosition.y + data.gridDistance * static_cast<float>(y) - bg.position.y, 0});
      AddSprite(cell, bg.cellSprite, bg.cellColor, bg.cellSize, bg.cellOrder);
    }
}

}  // namespace

bool BuildBoardScene(Scene& scene, std::string& error) {
  json data;
  if (!Assets::ReadJson("scene/Board.json", data, error)) return false;
  if (!BuildBoardScene(scene, data, error)) {
    // Puts the data's name before the field's, as in "scene data Board: GridDistance must be above
    // 0".
    error = "scene data Board: " + error;
    return false;
  }
  return true;
}

bool BuildBoardScene(Scene& scene, const json& rData, std::string& error) {
  BoardData data;
  error.clear();
  // Must stay ahead of BeginBuild: bad data then leaves the scene as it was, and no return falls
  // between BeginBuild and EndBuild.
  if (!ReadBoard(rData, data, error)) return false;

  scene.BeginBuild();
  GameObject& board = scene.CreateObject("Board");
  auto& manager = board.AddComponent<Game2048Manager>();
  if (data.hasBackground) BuildBackground(board, data);
  GameObject& container = board.AddChild("Container");
  // Tiles made under an inactive container do not wake at once, which is why
  // BasicBlock::Initialize looks up its parts itself.
  container.SetActive(false);
  manager.Container = &container;
  // Moves the look out of data, so data.block must not be read after this.
  manager.BlockObj = MakeBlockTemplate(std::make_shared<const BlockLook>(std::move(data.block)));
  manager.GridSize = data.gridSize;
  manager.GridStartPosition = data.gridStartPosition;
  manager.GridDistance = data.gridDistance;
  manager.CheckDistance = data.checkDistance;
  scene.EndBuild();
  return true;
}

}  // namespace sl
