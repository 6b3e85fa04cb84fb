/*
 * Appends binary records to the caller's string, each starting with a tag byte and followed by its
 * fields through Byte, Int32 and String. No ids or record order are tracked, so the caller puts
 * Header first and MessageEnd last, and writes member values and array elements straight after the
 * record that announces them.
 */
#include "battle/NrbfWriter.h"

namespace sl {
namespace {
enum : uint8_t {
  kHeader = 0,
  kClassWithId = 1,
  kSystemClassWithMembersAndTypes = 4,
  kClassWithMembersAndTypes = 5,
  kBinaryArray = 7,
  kMemberReference = 9,
  kObjectNull = 10,
  kMessageEnd = 11,
  kBinaryLibrary = 12,
  kObjectNullMultiple256 = 13,
  kObjectNullMultiple = 14,
};
enum : uint8_t { kPrimitive = 0, kSystemClass = 3, kClass = 4 };
constexpr uint8_t kPrimitiveInt32 = 8;
}  // namespace

// Lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01. The shifts
// work on the unsigned copy, so negative values keep their two's complement bits.
void NrbfWriter::Int32(int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  const char bytes[4] = {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
                         static_cast<char>(u >> 24)};
  mOut.append(bytes, 4);
}

// The length goes first, seven bits per byte from the low end, with the high bit set while more
// follow: 300 becomes AC 02. An empty string is a single 0 byte.
void NrbfWriter::String(std::string_view s) {
  auto n = static_cast<uint32_t>(s.size());
  while (n >= 0x80) {
    Byte(static_cast<uint8_t>(n | 0x80));
    n >>= 7;
  }
  Byte(static_cast<uint8_t>(n));
  mOut.append(s);
}

void NrbfWriter::Header(int32_t rootId) {
  Byte(kHeader);
  Int32(rootId);
  Int32(-1);  // header id
  Int32(1);   // format version 1.0
  Int32(0);
}

void NrbfWriter::Library(int32_t id, std::string_view name) {
  Byte(kBinaryLibrary);
  Int32(id);
  String(name);
}

void NrbfWriter::ClassWithMembersAndTypes(int32_t id, std::string_view className,
                                          std::initializer_list<NrbfMemberType> members, int32_t libraryId) {
  // The library id picks the tag here and decides whether an id closes the record below; both
  // tests must agree or a reader loses its place.
  Byte(libraryId ? kClassWithMembersAndTypes : kSystemClassWithMembersAndTypes);
  Int32(id);
  String(className);
  Int32(static_cast<int32_t>(members.size()));
  for (const auto& m : members) String(m.name);
  // The format groups by column: all names, then all kind bytes, then all type details, hence
  // separate loops over the same members in the same order.
  for (const auto& m : members) {
    switch (m.kind) {
      case NrbfMemberType::Kind::Int32: Byte(kPrimitive); break;
      case NrbfMemberType::Kind::SystemClass: Byte(kSystemClass); break;
      case NrbfMemberType::Kind::Class: Byte(kClass); break;
    }
  }
  for (const auto& m : members) {
    switch (m.kind) {
      case NrbfMemberType::Kind::Int32: Byte(kPrimitiveInt32); break;
      case NrbfMemberType::Kind::SystemClass: String(m.typeName); break;
      case NrbfMemberType::Kind::Class:
        String(m.typeName);
        Int32(m.libraryId);
        break;
    }
  }
  if (libraryId) Int32(libraryId);
}

void NrbfWriter::ClassWithId(int32_t id, int32_t metadataId) {
  Byte(kClassWithId);
  Int32(id);
  Int32(metadataId);
}

// Only the array's head is written. The caller then fills exactly `length` slots, where Nulls(n)
// accounts for n of them.
void NrbfWriter::ArrayOfClass(int32_t id, int32_t length, std::string_view elementClass, int32_t libraryId) {
  Byte(kBinaryArray);
  Int32(id);
  Byte(0);   // single-dimension
  Int32(1);  // rank
  Int32(length);
  Byte(kClass);
  String(elementClass);
  Int32(libraryId);
}

void NrbfWriter::MemberReference(int32_t id) {
  Byte(kMemberReference);
  Int32(id);
}

// Picks the shortest form: one null takes 1 byte, 255 take 2, and 256 take 5 because the count no
// longer fits a byte.
void NrbfWriter::Nulls(int32_t count) {
  if (count <= 0) return;
  if (count == 1) {
    Byte(kObjectNull);
  } else if (count < 256) {
    Byte(kObjectNullMultiple256);
    Byte(static_cast<uint8_t>(count));
  } else {
    Byte(kObjectNullMultiple);
    Int32(count);
  }
}

void NrbfWriter::MessageEnd() { Byte(kMessageEnd); }

}  // namespace sl
