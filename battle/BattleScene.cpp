/*
 * Turns the battle's JSON data into scene objects in two passes. The reading pass checks the data
 * and copies it into plain structs, stopping at the first fault; the building pass starts only
 * once reading has succeeded, so faulty data leaves the scene as it was. The containers, bases,
 * health bars and win effects are built at once. Soldiers, maps, and the death and fight effects
 * become templates instead: closures that build one more copy under a given parent when called.
 * Templates hold their own or shared copies of the data, because the parsed structs are gone by
 * the time most copies are made.
 */
#include "battle/BattleScene.h"

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "battle/AnimationEventReceiver.h"
#include "battle/BaseReaction.h"
#include "battle/BattleGameManager.h"
#include "battle/CharactorEntity.h"
#include "battle/MapSky.h"
#include "battle/ParticleManager.h"
#include "battle/PlayerHp.h"
#include "model/GameConst.h"
#include "platform/Animator.h"
#include "platform/AnimatorController.h"
#include "platform/Assets.h"
#include "platform/AvoidanceAgent.h"
#include "platform/JsonFields.h"
#include "platform/ParticleSystem.h"
#include "platform/Scene.h"
#include "platform/SpriteRenderer.h"
#include "platform/TextMesh.h"

namespace sl {

namespace {

using nlohmann::json;

constexpr const char* kDataFile = "scene/Battle.json";

// ---- what the data describes

struct PartData {
  std::string name;
  std::string shape;
  Color color;
  Vector3 position;
  Vector2 size{1, 1};
  bool flat = false;
  int order = 0;
};

struct PlacementData {
  Vector3 position;
  Vector3 rotation;  // Euler angles in degrees
};

struct BarData {
  CampType camp = CampType::None;
  Vector3 position;
  float width = 1;
  float height = 0.2f;
  Color back, fill, empty;
};

struct LookData {
  std::string name;
  std::vector<PartData> parts;
};

// What soldiers have in common whatever their look: one shared copy serves the templates of both
// sides.
struct SoldierData {
  float radius = AvoidanceAgent::kDefaultRadius;
  PartData shadow;
  std::shared_ptr<const AnimatorController> animator;
};

struct SceneryData {
  std::string name;
  Vector3 position;
  std::vector<PartData> parts;
};

struct MapData {
  std::string name;
  PartData ground;
  PartData lane;
  std::vector<PartData> props;
  // Runs parallel to props: entry i turns props[i], and MapTemplate indexes both lists with the
  // same i.
  std::vector<Vector3> turns;  // per prop, Euler angles in degrees: a flat prop turned on the ground
  bool hasSky = false;
  Color skyTop, skyHorizon;
  // Keeps alpha 0 when the data gives no Land colour, and is handed to the MapSky just like that.
  Color land{0, 0, 0, 0};  // the land around the map, if not its ground's colour darkened
};

struct EffectData {
  std::string kind;
  Color color;
  float duration = 1;
  int count = 12;
  Vector3 position;
};

struct BattleData {
  int spawnStandard = 0;
  PlacementData playerContainer, enemyContainer, mapContainer;
  std::vector<Vector3> spawnPosition;
  BarData playerHp, enemyHp;
  std::vector<SceneryData> bases;
  SoldierData soldier;
  std::vector<LookData> playerLooks, enemyLooks;
  std::vector<MapData> maps;
  int poolCount = 1;
  EffectData death, fight;
  std::vector<EffectData> win;
};

// ---- reading, with the place of every fault in the message

using Reader = JsonFields;
constexpr auto kOptional = JsonFields::Need::Optional;
constexpr auto kRequired = JsonFields::Need::Required;

// Writes out only on an exact, case-sensitive match; any other name fails with the key in the
// message.
bool ReadCamp(Reader& r, const char* key, CampType& out) {
  std::string name;
  if (!r.NonEmptyString(key, name)) return false;
  if (name == "Player")
    out = CampType::Player;
  else if (name == "Enemy")
    out = CampType::Enemy;
  else
    return r.Fail(key, "must be \"Player\" or \"Enemy\"");
  return true;
}

// The && chain ends at the first field that fails, so the message is about that field. Callers
// pass needsPosition as false when the builder places the part itself, as it does the soldier's
// shadow.
bool ReadPart(Reader& r, PartData& out, bool needsPosition = true) {
  // Set before the optional read, so a part without a Name still gives its object one.
  out.name = "Part";
  return r.NonEmptyString("Name", out.name, kOptional) && r.NonEmptyString("Shape", out.shape) &&
         r.Colour("Color", out.color) && r.Vec3("Position", out.position, needsPosition ? kRequired : kOptional) &&
         r.Size("Size", out.size) && r.Bool("Flat", out.flat, kOptional) &&
         r.Int("Order", out.order, INT32_MIN + 1, INT32_MAX, kOptional);
}

bool ReadParts(Reader& r, const char* key, std::vector<PartData>& out, size_t minCount) {
  // Each part is read straight into its new list element. The reference from emplace_back is used
  // only until that part is read, so a later reallocation of the list does no harm.
  return r.List(key, [&](Reader& pr) { return ReadPart(pr, out.emplace_back()); }, minCount);
}

bool ReadPlacement(Reader& r, const char* key, PlacementData& out) {
  return r.Object(key, [&](Reader& pr) {
    return pr.Vec3("Position", out.position) && pr.Vec3("Rotation", out.rotation, kOptional);
  });
}

bool ReadBar(Reader& r, const char* key, BarData& out) {
  return r.Object(key, [&](Reader& br) {
    return ReadCamp(br, "Camp", out.camp) && br.Vec3("Position", out.position) && br.Positive("Width", out.width) &&
           br.Positive("Height", out.height) && br.Colour("BackColor", out.back) && br.Colour("FillColor", out.fill) &&
           br.Colour("EmptyColor", out.empty);
  });
}

// A side needs at least one look, and a look at least one part, so a template list is never empty
// and no soldier is built without a sprite.
bool ReadLooks(Reader& r, const char* key, std::vector<LookData>& out) {
  return r.List(
      key,
      [&](Reader& lr) {
        LookData& look = out.emplace_back();
        return lr.NonEmptyString("Name", look.name) && ReadParts(lr, "Parts", look.parts, 1);
      },
      1);
}

// Position is required only for the win effects, which are built in place. The death and fight
// effects become templates, and EffectTemplate does not use a position.
bool ReadEffect(Reader& r, EffectData& out, bool needsPosition) {
  return r.NonEmptyString("Kind", out.kind) && r.Colour("Color", out.color) && r.Positive("Duration", out.duration) &&
         r.Int("Count", out.count, 1) && r.Vec3("Position", out.position, needsPosition ? kRequired : kOptional);
}

// Each section is read only while ok still holds, so error keeps the first fault. After a failure
// out may be half filled and must be thrown away, which BuildBattleScene does.
bool ReadBattle(const json& data, BattleData& out, std::string& error) {
  if (!data.is_object()) {
    error = "must be a JSON object";
    return false;
  }
  Reader root(data, "", error);
  bool ok = root.Object("BattleGameManager", [&](Reader& r) {
    return r.Int("SpawnStandard", out.spawnStandard, 1) &&
           ReadPlacement(r, "PlayerContainer", out.playerContainer) &&
           ReadPlacement(r, "EnemyContainer", out.enemyContainer) &&
           ReadPlacement(r, "MapContainer", out.mapContainer) && r.Vec3List("SpawnPosition", out.spawnPosition, 1) &&
           ReadBar(r, "PlayerHp", out.playerHp) && ReadBar(r, "EnemyHp", out.enemyHp);
  });
  ok = ok && root.List("Bases", [&](Reader& r) {
    SceneryData& base = out.bases.emplace_back();
    return r.NonEmptyString("Name", base.name) && r.Vec3("Position", base.position) &&
           ReadParts(r, "Parts", base.parts, 0);
  });
  ok = ok && root.Object("Soldier", [&](Reader& r) {
    return r.Positive("Radius", out.soldier.radius) &&
           r.Object("Shadow", [&](Reader& sr) { return ReadPart(sr, out.soldier.shadow, false); });
  });
  if (ok) {
    const json* animator = root.Get("SoldierAnimator");
    if (!animator) return false;
    // AnimatorController has its own parser and message, so the section name is put in front of it
    // by hand to keep the place of the fault.
    std::string why;
    out.soldier.animator = AnimatorController::FromJson(*animator, why);
    if (!out.soldier.animator) {
      error = "SoldierAnimator: " + why;
      return false;
    }
    // A controller without an integer state parameter is refused here, while loading, and not when
    // the first soldier is built. The test for a negative index has to come first, since the index
    // is then used on the parameter list.
    const int state = out.soldier.animator->FindParameter(CharactorEntity::kStateParameter);
    if (state < 0 || out.soldier.animator->parameters[static_cast<size_t>(state)].type != AnimatorParameterType::Int) {
      error = "SoldierAnimator needs the integer parameter \"state\"";
      return false;
    }
  }
  ok = ok && ReadLooks(root, "PlayerPrefabList", out.playerLooks) && ReadLooks(root, "EnemyPrefabList", out.enemyLooks);
  ok = ok && root.List(
                  "MapPrefabList",
                  [&](Reader& r) {
                    MapData& map = out.maps.emplace_back();
                    // Only the colour and size of the ground and lane come from the data;
                    // MapTemplate supplies their names, shapes, heights and sorting orders.
                    return r.NonEmptyString("Name", map.name) && r.Object("Ground", [&](Reader& gr) {
                      return gr.Colour("Color", map.ground.color) && gr.Size("Size", map.ground.size);
                    }) && r.Object("Lane", [&](Reader& lr) {
                      return lr.Colour("Color", map.lane.color) && lr.Size("Size", map.lane.size);
                    }) && r.List("Props", [&](Reader& pr) {
                      // One prop and one turn are added per entry, a turn even where Rotation is
                      // absent. If ReadPart fails no turn is added, but then the whole read fails
                      // too, so a finished map has lists of equal length.
                      return ReadPart(pr, map.props.emplace_back()) &&
                             pr.Vec3("Rotation", map.turns.emplace_back(), kOptional);
                    }) && r.Object(
                                "Sky",
                                [&](Reader& sr) {
                                  // Set inside the section's own callback, so a map without a Sky
                                  // section keeps false and gets no MapSky component.
                                  map.hasSky = true;
                                  return sr.Colour("Top", map.skyTop) && sr.Colour("Horizon", map.skyHorizon) &&
                                         sr.Colour("Land", map.land, kOptional);
                                },
                                kOptional);
                  },
                  1);
  // The manager's MapArray has kMapCount slots, one per map index, so with 8 slots a ninth map is
  // an error. The test runs after the list is read, so a fault inside a map is reported first.
  if (ok && out.maps.size() > static_cast<size_t>(BattleGameManager::kMapCount))
    return root.Fail("MapPrefabList", "must hold at most " + std::to_string(BattleGameManager::kMapCount) + " maps");
  ok = ok && root.Object("ParticleManager", [&](Reader& r) {
    return r.Int("PoolCount", out.poolCount, 1) &&
           r.Object("DeathParticleObj", [&](Reader& er) { return ReadEffect(er, out.death, false); }) &&
           r.Object("FightParticleObj", [&](Reader& er) { return ReadEffect(er, out.fight, false); }) &&
           r.List("WinParticleArray", [&](Reader& er) { return ReadEffect(er, out.win.emplace_back(), true); });
  });
  return ok;
}

// ---- building

SpriteRenderer& AddSprite(GameObject& parent, const PartData& part) {
  // Every sprite gets a child object of its own, so it can be placed and turned apart from its
  // siblings. The renderer is returned for callers that keep a pointer to it or go on to turn its
  // object.
  GameObject& obj = parent.AddChild(part.name);
  obj.SetLocalPosition(part.position);
  auto& sprite = obj.AddComponent<SpriteRenderer>();
  sprite.sprite = part.shape;
  sprite.color = part.color;
  sprite.size = part.size;
  sprite.flat = part.flat;
  sprite.sortingOrder = part.order;
  return sprite;
}

GameObject& AddPlaced(GameObject& parent, const char* name, const PlacementData& placement) {
  GameObject& obj = parent.AddChild(name);
  obj.SetLocalPosition(placement.position);
  obj.SetLocalRotation(Quaternion::Euler(placement.rotation));
  return obj;
}

// Sorting orders from here up are drawn over everything standing on the field.
constexpr int kOverlayOrder = 1000;

// Sets neither text nor colour; those are left to the caller or to the component that is given the
// label.
TextMesh& AddLabel(GameObject& parent, const char* name, Vector3 position, float size, int order) {
  GameObject& obj = parent.AddChild(name);
  obj.SetLocalPosition(position);
  auto& label = obj.AddComponent<TextMesh>();
  label.fontSize = size;
  label.sortingOrder = order;
  return label;
}

// A bar whose full part grows from the left edge and whose empty part from the
// right, with its number beside it (and on the player's side the level); all of
// it over the soldiers.
GameObject& AddBar(GameObject& parent, const char* name, const BarData& bar) {
  GameObject& root = parent.AddChild(name);
  root.SetLocalPosition(bar.position);
  const float w = bar.width, h = bar.height;
  // The back is 0.1 larger than the bar both ways, which leaves a rim of 0.05 on each side. From
  // back to front the orders are back, empty part, full part, numbers: 1000, 1001, 1002, 1003.
  AddSprite(root, {"Back", "rounded", bar.back, {0, 0, 0}, {w + 0.1f, h + 0.1f}, false, kOverlayOrder});
  GameObject& fill = root.AddChild("FillHp");
  // The fill object is a pivot on the left edge, and its sprite sits half a width to the right of
  // it, so scaling the pivot in x keeps the left edge still. With width 2 the pivot is at -1 and
  // the sprite spans -1 to 1; at an x scale of 0.25 it spans -1 to -0.5.
  fill.SetLocalPosition({-w / 2, 0, 0});
  SpriteRenderer& fillSprite = AddSprite(fill, {"Bar", "rect", bar.fill, {w / 2, 0, 0}, {w, h}, false, kOverlayOrder + 2});
  GameObject& empty = root.AddChild("EmptyHp");
  // The mirror image of the fill: the pivot is on the right edge and the sprite reaches left from
  // it. At full scale both parts cover the whole bar, and the fill wins by its higher order.
  empty.SetLocalPosition({w / 2, 0, 0});
  AddSprite(empty, {"Bar", "rect", bar.empty, {-w / 2, 0, 0}, {w, h}, false, kOverlayOrder + 1});
  auto& hp = root.AddComponent<PlayerHp>();
  hp.Camp = bar.camp;
  hp.FillHp = &fill;
  hp.EmptyHp = &empty;
  hp.FillSprite = &fillSprite;
  // Distance of a label's centre from the bar's centre: half the bar, a gap of 0.2, then 1.5 font
  // sizes. For width 1 and height 0.2 the font is 0.32 and the distance 0.5 + 0.2 + 0.48 = 1.18.
  const float font = 1.6f * h, aside = w / 2 + 0.2f + 1.5f * font;  // room for four digits
  hp.HpText = &AddLabel(root, "HpText", {aside, 0, 0}, font, kOverlayOrder + 3);
  // The enemy's bar has no level label, so its LevelText is not set here.
  if (bar.camp == CampType::Player) hp.LevelText = &AddLabel(root, "LevelText", {-aside, 0, 0}, font, kOverlayOrder + 3);
  root.SetActive(false);  // the manager switches the bars on at start-up
  return root;
}

// Both pointers are captured by value, so the data lives as long as any copy of the template. Each
// call builds a whole soldier: the root carries the entity and the agent, with the shadow and the
// model as separate children.
Template SoldierTemplate(std::shared_ptr<const SoldierData> soldier, std::shared_ptr<const LookData> look) {
  return [soldier, look](GameObject& parent) -> GameObject& {
    GameObject& root = parent.AddChild(look->name);
    auto& entity = root.AddComponent<CharactorEntity>();
    auto& agent = root.AddComponent<AvoidanceAgent>();
    agent.SetRadius(soldier->radius);
    // A copy, because the shared data is const and the fields changed below must not carry over to
    // other soldiers. The height of 0.01 lifts the shadow just above the root's own level; in a
    // map the lane lies at 0.005 and the ground at 0.
    PartData shadow = soldier->shadow;
    shadow.flat = true;
    shadow.position = {0, 0.01f, 0};
    shadow.name = "Shadow";
    // The template's own shadow is map 0's, so soldiers used on map 0 never need a new colour.
    if (GameConst* gc = GameConst::Instance; gc && !gc->MapShadowColor.empty()) shadow.color = gc->GetMapShadowColor(0);
    entity.ShadowRenderer = &AddSprite(root, shadow);
    // The animator and the look's sprites sit on this child and not on the root, so what is done
    // to the model leaves the root and the shadow alone.
    GameObject& model = root.AddChild("Model");
    auto& anim = model.AddComponent<Animator>();
    anim.SetController(soldier->animator);
    entity.AnimationEventWatcher = &model.AddComponent<AnimationEventReceiver>();
    for (const PartData& part : look->parts) AddSprite(model, part);
    entity.Anim = &anim;
    entity.ModelTran = &model;
    entity.Controller = &agent;
    agent.SetScaleSource(&model);
    return root;
  };
}

Template MapTemplate(std::shared_ptr<const MapData> map) {
  return [map](GameObject& parent) -> GameObject& {
    GameObject& root = parent.AddChild("Map_" + map->name);
    // Ground and lane are told apart by both height and order: the lane is 0.005 higher and one
    // order later. Props default to order 0 and so come after both.
    AddSprite(root, {"Ground", "rect", map->ground.color, {0, 0, 0}, map->ground.size, true, -10});
    AddSprite(root, {"Lane", "rounded", map->lane.color, {0, 0.005f, 0}, map->lane.size, true, -9});
    for (size_t i = 0; i < map->props.size(); ++i) {
      SpriteRenderer& prop = AddSprite(root, map->props[i]);
      if (map->turns[i] != Vector3{}) prop.gameObject().SetLocalRotation(Quaternion::Euler(map->turns[i]));
    }
    if (map->hasSky) {
      auto& sky = root.AddComponent<MapSky>();
      sky.top = map->skyTop;
      sky.horizon = map->skyHorizon;
      sky.land = map->land;
    }
    return root;
  };
}

// Used by the effect templates and by the win effects. It does not place the effect, because only
// the win effects have a position from the data.
void SetUpEffect(ParticleSystem& ps, const EffectData& effect) {
  ps.kind = effect.kind;
  ps.color = effect.color;
  ps.duration = effect.duration;
  ps.particleCount = effect.count;
}

Template EffectTemplate(EffectData effect) {
  return [effect](GameObject& parent) -> GameObject& {
    GameObject& obj = parent.AddChild(effect.kind);
    SetUpEffect(obj.AddComponent<ParticleSystem>(), effect);
    return obj;
  };
}

// Objects are made and wired between BeginBuild and EndBuild, which must stay paired, so an early
// return has no place here. The manager is left without boards and not yet initialised: SetBoards
// and Initialize are still to be called.
void Build(Scene& scene, const BattleData& data) {
  scene.BeginBuild();
  GameObject& managerObj = scene.CreateObject("BattleGameManager");
  auto& manager = managerObj.AddComponent<BattleGameManager>();
  manager.PlayerContainer = &AddPlaced(managerObj, "PlayerContainer", data.playerContainer);
  manager.EnemyContainer = &AddPlaced(managerObj, "EnemyContainer", data.enemyContainer);
  manager.MapContainer = &AddPlaced(managerObj, "MapContainer", data.mapContainer);
  for (const SceneryData& base : data.bases) {
    GameObject& obj = managerObj.AddChild(base.name);
    obj.SetLocalPosition(base.position);
    for (const PartData& part : base.parts) AddSprite(obj, part);
    // The bases shake, show their damage and break; which side's is told by the name, else by the end it stands at.
    auto& reaction = obj.AddComponent<BaseReaction>();
    // A known name wins over the position: an "EnemyBase" at z -3 is still the enemy's. A base
    // with another name belongs to the player at z -3 and to the enemy at z 0 or above.
    reaction.Camp = base.name == "PlayerBase"  ? CampType::Player
                    : base.name == "EnemyBase" ? CampType::Enemy
                    : base.position.z < 0      ? CampType::Player
                                               : CampType::Enemy;
    // The label is a child of the manager's object and not of the base, so it does not move or
    // scale with the base. Both share that parent, which is why the base's position plus 1.6 in
    // height can be used directly.
    TextMesh& damage =
        AddLabel(managerObj, (base.name + "Damage").c_str(), base.position + Vector3{0, 1.6f, 0}, 0.8f, kOverlayOrder + 4);
    damage.color = reaction.Camp == CampType::Player ? Color{1, 0.35f, 0.3f, 1} : Color{1, 0.85f, 0.25f, 1};
    reaction.DamageText = &damage;
  }
  manager.PlayerHp = &AddBar(managerObj, "PlayerHp", data.playerHp);
  manager.EnemyHp = &AddBar(managerObj, "EnemyHp", data.enemyHp);
  manager.SpawnStandard = data.spawnStandard;
  manager.SpawnPosition = data.spawnPosition;
  // One copy for all soldier templates, while each look gets its own below. Pointing into data
  // instead would leave the templates dangling once the caller's parsed structs are gone.
  auto soldier = std::make_shared<const SoldierData>(data.soldier);
  for (const LookData& look : data.playerLooks)
    manager.PlayerPrefabList.push_back(SoldierTemplate(soldier, std::make_shared<const LookData>(look)));
  for (const LookData& look : data.enemyLooks)
    manager.EnemyPrefabList.push_back(SoldierTemplate(soldier, std::make_shared<const LookData>(look)));
  // Order matters: a map's place in the data becomes its index in MapPrefabList, the index
  // SpawnMap is called with.
  for (const MapData& map : data.maps)
    manager.MapPrefabList.push_back(MapTemplate(std::make_shared<const MapData>(map)));

  GameObject& particlesObj = scene.CreateObject("ParticleManager");
  auto& particles = particlesObj.AddComponent<ParticleManager>();
  particles.PoolCount = data.poolCount;
  particles.GameField = &particlesObj.AddChild("GameField");
  particles.DeathParticleObj = EffectTemplate(data.death);
  particles.FightParticleObj = EffectTemplate(data.fight);
  // Unlike the death and fight effects, the win effects are built once, here, at their own
  // positions; the manager gets pointers to these very components, not templates.
  GameObject& winRoot = particlesObj.AddChild("WinParticles");
  for (size_t i = 0; i < data.win.size(); ++i) {
    GameObject& obj = winRoot.AddChild("Win" + std::to_string(i));
    obj.SetLocalPosition(data.win[i].position);
    auto& ps = obj.AddComponent<ParticleSystem>();
    SetUpEffect(ps, data.win[i]);
    particles.WinParticleArray.push_back(&ps);
  }
  scene.EndBuild();
}

}  // namespace

// Returns false with the reason in error and the scene untouched, or true with the scene built.
// The data is fully read before Build runs, since Build has no way to report a fault or undo its
// work.
bool BuildBattleScene(Scene& scene, const nlohmann::json& data, std::string& error) {
  BattleData parsed;
  error.clear();
  if (!ReadBattle(data, parsed, error)) return false;
  Build(scene, parsed);
  return true;
}

bool BuildBattleScene(Scene& scene, std::string& error) {
  json data;
  if (!Assets::ReadJson(kDataFile, data, error)) return false;
  if (!BuildBattleScene(scene, data, error)) {
    // The reader's messages name only the place inside the data, so the file is added here, as in
    // "scene/Battle.json: must be a JSON object". A failure of ReadJson above is passed on as it
    // came.
    error = std::string(kDataFile) + ": " + error;
    return false;
  }
  return true;
}

}  // namespace sl
