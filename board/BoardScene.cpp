/*
 * Builds the merge board's objects in a scene from JSON. The data is first read and checked in
 * full into plain structs, and objects are made only after that succeeds, so bad data leaves the
 * scene untouched and puts the reason in the error string. The building step then makes the board
 * object with its manager, an optional backdrop with one sprite per cell, and a hidden container.
 * Tiles are not created here: the manager receives a template function that makes one tile per
 * call.
 */
#include "board/BoardScene.h"

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>

#include "board/Game2048Manager.h"
#include "platform/Animator.h"
#include "platform/AnimatorController.h"
#include "platform/Assets.h"
#include "platform/JsonFields.h"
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
  // Parsed once; all tiles hold the same read-only controller.
  std::shared_ptr<const AnimatorController> animator;
};

struct BackgroundLook {
  std::string sprite;
  Color color;
  // In board space, like the grid start, so it has to be subtracted when cells are placed under
  // the backdrop.
  Vector2 position;
  Vector2 size;
  int order = 0;
  std::string cellSprite;
  Color cellColor;
  Vector2 cellSize;
  int cellOrder = 0;
};

struct BoardData {
  Vector2Int gridSize;
  Vector2 gridStartPosition;
  float gridDistance = 0;
  float checkDistance = 0;
  BlockLook block;
  bool hasBackground = false;
  BackgroundLook background;
};

// Reads the fields in a chain that stops at the first failure, so the error tells of that one; out
// may then be half filled and must not be used.
bool ReadBlock(JsonFields& f, BlockLook& out, std::string& error) {
  if (!f.OnlyKnown({"FaceSprite", "FaceSize", "FaceSortingOrder", "LabelColor", "LabelFontSize",
                    "LabelSortingOrder", "Animator"}) ||
      !f.String("FaceSprite", out.faceSprite) || !f.Size("FaceSize", out.faceSize) ||
      !f.Int("FaceSortingOrder", out.faceOrder) || !f.Colour("LabelColor", out.labelColor) ||
      !f.Positive("LabelFontSize", out.labelFontSize) || !f.Int("LabelSortingOrder", out.labelOrder))
    return false;
  const json* animator = f.Get("Animator");
  if (!animator) return false;
  std::string why;
  out.animator = AnimatorController::FromJson(*animator, why);
  if (!out.animator) {
    error = "Block.Animator: " + why;
    return false;
  }
  // BasicBlock::DoMerge fires this trigger by name on an upgrade, so a controller without it is
  // refused at load. The test for a negative index must come first, as it guards the array access.
  const int merge = out.animator->FindParameter("merge");
  if (merge < 0 || out.animator->parameters[static_cast<size_t>(merge)].type != AnimatorParameterType::Trigger) {
    error = "Block.Animator needs a trigger parameter \"merge\"";
    return false;
  }
  return true;
}

bool ReadBackground(JsonFields& f, BackgroundLook& out) {
  return f.OnlyKnown({"Sprite", "Color", "Position", "Size", "SortingOrder", "CellSprite", "CellColor", "CellSize",
                      "CellSortingOrder"}) &&
         f.String("Sprite", out.sprite) && f.Colour("Color", out.color) && f.Vec2("Position", out.position) &&
         f.Size("Size", out.size) && f.Int("SortingOrder", out.order) && f.String("CellSprite", out.cellSprite) &&
         f.Colour("CellColor", out.cellColor) && f.Size("CellSize", out.cellSize) &&
         f.Int("CellSortingOrder", out.cellOrder);
}

bool ReadBoard(const json& data, BoardData& out, std::string& error) {
  if (!data.is_object()) {
    error = "board data must be a JSON object of fields";
    return false;
  }
  JsonFields f(data, "", error);
  // "Note" is accepted but never read, which lets the data carry a remark.
  if (!f.OnlyKnown({"Note", "GridSize", "GridStartPosition", "GridDistance", "CheckDistance", "Block", "Background"}) ||
      !f.IntPair("GridSize", out.gridSize, 0, 64) || !f.Vec2("GridStartPosition", out.gridStartPosition) ||
      !f.Positive("GridDistance", out.gridDistance) || !f.Number("CheckDistance", out.checkDistance, 0))
    return false;
  // The saved layout covers exactly 4 by 4 cells.
  if (out.gridSize.x != Game2048Manager::kSavedGridSize || out.gridSize.y != Game2048Manager::kSavedGridSize)
    return f.Fail("GridSize", "must be [4, 4]: the saved board layout covers 4 columns by 4 rows");
  if (!f.Object("Block", [&](JsonFields& bf) { return ReadBlock(bf, out.block, error); })) return false;
  // Kept apart because a missing backdrop is valid and leaves the struct at its defaults; one that
  // is present but malformed still fails the whole read.
  out.hasBackground = f.Has("Background");
  return f.Object("Background", [&](JsonFields& bf) { return ReadBackground(bf, out.background); },
                  JsonFields::kOptional);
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
  // The lambda holds its own share of the look, since it is called long after the BoardData it
  // came from is gone.
  return [look](GameObject& parent) -> GameObject& {
    GameObject& tile = parent.AddChild("Block");
    GameObject& body = tile.AddChild("Body");
    body.AddComponent<Animator>().SetController(look->animator);
    // Face must be added before Number: BasicBlock::FindParts takes child 0 as the face and child
    // 1 as the label.
    GameObject& face = body.AddChild("Face");
    // White is only a start; BasicBlock::ShowNumber sets the colour of the tile's level.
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
  for (int x = 0; x < data.gridSize.x; ++x)
    for (int y = 0; y < data.gridSize.y; ++y) {
      // With a grid start x of -1.5, a distance of 1 and a backdrop at x 0.5, column 2 gets local
      // x -1.5 + 2 - 0.5 = 0, which is 0.5 on the board.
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
    // Names the file for errors in its content; a failed read returns above with its own message.
    error = "scene/Board.json: " + error;
    return false;
  }
  return true;
}

bool BuildBoardScene(Scene& scene, const json& rData, std::string& error) {
  BoardData data;
  error.clear();
  if (!ReadBoard(rData, data, error)) return false;

  scene.BeginBuild();
  GameObject& board = scene.CreateObject("Board");
  auto& manager = board.AddComponent<Game2048Manager>();
  if (data.hasBackground) BuildBackground(board, data);
  GameObject& container = board.AddChild("Container");
  // Hidden, so tiles made under it do not wake there; BasicBlock::Initialize finds their parts
  // itself for that reason.
  container.SetActive(false);
  manager.Container = &container;
  // Moves the block look out of data, so nothing below may read data.block.
  manager.BlockObj = MakeBlockTemplate(std::make_shared<const BlockLook>(std::move(data.block)));
  manager.GridSize = data.gridSize;
  manager.GridStartPosition = data.gridStartPosition;
  manager.GridDistance = data.gridDistance;
  manager.CheckDistance = data.checkDistance;
  scene.EndBuild();
  return true;
}

}  // namespace sl
