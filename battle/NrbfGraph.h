// An object graph read from an MS-NRBF stream and checked against its schema
// (NrbfReader): every object by id, with its members in schema order or its
// array elements. References point at objects of the declared types; every
// object but the root and empty arrays is referred to exactly once.
//
// Kept compact, since its size follows what a file holds: objects in one
// list, the members of all classes and the non-null slots of all arrays in
// two more, each object's own run of them together.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "battle/NrbfSchema.h"

namespace sl {

struct NrbfValue {
  enum class Kind : uint8_t { Null, Int32, Reference };
  Kind kind = Kind::Null;
  int32_t value = 0;  // the number, or the referenced object id
};

// (index, object id) of a non-null array slot.
using NrbfElement = std::pair<int32_t, int32_t>;

struct NrbfObject {
  int32_t id = 0;
  NrbfType type;
  int32_t length = 0;  // an array: its length
  uint32_t first = 0;  // a class: its first member in `values`; an array: its first slot in `elements`
  uint32_t count = 0;  // a class: its members; an array: its non-null slots
  bool reached = false;  // reached from the root (the reader's check)
};

struct NrbfGraph {
  int32_t rootId = 0;
  std::vector<NrbfObject> objects;  // by id, once the reader is done
  std::vector<NrbfValue> values;
  std::vector<NrbfElement> elements;

  const NrbfObject* Find(int32_t id) const {
    auto it = std::lower_bound(objects.begin(), objects.end(), id,
                               [](const NrbfObject& o, int32_t want) { return o.id < want; });
    return it != objects.end() && it->id == id ? &*it : nullptr;
  }
  NrbfObject* Find(int32_t id) { return const_cast<NrbfObject*>(static_cast<const NrbfGraph*>(this)->Find(id)); }
  // Member m of a class object, in schema order.
  const NrbfValue& Member(const NrbfObject& rObject, size_t m) const { return values[rObject.first + m]; }
  // The non-null slots of an array, by index.
  std::span<const NrbfElement> Elements(const NrbfObject& rObject) const {
    return {elements.data() + rObject.first, rObject.count};
  }
};

}  // namespace sl
