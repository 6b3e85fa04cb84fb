// Builds the swipe board's part of the scene from its scene data
// (assets/scene/Board.json): the "Board" object with its Game2048Manager, a
// backdrop with one slot per cell, the hidden tile container, and the tile
// template the board's pool copies.
//
// Layout convention: board objects are in UI pixels of a 720x1280 portrait
// surface, origin at its bottom-left corner, x to the right, y up; the Board
// object sits at the origin, so a tile's local position in the container is
// its surface position. Cell (x, y) is centred at GridStartPosition +
// GridDistance * (x, y). The shipped data centres a 640 px board (pitch 160)
// 60 px above the bottom edge. CheckDistance is in squared screen pixels.
//
//   Board                 Game2048Manager
//     Background          SpriteRenderer (backdrop)
//       Cell_x_y          SpriteRenderer (empty cell slot), 16 of them
//     Container           parent of the tiles, hidden until a game starts
//       0, 1, ...         tiles: Body (Animator) > Face (SpriteRenderer), Number (TextMesh)
//
// The builder does not call Game2048Manager::Initialize; the battle does at start-up.
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace sl {

class Scene;

// Reads scene/Board.json and builds the board into `scene`. False with a
// reason, and nothing built, when the data is missing or unusable.
bool BuildBoardScene(Scene& scene, std::string& error);
// The same from data already read.
bool BuildBoardScene(Scene& scene, const nlohmann::json& data, std::string& error);

}  // namespace sl
