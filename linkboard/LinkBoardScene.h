// Builds the link board's part of the scene from its scene data
// (assets/scene/LinkBoard.json): the "LinkBoard" object with its
// LinkGameManager, a backdrop with one slot per cell (shown only while a game
// runs on the board), and the templates of a tile and of a merge particle.
//
// Layout convention, as for the swipe board: UI pixels of a 720x1280 portrait
// surface, origin at its bottom-left corner, x to the right, y up; the
// LinkBoard object sits at the origin, so a tile's local position is its
// surface position, and a tile's hit area is the rectangle of HitSize around
// it, scaled from the surface to the screen (the picture a front end shows). The shipped data lays a 640 px board (5 by 5 cells,
// pitch 128) over the swipe board's area, 60 to 700 px from the bottom.
//
// The link bar tables are in tile units: a tile's Body is scaled so that one
// unit is GridDistance / 1.8 pixels, which puts a bar offset of 0.9 halfway
// to the neighbouring cell. Face size, label size and hit size are in pixels;
// the link bar's size is in tile units.
//
//   LinkBoard               LinkGameManager
//     Background            SpriteRenderer (backdrop), hidden until a game runs on the board
//       Cell_x_y            SpriteRenderer (empty cell slot)
//     0, 1, ...             tiles: BlockEntity, HitArea, LinkBlock
//       Body                Animator (trigger "scale"), scaled to tile units
//         Face              SpriteRenderer
//         LinkLine          SpriteRenderer, hidden unless linked
//         Number            TextMesh
//     ...                   merge particles: SpriteRenderer, LinkParticle
//
// The builder does not call LinkGameManager::Initialize; the battle does at start-up.
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace sl {

class Scene;

// Reads scene/LinkBoard.json and builds the board into `scene`. False with a
// reason, and nothing built, when the data is missing or unusable.
bool BuildLinkBoardScene(Scene& scene, std::string& error);
// The same from data already read.
bool BuildLinkBoardScene(Scene& scene, const nlohmann::json& data, std::string& error);

}  // namespace sl
