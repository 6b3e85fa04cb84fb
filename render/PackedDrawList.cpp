/*
 * Turns a DrawList into flat arrays that can be read without knowing its types. Pack refills
 * commands, runs and points, and passes each text and sprite image name through Intern, which
 * gives out ids and gathers the strings that are new. The id table outlives the frame, while the
 * arrays do not. Call header() again after each Pack, because refilling can move the arrays it
 * points to.
 */
#include "render/PackedDrawList.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sl::render {

namespace {

// NaN and both infinities become 0, and the clamp keeps the result within 0 to 255 so that
// PackColor's shifted bytes cannot overlap. 0.5 gives 127.5, which rounds to 128.
uint32_t Channel(float v) {
  return static_cast<uint32_t>(std::lround(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f) * 255));
}

}  // namespace

uint32_t PackedDrawList::PackColor(Color c) {
  return Channel(c.r) | Channel(c.g) << 8 | Channel(c.b) << 16 | Channel(c.a) << 24;
}

uint32_t PackedDrawList::AsWord(float f) {
  uint32_t w;
  std::memcpy(&w, &f, sizeof w);
  return w;
}

float PackedDrawList::AsFloat(uint32_t word) {
  float f;
  std::memcpy(&f, &word, sizeof f);
  return f;
}

// The table's size before the insert is the id, so ids run from 0 without gaps. The bytes are
// joined with no separator; only the lengths, counted in bytes, tell a reader where to cut.
uint32_t PackedDrawList::Intern(const std::string& s) {
  if (auto it = mIds.find(s); it != mIds.end()) return it->second;
  const uint32_t id = static_cast<uint32_t>(mIds.size());
  mIds.emplace(s, id);
  mNewLengths.push_back(static_cast<uint32_t>(s.size()));
  mNewBytes += s;
  return id;
}

void PackedDrawList::Pack(const DrawList& list) {
  // A table that this frame could fill starts again before it (a frame of
  // more strings than that keeps them all).
  if (mIds.size() + list.cmds.size() + list.runs.size() > kMaxStrings) {
    // The test counts each command and run as a new string, so the table can only restart here,
    // between frames. Clearing it halfway through would give two strings of one frame the same id.
    mIds.clear();
    ++mGeneration;
  }
  mCommands.clear();
  mPoints.clear();
  mRuns.clear();
  mNewLengths.clear();
  mNewBytes.clear();
  // Taken before the first Intern, so new string i has id mFirstNew + i.
  mFirstNew = static_cast<uint32_t>(mIds.size());
  mCommands.reserve(list.cmds.size() * kCommandWords);
  for (const DrawCmd& c : list.cmds) {
    mCommands.push_back(static_cast<uint32_t>(c.type));
    mCommands.push_back(PackColor(c.color));
    PutFloat(c.rect.x);
    PutFloat(c.rect.y);
    PutFloat(c.rect.width);
    PutFloat(c.rect.height);
    PutFloat(c.type == CmdType::Line ? c.thickness : c.type == CmdType::Text ? c.fontSize : c.radius);
    mCommands.push_back(c.first);
    mCommands.push_back(c.count);
    mCommands.push_back(static_cast<uint32_t>(c.align) | static_cast<uint32_t>(c.valign) << 2 |
                        uint32_t{c.outline} << 4 | uint32_t{c.grayscale} << 5);
    if (c.type == CmdType::GroupBegin) {
      // The 64-bit key takes the two words that hold src.x and src.y in other commands, as raw
      // integers, since a float would lose bits.
      mCommands.push_back(static_cast<uint32_t>(c.key));
      mCommands.push_back(static_cast<uint32_t>(c.key >> 32));
    } else {
      PutFloat(c.src.x);
      PutFloat(c.src.y);
    }
    PutFloat(c.src.width);
    PutFloat(c.src.height);
    // 0 is also a real string id, so a reader must check the type before using this word.
    mCommands.push_back(c.type == CmdType::Sprite ? Intern(c.image) : 0);
    // Fills the command up to kCommandWords; header() divides by that to count commands.
    mCommands.push_back(0);
  }
  mRuns.reserve(list.runs.size() * kRunWords);
  for (const TextRunCmd& r : list.runs) {
    mRuns.push_back(Intern(r.text));
    mRuns.push_back(PackColor(r.color));
  }
  mPoints.reserve(list.points.size() * 2);
  for (const Vector2& p : list.points) {
    mPoints.push_back(p.x);
    mPoints.push_back(p.y);
  }
}

const uint32_t* PackedDrawList::header() {
  auto address = [](const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); };
  mHeader[kCommandCount] = static_cast<uint32_t>(mCommands.size() / kCommandWords);
  mHeader[kCommands] = address(mCommands.data());
  mHeader[kPointCount] = static_cast<uint32_t>(mPoints.size() / 2);
  mHeader[kPoints] = address(mPoints.data());
  mHeader[kRunCount] = static_cast<uint32_t>(mRuns.size() / kRunWords);
  mHeader[kRuns] = address(mRuns.data());
  mHeader[kNewStringCount] = static_cast<uint32_t>(mNewLengths.size());
  mHeader[kNewStringLengths] = address(mNewLengths.data());
  mHeader[kNewStringBytes] = address(mNewBytes.data());
  mHeader[kGeneration] = mGeneration;
  mHeader[kFirstNewString] = mFirstNew;
  return mHeader;
}

}  // namespace sl::render
