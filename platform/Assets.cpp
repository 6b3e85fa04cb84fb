/*
 * Resolves asset names against one root folder and reads or lists what is there. The root is kept
 * in gRoot: SetRoot fills it, or the first Root call searches for it, and Path goes through Root
 * each time. ReadJson builds on ReadText and puts the full path in its error.
 */
#include "platform/Assets.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/FileSystem.h"

namespace sl {
namespace {
std::string gRoot;

std::string ExecutableDir() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return {};
  // readlink adds no terminator, which is why one byte of buf was held back.
  buf[n] = 0;
  return std::filesystem::path(buf).parent_path().string();
}

std::string FindRoot() {
  namespace fs = std::filesystem;
  std::error_code ec;
  // A non-empty variable wins without a check that the folder exists.
  if (const char* env = std::getenv("SWIPELEGION_ASSETS"); env && *env) return env;
  std::vector<std::string> candidates;
  std::string exe = ExecutableDir();
  if (!exe.empty()) {
    candidates.push_back(exe + "/../share/swipelegion/assets");
    candidates.push_back(exe + "/assets");
  }
  candidates.push_back(SWIPELEGION_SOURCE_ASSETS);
  candidates.push_back(SWIPELEGION_INSTALL_ASSETS);
  for (auto& c : candidates)
    if (fs::is_directory(c, ec)) return fs::weakly_canonical(c, ec).string();
  return SWIPELEGION_SOURCE_ASSETS;
}
}  // namespace

// An empty root makes the next Root call search again.
void Assets::SetRoot(const std::string& root) { gRoot = root; }

const std::string& Assets::Root() {
  if (gRoot.empty()) gRoot = FindRoot();
  return gRoot;
}

bool Assets::ReadText(const std::string& relative, std::string& out) { return FileSystem::ReadFile(Path(relative), out, FileSystem::kMaxAssetBytes); }

bool Assets::ReadJson(const std::string& relative, nlohmann::json& out, std::string& error) {
  std::string text;
  if (!ReadText(relative, text)) {
    error = "missing data " + Path(relative);
    return false;
  }
  // With exceptions off, a parse error yields a discarded value, caught below along with arrays
  // and scalars.
  out = nlohmann::json::parse(text, nullptr, false);
  if (out.is_discarded() || !out.is_object()) {
    error = Path(relative) + " is not a JSON object";
    return false;
  }
  return true;
}

std::vector<std::string> Assets::List(const std::string& relativeFolder) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(Path(relativeFolder), ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) names.push_back(it->path().filename().string());
  // Directory iteration order is unspecified, so sort for a stable result.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace sl
