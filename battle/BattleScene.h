// Builds the battle's part of the scene from its scene data
// (assets/scene/Battle.json): the BattleGameManager with its containers,
// soldier and map templates, base bars and base scenery, and the
// ParticleManager with its effect templates and win effects.
//
// Coordinates: the battlefield is the x-z ground plane (y up), seen from
// behind the player's base. Player soldiers run toward +z, enemies toward
// -z. PlayerContainer stands on the player's line (z < 0), EnemyContainer
// on the enemy's line (z > 0), turned half round, so one list of spawn
// points (local positions, z ahead of the line) serves both sides. A
// player soldier past EnemyContainer's z hits the enemy base; an enemy past
// PlayerContainer's z hits the player's.
//
//   BattleGameManager          BattleGameManager
//     PlayerContainer          player soldiers: 0, 1, ... per pool
//     EnemyContainer           enemy soldiers
//     MapContainer             maps, built on first use: Map_<Name> > Ground, Lane, props
//     PlayerBase, EnemyBase    scenery of the bases
//     PlayerHp, EnemyHp        PlayerHp bars (off until start-up): Back, FillHp > Bar, EmptyHp > Bar
//   ParticleManager            ParticleManager
//     GameField                effects, built on first use
//     WinParticles > Win<i>    ParticleSystem
//
// A soldier: Soldier [CharactorEntity, AvoidanceAgent, Charactor added by
// its pool] > Shadow [SpriteRenderer, flat], Model [Animator,
// AnimationEventReceiver] > parts [SpriteRenderer]. Shapes are names the
// renderer draws ("rect", "rounded", "circle", "capsule", "triangle"); a
// flat sprite lies on the ground, the others face the camera.
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace sl {

class Scene;

// Reads scene/Battle.json and builds the battle into `scene`. False with a
// reason, and nothing built, when the data is missing or unusable.
bool BuildBattleScene(Scene& scene, std::string& error);
// The same from data already read.
bool BuildBattleScene(Scene& scene, const nlohmann::json& data, std::string& error);

}  // namespace sl
