/*
 * Replaces the global operator new and delete to count allocations while a flag is set, and runs a
 * game in a temporary folder that lives as long as its BootedGame.
 */
#include "bench/BenchSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <new>

namespace {
bool gCounting = false;
size_t gAllocations = 0;
}  // namespace

void* operator new(std::size_t n) {
  if (gCounting) ++gAllocations;
  // malloc(0) may return null, which would look like a failure, so at least one byte is requested.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// The replacements pair malloc with free; the compiler sees only new and free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace sl::bench {

void AllocationCount::Start() {
  gAllocations = 0;
  gCounting = true;
}

size_t AllocationCount::Stop() {
  gCounting = false;
  return gAllocations;
}

BootedGame::BootedGame() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "swipelegion-bench-XXXXXX").string();
  // mkdtemp fills in the X's in place; on failure mDir stays empty and Boot reports it.
  if (::mkdtemp(tmpl.data())) mDir = tmpl;
}

BootedGame::~BootedGame() {
  // The game is destroyed before the process state is reset and its folder deleted.
  mApp.reset();
  GameApp::ResetProcessState();
  if (!mDir.empty()) {
    // The error_code overload reports failure without throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(mDir, ec);
  }
}

bool BootedGame::Boot(uint64_t seed, std::string& error) {
  if (mDir.empty()) {
    error = "no scratch folder";
    return false;
  }
  GameApp::ResetProcessState();
  mApp = std::make_unique<GameApp>();
  if (!mApp->Boot(GameOptions{mDir, seed, false}, error)) return false;
  mApp->Step();  // start-up
  return true;
}

}  // namespace sl::bench
