// A strict reader of MS-NRBF, the binary object-graph format of the managed
// runtime's BinaryFormatter, for graphs of plain classes with Int32 and
// object members and single-dimension arrays of them. The input is
// untrusted: every count and length is checked against what is left of it,
// nesting is bounded, and only the classes of the schema are accepted.
// References are resolved after the whole stream is read, so an object may
// be referred to before it is defined.
#pragma once

#include <string>
#include <string_view>

#include "battle/NrbfGraph.h"
#include "battle/NrbfSchema.h"

namespace sl {

class NrbfReader {
 public:
  // Nesting of objects written inline inside other objects.
  static constexpr int kMaxDepth = 32;
  static constexpr int32_t kMaxArrayLength = 1 << 24;

  // Reads one graph that must fill `bytes` exactly. On failure `error` says
  // why and where (byte offset).
  static bool Read(std::string_view bytes, const NrbfSchema& rSchema, NrbfGraph& out, std::string& error);
};

}  // namespace sl
