// A draw list flattened into a few plain arrays, for a front end on the other
// side of a language boundary (the browser's script reads them straight out
// of the module's memory, one frame at a time, without a call per field).
//
//   commands  kCommandWords 32-bit words each (see Word); floats unless noted
//   points    x, y floats
//   runs      kRunWords words each: string id, colour (RGBA8, red in the low byte)
//
// Texts and image names become ids into a string table that lasts from frame
// to frame: each frame hands over only the strings that are new since the
// last. When a frame could take the table past kMaxStrings it starts again
// from id 0 and `generation` goes up, so the reader drops its copy.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "render/DrawList.h"

namespace sl::render {

class PackedDrawList {
 public:
  static constexpr uint32_t kCommandWords = 16;
  static constexpr uint32_t kRunWords = 2;
  static constexpr uint32_t kMaxStrings = 4096;

  // Word offsets within a command.
  enum Word : uint32_t {
    kType = 0,      // CmdType (integer)
    kColor = 1,     // RGBA8 (integer)
    kX = 2, kY = 3, kW = 4, kH = 5,
    kParam = 6,     // RoundedRect radius, Line thickness, Text font size
    kFirst = 7,     // integer: first point or run
    kCount = 8,     // integer
    kFlags = 9,     // integer: align | valign << 2 | outline << 4 | grayscale << 5
    kSrcX = 10, kSrcY = 11, kSrcW = 12, kSrcH = 13,
    kKeyLow = 10, kKeyHigh = 11,  // integers: a GroupBegin's key (its kCount: the commands in it)
    kImage = 14,    // integer: string id of the sprite's image
  };

  // Where the arrays of the last Pack are, for a reader of raw memory.
  enum Header : uint32_t {
    kCommandCount, kCommands, kPointCount, kPoints, kRunCount, kRuns,
    kNewStringCount, kNewStringLengths, kNewStringBytes, kGeneration, kFirstNewString, kHeaderWords
  };

  static uint32_t PackColor(Color c);

  // Replaces the arrays with the list's frame.
  void Pack(const DrawList& list);

  const std::vector<uint32_t>& commands() const { return mCommands; }
  const std::vector<float>& points() const { return mPoints; }
  const std::vector<uint32_t>& runs() const { return mRuns; }
  // The strings that the last Pack added: ids firstNewString() on.
  uint32_t firstNewString() const { return mFirstNew; }
  const std::vector<uint32_t>& newStringLengths() const { return mNewLengths; }
  const std::string& newStringBytes() const { return mNewBytes; }
  uint32_t generation() const { return mGeneration; }
  // The arrays' addresses and sizes (pointers as 32-bit words: for a 32-bit module only).
  const uint32_t* header();

  static float AsFloat(uint32_t word);

 private:
  uint32_t Intern(const std::string& s);
  void PutFloat(float f) { mCommands.push_back(AsWord(f)); }
  static uint32_t AsWord(float f);

  std::vector<uint32_t> mCommands;
  std::vector<float> mPoints;
  std::vector<uint32_t> mRuns;
  std::unordered_map<std::string, uint32_t> mIds;
  uint32_t mFirstNew = 0;
  std::vector<uint32_t> mNewLengths;
  std::string mNewBytes;
  uint32_t mGeneration = 0;
  uint32_t mHeader[kHeaderWords] = {};
};

}  // namespace sl::render
