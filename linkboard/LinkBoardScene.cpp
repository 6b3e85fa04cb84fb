#include "linkboard/LinkBoardScene.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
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
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "platform/SpriteRenderer.h"
#include "platform/TextMesh.h"

namespace sl {
namespace {

using nlohmann::json;

// Pixels of the half pitch that the link bar tables put at 0.9 tile units.
constexpr float kTablePitch = 1.8f;
constexpr int kMaxGridSide = 16;
constexpr float kMaxDuration = 10;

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

// Reads the members of one JSON object; a failure names "<where><key>".
class Reader {
 public:
  Reader(const json& obj, std::string where, std::string& error) : mObj(obj), mWhere(std::move(where)), mError(error) {}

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
  bool Float(const char* key, float& out, float min, float max) {
    const json* v = Get(key);
    if (!v) return false;
    if (!v->is_number()) return Fail(key, "must be a number");
    const double d = v->get<double>();
    if (!std::isfinite(d) || d < min || d > max)
      return Fail(key, "must be a number from " + Number(min) + " to " + Number(max));
    out = static_cast<float>(d);
    return true;
  }
  bool Positive(const char* key, float& out) {
    if (!Float(key, out, 0, 1e6f)) return false;
    if (out <= 0) return Fail(key, "must be above 0");
    return true;
  }
  bool Int(const char* key, int& out) {
    const json* v = Get(key);
    if (!v) return false;
    if (!v->is_number_integer() || (v->is_number_unsigned() && v->get<uint64_t>() > 1000000) ||
        (!v->is_number_unsigned() && std::llabs(v->get<int64_t>()) > 1000000))
      return Fail(key, "must be an integer from -1000000 to 1000000");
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
  // [x, y] (or [x, y, z] into `z`) of finite numbers within +-1e6.
  static bool Numbers(const json& v, size_t count, float* out) {
    if (!v.is_array() || v.size() != count) return false;
    for (size_t i = 0; i < count; ++i) {
      if (!v[i].is_number()) return false;
      const double d = v[i].get<double>();
      if (!std::isfinite(d) || std::fabs(d) > 1e6) return false;
      out[i] = static_cast<float>(d);
    }
    return true;
  }
  bool Pair(const char* key, Vector2& out, bool positive) {
    const json* v = Get(key);
    if (!v) return false;
    float xy[2];
    if (!Numbers(*v, 2, xy)) return Fail(key, "must be a pair of finite numbers [x, y]");
    if (positive && (xy[0] <= 0 || xy[1] <= 0)) return Fail(key, "must hold sizes above 0");
    out = {xy[0], xy[1]};
    return true;
  }
  bool GridSize(const char* key, Vector2Int& out) {
    const json* v = Get(key);
    if (!v) return false;
    const std::string why = "must be a pair of counts [columns, rows] from 1 to " + std::to_string(kMaxGridSide);
    if (!v->is_array() || v->size() != 2 || !(*v)[0].is_number_integer() || !(*v)[1].is_number_integer())
      return Fail(key, why);
    const int64_t x = (*v)[0].get<int64_t>(), y = (*v)[1].get<int64_t>();
    if (x < 1 || y < 1 || x > kMaxGridSide || y > kMaxGridSide) return Fail(key, why);
    out = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
    return true;
  }
  bool Fail(const std::string& key, const std::string& what) {
    mError = mWhere + key + " " + what;
    return false;
  }

 private:
  static std::string Number(float f) {
    std::string s = std::to_string(f);
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  }
  const json& mObj;
  std::string mWhere;
  std::string& mError;
};

bool IsObject(const json& obj, const char* name, std::string& error) {
  if (obj.is_object()) return true;
  error = std::string(name) + " must be an object";
  return false;
}

bool ReadBlock(const json& obj, BlockLook& out, std::string& error) {
  if (!IsObject(obj, "Block", error)) return false;
  Reader f(obj, "Block.", error);
  if (!f.OnlyKnown({"FaceSprite", "FaceSize", "FaceSortingOrder", "LabelColor", "LabelFontSize", "LabelSortingOrder",
                    "LinkLineSprite", "LinkLineColor", "LinkLineSize", "LinkLineSortingOrder", "HitSize", "Animator"}) ||
      !f.String("FaceSprite", out.faceSprite) || !f.Pair("FaceSize", out.faceSize, true) ||
      !f.Int("FaceSortingOrder", out.faceOrder) || !f.Colour("LabelColor", out.labelColor) ||
      !f.Positive("LabelFontSize", out.labelFontSize) || !f.Int("LabelSortingOrder", out.labelOrder) ||
      !f.String("LinkLineSprite", out.lineSprite) || !f.Colour("LinkLineColor", out.lineColor) ||
      !f.Pair("LinkLineSize", out.lineSize, true) || !f.Int("LinkLineSortingOrder", out.lineOrder) ||
      !f.Pair("HitSize", out.hitSize, true))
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
  if (scale < 0 || out.animator->parameters[static_cast<size_t>(scale)].type != AnimatorParameterType::Trigger) {
    error = "Block.Animator needs a trigger parameter \"scale\"";
    return false;
  }
  return true;
}

bool ReadParticle(const json& obj, ParticleLook& out, std::string& error) {
  if (!IsObject(obj, "Particle", error)) return false;
  Reader f(obj, "Particle.", error);
  return f.OnlyKnown({"Sprite", "Color", "Size", "SortingOrder"}) && f.String("Sprite", out.sprite) &&
         f.Colour("Color", out.color) && f.Pair("Size", out.size, true) && f.Int("SortingOrder", out.order);
}

bool ReadBackground(const json& obj, BackgroundLook& out, std::string& error) {
  if (!IsObject(obj, "Background", error)) return false;
  Reader f(obj, "Background.", error);
  return f.OnlyKnown({"Sprite", "Color", "Position", "Size", "SortingOrder", "CellSprite", "CellColor", "CellSize",
                      "CellSortingOrder"}) &&
         f.String("Sprite", out.sprite) && f.Colour("Color", out.color) && f.Pair("Position", out.position, false) &&
         f.Pair("Size", out.size, true) && f.Int("SortingOrder", out.order) && f.String("CellSprite", out.cellSprite) &&
         f.Colour("CellColor", out.cellColor) && f.Pair("CellSize", out.cellSize, true) &&
         f.Int("CellSortingOrder", out.cellOrder);
}

bool ReadEndPositions(Reader& f, LinkBoardData& out, std::string& error) {
  const json* list = f.Get("ParticleEndPos");
  if (!list) return false;
  if (!list->is_array() || list->size() != static_cast<size_t>(out.gridSize.x))
    return f.Fail("ParticleEndPos", "must hold one position [x, y, z] per column (" + std::to_string(out.gridSize.x) + ")");
  for (size_t i = 0; i < list->size(); ++i) {
    float p[3];
    if (!Reader::Numbers((*list)[i], 3, p)) {
      error = "ParticleEndPos[" + std::to_string(i) + "] must be three finite numbers [x, y, z]";
      return false;
    }
    out.particleEndPos.push_back({p[0], p[1], p[2]});
  }
  return true;
}

bool ReadLinkBoard(const json& data, LinkBoardData& out, std::string& error) {
  if (!data.is_object()) {
    error = "link board data must be a JSON object of fields";
    return false;
  }
  Reader f(data, "", error);
  if (!f.OnlyKnown({"Note", "GridSize", "GridStartPosition", "GridDistance", "BlockSpawnTime", "BlockMoveTime",
                    "ParticleMoveTime", "ParticleEndPos", "Block", "Particle", "Background"}) ||
      !f.GridSize("GridSize", out.gridSize) || !f.Pair("GridStartPosition", out.gridStartPosition, false) ||
      !f.Positive("GridDistance", out.gridDistance) || !f.Float("BlockSpawnTime", out.blockSpawnTime, 0, kMaxDuration) ||
      !f.Float("BlockMoveTime", out.blockMoveTime, 0, kMaxDuration) ||
      !f.Float("ParticleMoveTime", out.particleMoveTime, 0, kMaxDuration) || !ReadEndPositions(f, out, error))
    return false;
  const json* block = f.Get("Block");
  if (!block || !ReadBlock(*block, out.block, error)) return false;
  out.block.unit = out.gridDistance / kTablePitch;
  const json* particle = f.Get("Particle");
  if (!particle || !ReadParticle(*particle, out.particle, error)) return false;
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

// The tile: BlockEntity and a hit area on the root; Body (Animator, in tile
// units) with Face, LinkLine and Number. The pool adds the LinkBlock.
Template MakeBlockTemplate(std::shared_ptr<const BlockLook> look) {
  return [look](GameObject& parent) -> GameObject& {
    GameObject& tile = parent.AddChild("LinkBlock");
    GameObject& body = tile.AddChild("Body");
    body.SetLocalScale({look->unit, look->unit, 1});
    auto& anim = body.AddComponent<Animator>();
    anim.SetController(look->animator);
    GameObject& face = body.AddChild("Face");
    SpriteRenderer& sr = AddSprite(face, look->faceSprite, Color::white(), look->faceSize / look->unit, look->faceOrder);
    GameObject& line = body.AddChild("LinkLine");
    AddSprite(line, look->lineSprite, look->lineColor, look->lineSize, look->lineOrder);
    line.SetActive(false);
    GameObject& number = body.AddChild("Number");
    auto& label = number.AddComponent<TextMesh>();
    label.color = look->labelColor;
    label.fontSize = look->labelFontSize / look->unit;
    label.sortingOrder = look->labelOrder;

    auto& entity = tile.AddComponent<BlockEntity>();
    entity.NumberText = &label;
    entity.SR = &sr;
    entity.LinkLine = &line;
    entity.Anim = &anim;
    auto& hit = tile.AddComponent<HitArea>();
    const Vector2 half = look->hitSize * 0.5f;
    GameObject* self = &tile;
    hit.SetRectSource([self, half] {
      // Surface pixels to screen pixels: the surface is 720 wide, and as high as the screen makes it.
      const float sx = static_cast<float>(Screen::width()) / Canvas::kReferenceWidth;
      const float sy = sx;
      const Vector3 p = self->position();
      return Rect{(p.x - half.x) * sx, (p.y - half.y) * sy, half.x * 2 * sx, half.y * 2 * sy};
    });
    return tile;
  };
}

Template MakeParticleTemplate(std::shared_ptr<const ParticleLook> look) {
  return [look](GameObject& parent) -> GameObject& {
    GameObject& particle = parent.AddChild("LinkParticle");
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
      cell.SetLocalPosition({data.gridStartPosition.x + data.gridDistance * static_cast<float>(x) - bg.position.x,
                             data.gridStartPosition.y + data.gridDistance * static_cast<float>(y) - bg.position.y, 0});
      AddSprite(cell, bg.cellSprite, bg.cellColor, bg.cellSize, bg.cellOrder);
    }
  return back;
}

}  // namespace

bool BuildLinkBoardScene(Scene& scene, std::string& error) {
  json data;
  if (!Assets::ReadJson("scene/LinkBoard.json", data, error)) return false;
  if (!BuildLinkBoardScene(scene, data, error)) {
    error = "scene data LinkBoard: " + error;
    return false;
  }
  return true;
}

bool BuildLinkBoardScene(Scene& scene, const json& rData, std::string& error) {
  LinkBoardData data;
  error.clear();
  if (!ReadLinkBoard(rData, data, error)) return false;

  scene.BeginBuild();
  GameObject& board = scene.CreateObject("LinkBoard");
  auto& manager = board.AddComponent<LinkGameManager>();
  if (data.hasBackground) manager.Background = &BuildBackground(board, data);
  manager.LinkBlockPrefab = MakeBlockTemplate(std::make_shared<const BlockLook>(std::move(data.block)));
  manager.LinkParticlePrefab = MakeParticleTemplate(std::make_shared<const ParticleLook>(std::move(data.particle)));
  manager.GridSize = data.gridSize;
  manager.GridStartPosition = data.gridStartPosition;
  manager.GridDistance = data.gridDistance;
  manager.BlockSpawnTime = data.blockSpawnTime;
  manager.BlockMoveTime = data.blockMoveTime;
  manager.ParticleMoveTime = data.particleMoveTime;
  manager.ParticleEndPos = std::move(data.particleEndPos);
  if (manager.Background) manager.Background->SetActive(false);
  scene.EndBuild();
  return true;
}

}  // namespace sl
