// An object graph read from an MS-NRBF stream and checked against its schema
// (NrbfReader): every object by id, with its members in schema order or its
// array elements. References point at objects of the declared types; every
// object but the root and empty arrays is referred to exactly once.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "battle/NrbfSchema.h"

namespace sl {

struct NrbfValue {
  enum class Kind : uint8_t { Null, Int32, Reference };
  Kind kind = Kind::Null;
  int32_t value = 0;  // the number, or the referenced object id
};

struct NrbfObject {
  // Classes of a schema have at most this many members, kept in place.
  static constexpr size_t kMaxMembers = 8;

  NrbfType type;
  std::array<NrbfValue, kMaxMembers> members;         // a class: its members in schema order
  int32_t length = 0;                                 // an array: its length
  std::vector<std::pair<int32_t, int32_t>> elements;  // an array: (index, object id) of the non-null slots, by index
  bool reached = false;                               // reached from the root (the reader's check)
};

struct NrbfGraph {
  int32_t rootId = 0;
  std::unordered_map<int32_t, NrbfObject> objects;

  const NrbfObject* Find(int32_t id) const {
    auto it = objects.find(id);
    return it == objects.end() ? nullptr : &it->second;
  }
};

}  // namespace sl
