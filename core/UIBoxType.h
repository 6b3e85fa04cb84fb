// Ids of the screens the screen manager shows and hides.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace sl {

enum class UIBoxType : int32_t {
  Main = 0,
  Shop = 1,
  MessageBox = 2,
  Toast = 3,
  Game = 4,
  Dim = 5,
  Map = 6,
  Hud = 7,
  MapReward = 8,
  Tutorial = 9,
  DailySign = 10,
};

constexpr int kUIBoxTypeCount = 11;

constexpr std::array<std::string_view, kUIBoxTypeCount> kUIBoxTypeNames = {
    "Main", "Shop", "MessageBox", "Toast", "Game", "Dim", "Map", "Hud", "MapReward", "Tutorial", "DailySign"};

constexpr std::string_view ToString(UIBoxType t) { return kUIBoxTypeNames[static_cast<size_t>(t)]; }

}  // namespace sl
