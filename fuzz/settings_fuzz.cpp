// Fuzzes the build settings file: any text is taken or refused as a whole;
// a setting is set only with the shape of its identifier; every note is one
// short line without control characters, and no identifier that was read
// appears in one.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "services/BuildSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sl;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> notes;
  bool unreadable = false;
  const BuildSettings s = BuildSettings::Parse(&text, nullptr, notes, unreadable);
  if (unreadable) FUZZ_CHECK(!s.AdAppKey().ok() && !s.AdBannerId().ok() && !s.LeaderboardId().ok());
  // No JSON text holds a raw NUL: a text cut short by one is no whole file.
  if (text.find('\0') != std::string::npos) FUZZ_CHECK(unreadable);
  struct Slot {
    const BuildSettings::Setting& setting;
    bool (*shape)(std::string_view);
  };
  for (const Slot& slot : {Slot{s.AdAppKey(), &BuildSettings::IsAdAppKey}, Slot{s.AdBannerId(), &BuildSettings::IsAdBannerId},
                           Slot{s.LeaderboardId(), &BuildSettings::IsLeaderboardId}}) {
    FUZZ_CHECK(slot.setting.ok() == !slot.setting.value.empty());
    if (slot.setting.ok()) FUZZ_CHECK(slot.shape(slot.setting.value));
  }
  FUZZ_CHECK(s.AdsValid() == (s.AdAppKey().ok() && s.AdBannerId().ok()));
  for (const std::string& note : notes) {
    FUZZ_CHECK(note.size() < 400);  // a name is cut to 40 bytes, each at most 6 once escaped
    for (char c : note) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    // The ad key and the leaderboard id are long enough that no other text
    // holds them by chance (a member named after one is the file's own choice).
    if (note.find("unknown member") != std::string::npos) continue;
    for (const std::string* id : {&s.AdAppKey().value, &s.LeaderboardId().value})
      if (!id->empty()) FUZZ_CHECK(note.find(*id) == std::string::npos);
  }
  return 0;
}
