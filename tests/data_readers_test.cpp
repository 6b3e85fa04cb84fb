// The five readers of data files (the swipe board, link board and battle
// scene data, screen layouts, animator controllers) word one fault one way:
// a missing member, a member of the wrong type and a whole number out of
// range, each named by its path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "battle/BattleScene.h"
#include "board/BoardScene.h"
#include "linkboard/LinkBoardScene.h"
#include "platform/AnimatorController.h"
#include "platform/Assets.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/UILayout.h"
#include "tests/TestSupport.h"

namespace sl {
namespace {

using Json = nlohmann::json;

// Reads from the current assets root, so the second test calls it while the root still points at
// the shipped files. A failed read only records a failure naming the file; text that is not valid
// JSON then makes parse throw, which ends the test.
Json Shipped(const char* file) {
  std::string text;
  EXPECT_TRUE(Assets::ReadText(file, text)) << file;
  return Json::parse(text);
}

// The message each reader gives for its data, or "" when it builds.
std::string Board(const Json& d) {
  // A new scene for each call, so objects built from the unspoilt data are not there when the
  // spoilt data is read.
  Scene scene;
  std::string error;
  return BuildBoardScene(scene, d, error) ? "" : error;
}
std::string LinkBoard(const Json& d) {
  Scene scene;
  std::string error;
  return BuildLinkBoardScene(scene, d, error) ? "" : error;
}
std::string Battle(const Json& d) {
  Scene scene;
  std::string error;
  return BuildBattleScene(scene, d, error) ? "" : error;
}
std::string Layout(const Json& d) {
  Scene scene;
  std::string error;
  // The layout is built under a parent, yet messages start at the layout's own name, as in
  // "Hud.text.fontSize", not at "Root". With the name itself erased there is nothing to start
  // from, and the path becomes "layout.name".
  return UILayout::Build(d, scene.CreateObject("Root"), error) ? "" : error;
}
std::string Animator(const Json& d) {
  std::string error;
  return AnimatorController::FromJson(d, error) ? "" : error;
}

TEST(DataReaders, OneFaultIsWordedOneWayInEveryDataFile) {
  const Json board = Shipped("scene/Board.json"), link = Shipped("scene/LinkBoard.json"),
             battle = Shipped("scene/Battle.json");
  // Small documents written here, just large enough to build. The animator has no parameters; the
  // cases that need one add the whole array.
  const Json layout = Json::parse(R"({"name": "Hud", "text": {"fontSize": 20}})");
  const Json animator = Json::parse(R"({"clips": [{"name": "C", "length": 1}], "states": [{"name": "A"}]})");
  // Each case holds its own copy of the data. The message is compared whole, so path, wording and
  // limits must all match.
  struct Case {
    const char* what;
    std::function<std::string(const Json&)> read;
    Json data;
    std::function<void(Json&)> spoil;
    const char* message;
  };
  // A wrong type and a value out of range share one message, since the text states both the type
  // and the limits. The wrong types include near misses: 1.5 is a number but not whole, and true
  // is not taken for 1. Most range cases sit one step outside: 0 where 1 is the least, -1000001
  // below -1000000, -2147483649 below -2147483648.
  const Case cases[] = {
      {"board, missing", Board, board, [](Json& d) { d["Block"].erase("FaceSprite"); }, "Block.FaceSprite is missing"},
      {"board, wrong type", Board, board, [](Json& d) { d["Block"]["FaceSortingOrder"] = "1"; },
       "Block.FaceSortingOrder must be a whole number from -2147483648 to 2147483647"},
      {"board, out of range", Board, board, [](Json& d) { d["Block"]["FaceSortingOrder"] = 3000000000; },
       "Block.FaceSortingOrder must be a whole number from -2147483648 to 2147483647"},
      {"link board, missing", LinkBoard, link, [](Json& d) { d["Particle"].erase("Sprite"); },
       "Particle.Sprite is missing"},
      {"link board, wrong type", LinkBoard, link, [](Json& d) { d["Particle"]["SortingOrder"] = 1.5; },
       "Particle.SortingOrder must be a whole number from -1000000 to 1000000"},
      {"link board, out of range", LinkBoard, link, [](Json& d) { d["Particle"]["SortingOrder"] = -1000001; },
       "Particle.SortingOrder must be a whole number from -1000000 to 1000000"},
      {"battle, missing", Battle, battle, [](Json& d) { d["BattleGameManager"].erase("SpawnStandard"); },
       "BattleGameManager.SpawnStandard is missing"},
      {"battle, wrong type", Battle, battle, [](Json& d) { d["ParticleManager"]["PoolCount"] = true; },
       "ParticleManager.PoolCount must be a whole number from 1 to 2147483647"},
      {"battle, out of range", Battle, battle, [](Json& d) { d["ParticleManager"]["PoolCount"] = 0; },
       "ParticleManager.PoolCount must be a whole number from 1 to 2147483647"},
      {"layout, missing", Layout, layout, [](Json& d) { d.erase("name"); }, "layout.name is missing"},
      {"layout, wrong type", Layout, layout, [](Json& d) { d["text"]["fontSize"] = "20"; },
       "Hud.text.fontSize must be a whole number from 1 to 4096"},
      {"layout, out of range", Layout, layout, [](Json& d) { d["text"]["fontSize"] = 5000; },
       "Hud.text.fontSize must be a whole number from 1 to 4096"},
      {"animator, missing", Animator, animator, [](Json& d) { d["clips"][0].erase("length"); },
       "clips[0].length is missing"},
      {"animator, wrong type", Animator, animator,
       [](Json& d) { d["parameters"] = Json::parse(R"([{"name": "p", "type": "int", "default": "1"}])"); },
       "parameters[0].default must be a whole number from -2147483648 to 2147483647"},
      {"animator, out of range", Animator, animator,
       [](Json& d) { d["parameters"] = Json::parse(R"([{"name": "p", "type": "int", "default": -2147483649}])"); },
       "parameters[0].default must be a whole number from -2147483648 to 2147483647"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this check, a message from data that never built could pass for the effect of the
    // spoiling.
    EXPECT_EQ(c.read(c.data), "") << "the unspoilt data builds";
    Json spoilt = c.data;
    c.spoil(spoilt);
    EXPECT_EQ(c.read(spoilt), c.message);
  }
}

// The scene data files, each with one member spoilt, in an assets folder of their own.
TEST(DataReaders, TheSceneDataBuildersPutTheFileBeforeTheMember) {
  // Kept because the root is switched in every round and has to be put back.
  const std::string original = Assets::Root();
  test::TempDir assets;
  // Opening an ofstream does not create missing folders.
  std::filesystem::create_directories(assets.file("scene"));
  // These builders are given no data and read the file themselves. The pointer uses slashes, the
  // message dots: "/Soldier/Radius" is reported as "Soldier.Radius".
  struct Case {
    const char* file;
    const char* pointer;
    std::function<bool(Scene&, std::string&)> build;
    const char* message;
  };
  const Case cases[] = {
      {"scene/Board.json", "/GridDistance", [](Scene& s, std::string& e) { return BuildBoardScene(s, e); },
       "scene/Board.json: GridDistance must be a number above 0, at most 1000000000"},
      {"scene/LinkBoard.json", "/GridDistance", [](Scene& s, std::string& e) { return BuildLinkBoardScene(s, e); },
       "scene/LinkBoard.json: GridDistance must be a number above 0, at most 1000000"},
      {"scene/Battle.json", "/Soldier/Radius", [](Scene& s, std::string& e) { return BuildBattleScene(s, e); },
       "scene/Battle.json: Soldier.Radius must be a number above 0, at most 1000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Json data = Shipped(c.file);
    data[Json::json_pointer(c.pointer)] = "far";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the builder opens it.
    std::ofstream(assets.file(c.file)) << data.dump();
    Assets::SetRoot(assets.path());
    Scene scene;
    std::string error;
    // EXPECT rather than ASSERT: an early return here would skip restoring the root below.
    EXPECT_FALSE(c.build(scene, error));
    EXPECT_EQ(error, c.message);
    // The next round's Shipped call needs the original root, as the temporary folder holds only
    // the files spoilt so far.
    Assets::SetRoot(original);
  }
}

}  // namespace
}  // namespace sl
