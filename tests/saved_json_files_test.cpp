// The JSON files of the data folder (settings, leaderboard, preferences):
// a file is read only when its whole text is the one document. Anything
// after the document, a NUL byte above all, gets the file refused as a
// whole: it is moved aside untouched, the game starts from defaults, and
// the log says which file and why.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "platform/Debug.h"
#include "platform/FileSystem.h"
#include "platform/PreferenceStore.h"
#include "services/BuildSettings.h"
#include "services/LeaderboardRecord.h"
#include "tests/TestSupport.h"

namespace sl {
namespace {

using namespace std::string_literals;

struct JsonFile {
  const char* name;
  std::string sound;  // a file the game reads a value from
  // Opens the file in `folder` as the game does at start-up, then saves what
  // the game saves of it; whether the value of `sound` was read.
  std::function<bool(const std::string& folder)> start;
};

std::vector<JsonFile> Files() {
  return {
      {BuildSettings::kFileName, R"({"adBannerId": "12345"})",
       [](const std::string& folder) {
         DataFolder::SetPath(folder);
         return BuildSettings::Reload().AdBannerId().ok();
       }},
      {LeaderboardRecord::kFileName, R"({"version": 1, "best": [{"score": 120, "date": "2026-12-23T10:00:00"}]})",
       [](const std::string& folder) {
         LeaderboardRecord record(folder + "/" + LeaderboardRecord::kFileName);
         record.Load();
         const bool seen = !record.Best().empty();
         record.Post(5, "2026-12-23T11:00:00");
         return seen;
       }},
      {"preferences.json", R"({"format": "swipelegion-preferences", "version": 1, "int": {"playerlevel": 3}})",
       [](const std::string& folder) {
         PreferenceStore store(folder + "/preferences.json");
         const bool seen = store.GetInt("playerlevel", 1) == 3;
         store.SetInt("playerlevel", 1);
         store.Save();
         return seen;
       }},
  };
}

TEST(SavedJsonFilesTest, TextAfterTheDocumentGetsTheWholeFileRefusedAndKeptAside) {
  const std::string folder = DataFolder::Path();
  for (const JsonFile& f : Files()) {
    const std::string& doc = f.sound;
    auto at = [](size_t n) { return " at byte " + std::to_string(n); };
    struct Case {
      const char* what;
      std::string text;
      std::string reason;  // part of the log line; empty: the file is read
    };
    const Case cases[] = {
        {"the document alone", doc, ""},
        {"a line break and spaces after it", doc + "\n  \r\n\t", ""},
        {"a NUL then more text", doc + "\0garbage"s, "NUL byte" + at(doc.size())},
        {"a NUL then a second document", doc + "\0"s + doc, "NUL byte" + at(doc.size())},
        {"a NUL at the very end", doc + "\0"s, "NUL byte" + at(doc.size())},
        {"a NUL inside a string", doc.substr(0, 3) + "\0"s + doc.substr(3), "NUL byte at byte 3"},
        {"a NUL before the document", "\0"s + doc, "NUL byte at byte 0"},
        {"a word after it", doc + " x", "not valid JSON: bytes after the document" + at(doc.size() + 1)},
        {"the document twice", doc + doc, "not valid JSON: bytes after the document" + at(doc.size())},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(f.name) + ", " + c.what);
      test::TempDir dir;
      const std::string path = dir.file(f.name);
      std::ofstream(path, std::ios::binary) << c.text;
      Debug::ClearHistory();
      const bool seen = f.start(dir.path());
      if (c.reason.empty()) {
        EXPECT_TRUE(seen);
        EXPECT_FALSE(FileSystem::Exists(path + ".corrupt"));
        continue;
      }
      EXPECT_FALSE(seen) << "started from defaults";
      EXPECT_EQ(test::ReadAll(path + ".corrupt"), c.text) << "kept aside as it was, after the game's save";
      std::string said;
      for (const std::string& line : Debug::history())
        if (line.find(f.name) != std::string::npos && line.find(c.reason) != std::string::npos) said = line;
      EXPECT_FALSE(said.empty()) << "no log line names the file and '" << c.reason << "'";
      EXPECT_EQ(said.find("garbage"), std::string::npos) << "the file's text stays out of the log: " << said;
    }
  }
  DataFolder::SetPath(folder);
}

}  // namespace
}  // namespace sl
