/*
 * Turns the link board's JSON data into a scene object with a LinkGameManager, an optional
 * background and the templates for tiles and particles. Reading comes first and fills plain
 * structs; a bad field ends it with a reason in the error text, before the scene is touched.
 * Building then copies the grid and timing values to the manager and moves the looks into shared
 * constant storage. The templates hold on to that storage, so tiles and particles can still be
 * made from it long after the build has returned.
 */
#include "linkboard/LinkBoardScene.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "linkboard/BlockEntity.h"
#include "linkboard/LinkGameManager.h"
#include "platform/Animator.h"
#include "platform/AnimatorController.h"
#include "platform/Assets.h"
#include "platform/Canvas.h"
#include "platform/HitArea.h"
#include "platform/JsonFields.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "platform/SpriteRenderer.h"
#include "platform/TextMesh.h"

namespace sl {
namespace {

using nlohmann::json;

// Pixels of the half pitch that the link bar tables put at 0.9 tile units.
constexpr float kTablePitch = 1.8f;
// Bounds each side of the grid, so a background has at most 16 * 16 = 256 cells.
constexpr int kMaxGridSide = 16;
constexpr float kMaxDuration = 10;
// Sorting orders of the link board data lie within +-kOrderLimit.
constexpr int64_t kOrderLimit = 1000000;

// Holds sizes in two scales. Face size, label font size and hit size are in pixels, while the link
// bar's size is already in tile units. The unit is not a field of the data: ReadLinkBoard derives
// it from the grid pitch.
struct BlockLook {
  float unit = 1;  // pixels per tile unit
  std::string faceSprite;
  Vector2 faceSize;
  int faceOrder = 0;
  Color labelColor;
  float labelFontSize = 0;
  int labelOrder = 0;
  std::string lineSprite;
  Color lineColor;
  Vector2 lineSize;
  int lineOrder = 0;
  Vector2 hitSize;
  std::shared_ptr<const AnimatorController> animator;
};

struct ParticleLook {
  std::string sprite;
  Color color;
  Vector2 size;
  int order = 0;
};

// Position is relative to the board object. The cell fields describe one look, repeated for every
// cell of the grid.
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

// Complete only when ReadLinkBoard returns true; after a failure it may be partly filled. The
// background look counts only if hasBackground is set.
struct LinkBoardData {
  Vector2Int gridSize;
  Vector2 gridStartPosition;
  float gridDistance = 0;
  float blockSpawnTime = 0;
  float blockMoveTime = 0;
  float particleMoveTime = 0;
  std::vector<Vector3> particleEndPos;
  BlockLook block;
  ParticleLook particle;
  bool hasBackground = false;
  BackgroundLook background;
};

// The largest coordinate or size the link board data may hold.
constexpr double kLimit = 1e6;

// The chain of tests stops at the first field that fails, so no later field is read after it. The
// animator is checked last, because it needs more than a plain field read.
bool ReadBlock(JsonFields& f, BlockLook& out, std::string& error) {
  if (!f.OnlyKnown({"FaceSprite", "FaceSize", "FaceSortingOrder", "LabelColor", "LabelFontSize", "LabelSortingOrder",
                    "LinkLineSprite", "LinkLineColor", "LinkLineSize", "LinkLineSortingOrder", "HitSize", "Animator"}) ||
      !f.String("FaceSprite", out.faceSprite) || !f.Size("FaceSize", out.faceSize, kLimit) ||
      !f.Int("FaceSortingOrder", out.faceOrder, -kOrderLimit, kOrderLimit) ||
      !f.Colour("LabelColor", out.labelColor) || !f.Positive("LabelFontSize", out.labelFontSize, kLimit) ||
      !f.Int("LabelSortingOrder", out.labelOrder, -kOrderLimit, kOrderLimit) ||
      !f.String("LinkLineSprite", out.lineSprite) || !f.Colour("LinkLineColor", out.lineColor) ||
      !f.Size("LinkLineSize", out.lineSize, kLimit) ||
      !f.Int("LinkLineSortingOrder", out.lineOrder, -kOrderLimit, kOrderLimit) ||
      !f.Size("HitSize", out.hitSize, kLimit))
    return false;
  const json* animator = f.Get("Animator");
  if (!animator) return false;
  std::string why;
  out.animator = AnimatorController::FromJson(*animator, why);
  if (!out.animator) {
    error = "Block.Animator: " + why;
    return false;
  }
  const int scale = out.animator->FindParameter("scale");
  // A negative index means the parameter is absent. It is tested first, since casting it to size_t
  // would index far outside the list. The type matters too: BlockEntity fires "scale" as a trigger
  // when a tile falls.
  if (scale < 0 || out.animator->parameters[static_cast<size_t>(scale)].type != AnimatorParameterType::Trigger) {
    error = "Block.Animator needs a trigger parameter \"scale\"";
    return false;
  }
  return true;
}

bool ReadParticle(JsonFields& f, ParticleLook& out) {
  return f.OnlyKnown({"Sprite", "Color", "Size", "SortingOrder"}) && f.String("Sprite", out.sprite) &&
         f.Colour("Color", out.color) && f.Size("Size", out.size, kLimit) &&
         f.Int("SortingOrder", out.order, -kOrderLimit, kOrderLimit);
}

bool ReadBackground(JsonFields& f, BackgroundLook& out) {
  return f.OnlyKnown({"Sprite", "Color", "Position", "Size", "SortingOrder", "CellSprite", "CellColor", "CellSize",
                      "CellSortingOrder"}) &&
         f.String("Sprite", out.sprite) && f.Colour("Color", out.color) && f.Vec2("Position", out.position, kLimit) &&
         f.Size("Size", out.size, kLimit) && f.Int("SortingOrder", out.order, -kOrderLimit, kOrderLimit) &&
         f.String("CellSprite", out.cellSprite) && f.Colour("CellColor", out.cellColor) &&
         f.Size("CellSize", out.cellSize, kLimit) &&
         f.Int("CellSortingOrder", out.cellOrder, -kOrderLimit, kOrderLimit);
}

// Needs GridSize to have been read already, which is why it stands last in the caller's chain: a
// grid 5 columns wide must come with exactly 5 positions.
bool ReadEndPositions(JsonFields& f, LinkBoardData& out) {
  const json* list = f.Get("ParticleEndPos");
  if (!list) return false;
  if (!list->is_array() || list->size() != static_cast<size_t>(out.gridSize.x))
    return f.Fail("ParticleEndPos", "must hold one position [x, y, z] per column (" + std::to_string(out.gridSize.x) + ")");
  return f.Vec3List("ParticleEndPos", out.particleEndPos, 1, kLimit);
}

bool ReadLinkBoard(const json& data, LinkBoardData& out, std::string& error) {
  if (!data.is_object()) {
    error = "link board data must be a JSON object of fields";
    return false;
  }
  JsonFields f(data, "", error);
  // "Note" is accepted but never read, so the data can carry a remark.
  if (!f.OnlyKnown({"Note", "GridSize", "GridStartPosition", "GridDistance", "BlockSpawnTime", "BlockMoveTime",
                    "ParticleMoveTime", "ParticleEndPos", "Block", "Particle", "Background"}) ||
      !f.IntPair("GridSize", out.gridSize, 1, kMaxGridSide) ||
      !f.Vec2("GridStartPosition", out.gridStartPosition, kLimit) ||
      !f.Positive("GridDistance", out.gridDistance, kLimit) ||
      !f.Number("BlockSpawnTime", out.blockSpawnTime, 0, kMaxDuration) ||
      !f.Number("BlockMoveTime", out.blockMoveTime, 0, kMaxDuration) ||
      !f.Number("ParticleMoveTime", out.particleMoveTime, 0, kMaxDuration) || !ReadEndPositions(f, out))
    return false;
  if (!f.Object("Block", [&](JsonFields& bf) { return ReadBlock(bf, out.block, error); })) return false;
  // With a GridDistance of 144 the unit is 144 / 1.8 = 80 pixels, which puts the half pitch of 72
  // pixels at 0.9 units. GridDistance was read as positive, so the divisions by the unit in the
  // tile template are sound.
  out.block.unit = out.gridDistance / kTablePitch;
  if (!f.Object("Particle", [&](JsonFields& pf) { return ReadParticle(pf, out.particle); })) return false;
  // Noted separately because the optional read below also succeeds when there is no background;
  // the builder needs to tell the two cases apart.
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

// The tile: BlockEntity and a hit area on the root; Body (Animator, in tile
// units) with Face, LinkLine and Number. The pool adds the LinkBlock.
Template MakeBlockTemplate(std::shared_ptr<const BlockLook> look) {
  // The shared pointer is captured by value, so each copy of the template keeps the look alive.
  return [look](GameObject& parent) -> GameObject& {
    GameObject& tile = parent.AddChild("LinkBlock");
    GameObject& body = tile.AddChild("Body");
    // Everything under Body is thereby laid out in tile units, and the pixel sizes below are
    // divided by the unit to cancel this scale: a face of 160 pixels at 80 per unit becomes 2
    // units and is drawn 160 wide again.
    body.SetLocalScale({look->unit, look->unit, 1});
    auto& anim = body.AddComponent<Animator>();
    anim.SetController(look->animator);
    GameObject& face = body.AddChild("Face");
    SpriteRenderer& sr = AddSprite(face, look->faceSprite, Color::white(), look->faceSize / look->unit, look->faceOrder);
    GameObject& line = body.AddChild("LinkLine");
    // Passed undivided, as this size is in tile units: a length of 1.8 spans one full pitch.
    AddSprite(line, look->lineSprite, look->lineColor, look->lineSize, look->lineOrder);
    line.SetActive(false);
    GameObject& number = body.AddChild("Number");
    auto& label = number.AddComponent<TextMesh>();
    label.color = look->labelColor;
    label.fontSize = look->labelFontSize / look->unit;
    label.sortingOrder = look->labelOrder;

    // The entity gets plain pointers to parts of its own tile, so they must not be removed while
    // the tile lives.
    auto& entity = tile.AddComponent<BlockEntity>();
    entity.NumberText = &label;
    entity.SR = &sr;
    entity.LinkLine = &line;
    entity.Anim = &anim;
    auto& hit = tile.AddComponent<HitArea>();
    const Vector2 half = look->hitSize * 0.5f;
    GameObject* self = &tile;
    // The rectangle is worked out from the tile's position at the time of asking, so the hit area
    // follows a falling tile.
    hit.SetRectSource([self, half] {
      // Surface pixels to screen pixels: the surface is 720 wide, and as high as the screen makes it.
      const float sx = static_cast<float>(Screen::width()) / Canvas::kReferenceWidth;
      const float sy = sx;
      const Vector3 p = self->position();
      // On a screen 1080 wide the factor is 1080 / 720 = 1.5: a tile at x 360 with a hit width of
      // 100 starts at (360 - 50) * 1.5 = 465 and is 150 wide.
      return Rect{(p.x - half.x) * sx, (p.y - half.y) * sy, half.x * 2 * sx, half.y * 2 * sy};
    });
    return tile;
  };
}

Template MakeParticleTemplate(std::shared_ptr<const ParticleLook> look) {
  return [look](GameObject& parent) -> GameObject& {
    GameObject& particle = parent.AddChild("LinkParticle");
    // Under an unscaled parent, a sprite size of 100 is drawn 10 wide at this scale.
    particle.SetLocalScale({0.1f, 0.1f, 1});
    AddSprite(particle, look->sprite, look->color, look->size, look->order);
    return particle;
  };
}

GameObject& BuildBackground(GameObject& board, const LinkBoardData& data) {
  const BackgroundLook& bg = data.background;
  GameObject& back = board.AddChild("Background");
  back.SetLocalPosition({bg.position.x, bg.position.y, 0});
  AddSprite(back, bg.sprite, bg.color, bg.size, bg.order);
  for (int x = 0; x < data.gridSize.x; ++x)
    for (int y = 0; y < data.gridSize.y; ++y) {
      GameObject& cell = back.AddChild("Cell_" + std::to_string(x) + "_" + std::to_string(y));
      // Cells are children of Background, so its position is taken off again to land them on the
      // board's grid. With a start of 100, a pitch of 120 and a background at 360, column 2 gets
      // 100 + 240 - 360 = -20, which is 340 on the board.
      cell.SetLocalPosition({data.gridStartPosition.x + data.gridDistance * static_cast<float>(x) - bg.position.x,
                             data.gridStartPosition.y + data.gridDistance * static_cast<float>(y) - bg.position.y, 0});
      AddSprite(cell, bg.cellSprite, bg.cellColor, bg.cellSize, bg.cellOrder);
    }
  return back;
}

}  // namespace

// A failure to load passes on the loader's own message, while a bad field gets the file's name put
// in front.
bool BuildLinkBoardScene(Scene& scene, std::string& error) {
  json data;
  if (!Assets::ReadJson("scene/LinkBoard.json", data, error)) return false;
  if (!BuildLinkBoardScene(scene, data, error)) {
    error = "scene/LinkBoard.json: " + error;
    return false;
  }
  return true;
}

bool BuildLinkBoardScene(Scene& scene, const json& rData, std::string& error) {
  LinkBoardData data;
  // Drops a message left by an earlier call, so success does not return with an old reason.
  error.clear();
  if (!ReadLinkBoard(rData, data, error)) return false;

  scene.BeginBuild();
  GameObject& board = scene.CreateObject("LinkBoard");
  auto& manager = board.AddComponent<LinkGameManager>();
  if (data.hasBackground) manager.Background = &BuildBackground(board, data);
  // The look is moved out here, so data.block must not be read after this line; the same goes for
  // data.particle below.
  manager.LinkBlockPrefab = MakeBlockTemplate(std::make_shared<const BlockLook>(std::move(data.block)));
  manager.LinkParticlePrefab = MakeParticleTemplate(std::make_shared<const ParticleLook>(std::move(data.particle)));
  manager.GridSize = data.gridSize;
  manager.GridStartPosition = data.gridStartPosition;
  manager.GridDistance = data.gridDistance;
  manager.BlockSpawnTime = data.blockSpawnTime;
  manager.BlockMoveTime = data.blockMoveTime;
  manager.ParticleMoveTime = data.particleMoveTime;
  manager.ParticleEndPos = std::move(data.particleEndPos);
  // The background starts hidden, its cells with it; the manager keeps the pointer through which
  // it can be shown.
  if (manager.Background) manager.Background->SetActive(false);
  scene.EndBuild();
  return true;
}

}  // namespace sl
