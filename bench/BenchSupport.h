// Shared pieces of the benchmarks: a heap-allocation count and a game booted
// in a scratch data folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "app/GameApp.h"

namespace sl::bench {

// Counts heap allocations made through operator new between Start and Stop.
class AllocationCount {
 public:
  static void Start();
  // The allocations since Start.
  static size_t Stop();
};

// The whole game booted on a fresh data folder that is removed afterwards.
class BootedGame {
 public:
  BootedGame();
  ~BootedGame();
  BootedGame(const BootedGame&) = delete;
  BootedGame& operator=(const BootedGame&) = delete;

  // Boots with `seed` and runs the start-up frame; false with a reason.
  bool Boot(uint64_t seed, std::string& error);
  GameApp& app() { return *mApp; }

 private:
  std::string mDir;
  std::unique_ptr<GameApp> mApp;
};

}  // namespace sl::bench
