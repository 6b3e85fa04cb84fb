// What an MS-NRBF object graph may hold: a closed set of classes, each with
// its members in order, and how the type names written in a stream map to
// them. The reader (NrbfReader) rejects anything the schema does not name.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace sl {

// A class of the schema, or a single-dimension array of one.
struct NrbfType {
  int32_t classIndex = -1;  // -1 in an array: elements of any class (object[])
  bool isArray = false;
  bool operator==(const NrbfType&) const = default;
};

struct NrbfMemberSchema {
  std::string_view name;
  bool isInt32 = false;  // else a reference to an object of `type`, or null
  NrbfType type;
};

struct NrbfClassSchema {
  std::string_view name;  // for messages
  std::vector<NrbfMemberSchema> members;
};

class NrbfSchema {
 public:
  virtual ~NrbfSchema() = default;
  virtual const std::vector<NrbfClassSchema>& Classes() const = 0;
  virtual NrbfType RootType() const = 0;
  // The type that `typeName` names in the library `libraryName` (empty for
  // the runtime's core library), or nothing when the schema has no such type.
  virtual std::optional<NrbfType> FindType(std::string_view typeName, std::string_view libraryName) const = 0;
};

}  // namespace sl
