/*
 * Turns the words after "ghost" into one choice of record file, decodes that file and prints it.
 * Arguments are checked in full before the file system is touched. Standard output carries only
 * the JSON line or the help text; refusals and read errors go to standard error with exit code 2.
 */
#include "app/GhostCommand.h"

#include <cstdio>
#include <cstdlib>

#include "battle/FakePlayerFile.h"
#include "platform/FileSystem.h"

namespace sl {
namespace {

constexpr const char* kUsage =
    "usage: swipelegion ghost show [FILE] [--data-dir DIR]\n"
    "  prints the ghost record (FILE, else fakeplayer.dat in the data folder) as one line of JSON\n";

// Returns the exit code, so a caller can report and leave in one statement.
int Usage(const std::string& reason) {
  std::fprintf(stderr, "swipelegion ghost: %s\n%s", reason.c_str(), kUsage);
  return 2;
}

// The data folder as the game finds it, without creating it: this tool only reads.
std::string DefaultDataFolder() {
  // A variable that is set but empty counts as unset. With neither variable the path is relative:
  // ./.local/share/swipelegion.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/swipelegion";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/swipelegion";
}

int Show(const std::string& rFile, const std::string& rDataDir, bool bHasDataDir) {
  if (!rFile.empty() && bHasDataDir) return Usage("give a FILE or --data-dir, not both");
  // Decides below whether a missing file is an error (it was named) or just an empty record (the
  // default place).
  const bool explicitFile = !rFile.empty();
  const std::string file =
      explicitFile ? rFile : (bHasDataDir ? rDataDir : DefaultDataFolder()) + "/" + FakePlayerFile::kFileName;

  FakePlayer record;
  if (FileSystem::Exists(file)) {
    std::string bytes, error;
    if (!FileSystem::ReadFile(file, bytes, FileSystem::kMaxGhostBytes, &error)) {
      std::fprintf(stderr, "swipelegion ghost: %s %s\n", file.c_str(), error.c_str());
      return 2;
    }
    if (!FakePlayerFile::Decode(bytes, record, error)) {
      std::fprintf(stderr, "swipelegion ghost: %s: %s\n", file.c_str(), error.c_str());
      return 2;
    }
  } else if (explicitFile) {
    std::fprintf(stderr, "swipelegion ghost: %s: no such file\n", file.c_str());
    return 2;
  }
  // No record in the data folder yet: the game starts with an empty one.
  std::printf("%s\n", FakePlayerFile::ToJson(record).c_str());
  return 0;
}

}  // namespace

int RunGhostCommand(const std::vector<std::string>& args) {
  // --data-dir may come anywhere; the first other word is the command.
  std::string command, dataDir;
  std::vector<std::string> words;
  bool hasDataDir = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::printf("%s", kUsage);
      return 0;
    }
    if (a == "--data-dir") {
      // The next word is taken as the folder whatever it looks like, even if it starts with a
      // dash.
      if (i + 1 >= args.size()) return Usage("--data-dir needs a folder");
      dataDir = args[++i];
      hasDataDir = true;
    } else if (a.rfind("--data-dir=", 0) == 0) {
      // 11 is the length of "--data-dir=", so "--data-dir=/tmp/g" leaves "/tmp/g". When the option
      // is repeated, the last one wins.
      dataDir = a.substr(11);
      hasDataDir = true;
    } else if (!a.empty() && a[0] == '-') {
      return Usage("unknown option " + a);
    } else if (command.empty()) {
      command = a;
    } else {
      words.push_back(a);
    }
  }
  if (command.empty()) return Usage("missing command");
  if (command != "show") return Usage("unknown command " + command);
  // The command word is not in `words`, so one entry here is the FILE.
  if (words.size() > 1) return Usage("more than one file");
  return Show(words.empty() ? std::string() : words[0], dataDir, hasDataDir);
}

}  // namespace sl
