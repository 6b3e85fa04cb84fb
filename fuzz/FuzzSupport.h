// What the fuzz targets share: a check that aborts (so libFuzzer keeps the
// input) and the game's balance data, loaded once from the assets.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "model/GameConst.h"
#include "platform/Assets.h"
#include "platform/Debug.h"
#include "platform/Scene.h"

namespace sl::fuzz {

// Aborts naming the condition that failed.
inline void Fail(const char* what, int line) {
  std::fprintf(stderr, "fuzz check failed at line %d: %s\n", line, what);
  std::abort();
}
#define FUZZ_CHECK(condition) ((condition) ? void() : ::sl::fuzz::Fail(#condition, __LINE__))

// The shipped balance, as a scene holds it (GameConst::Instance is set);
// the debug log goes quiet.
inline GameConst& Balance() {
  static GameConst* balance = [] {
    Debug::SetSink({});  // the log's history is kept; nothing is printed per input
    static Scene scene;
    scene.MakeCurrent();
    auto& c = scene.CreateObject("GameConst").AddComponent<GameConst>();
    std::string text, error;
    FUZZ_CHECK(Assets::ReadText("scene/GameConst.json", text));
    FUZZ_CHECK(c.LoadFromJson(nlohmann::json::parse(text), error));
    scene.Load();
    FUZZ_CHECK(GameConst::Instance == &c);
    return &c;
  }();
  return *balance;
}

}  // namespace sl::fuzz
