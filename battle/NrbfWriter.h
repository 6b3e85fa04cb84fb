// Writes MS-NRBF records, the binary object-graph format of the managed
// runtime's BinaryFormatter, the way that formatter lays them out: typed
// class records, class-typed single-dimension arrays, member references
// and runs of nulls.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace sl {

// The declared type of a member of a class record.
struct NrbfMemberType {
  enum class Kind : uint8_t { Int32, SystemClass, Class };
  NrbfMemberType(std::string_view rName, Kind nKind = Kind::Int32, std::string_view rTypeName = {}, int32_t nLibraryId = 0)
      : name(rName), kind(nKind), typeName(rTypeName), libraryId(nLibraryId) {}
  std::string_view name;
  Kind kind;
  std::string_view typeName;  // SystemClass and Class
  int32_t libraryId;          // Class
};

class NrbfWriter {
 public:
  explicit NrbfWriter(std::string& rOut) : mOut(rOut) {}

  void Header(int32_t rootId);
  void Library(int32_t id, std::string_view name);
  // A class record with member names and types; a library id of 0 writes a
  // class of the runtime's core library.
  void ClassWithMembersAndTypes(int32_t id, std::string_view className, std::initializer_list<NrbfMemberType> members,
                                int32_t libraryId);
  // A class record that reuses the metadata of the object `metadataId`.
  void ClassWithId(int32_t id, int32_t metadataId);
  void ArrayOfClass(int32_t id, int32_t length, std::string_view elementClass, int32_t libraryId);
  void MemberReference(int32_t id);
  // `count` null slots: one null record, or a counted run.
  void Nulls(int32_t count);
  void MessageEnd();
  void Int32(int32_t v);

 private:
  void Byte(uint8_t v) { mOut.push_back(static_cast<char>(v)); }
  void String(std::string_view s);

  std::string& mOut;
};

}  // namespace sl
