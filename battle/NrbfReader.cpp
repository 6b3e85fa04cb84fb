/*
 * Parses an MS-NRBF byte stream into an NrbfGraph and refuses whatever the given schema does not
 * describe. Parser first reads the records in stream order, appending objects, member values and
 * array slots to the graph, while class layouts, library names and reference counts stay in the
 * parser. Once the end record is read, Resolve sorts the objects by id and walks them from the
 * root, checking types and that nothing is missing, repeated or left over. Failures travel up as
 * false, with the first message kept, and Read then hands back an empty graph.
 */
#include "battle/NrbfReader.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

namespace sl {
namespace {

// Record kinds of the format.
enum : uint8_t {
  kHeader = 0,
  kClassWithId = 1,
  kSystemClassWithMembers = 2,
  kClassWithMembers = 3,
  kSystemClassWithMembersAndTypes = 4,
  kClassWithMembersAndTypes = 5,
  kBinaryArray = 7,
  kMemberPrimitiveTyped = 8,
  kMemberReference = 9,
  kObjectNull = 10,
  kMessageEnd = 11,
  kBinaryLibrary = 12,
  kObjectNullMultiple256 = 13,
  kObjectNullMultiple = 14,
  kArraySingleObject = 16,
};

// Member and element type kinds.
enum : uint8_t { kPrimitive = 0, kObject = 2, kSystemClass = 3, kClass = 4 };
constexpr uint8_t kPrimitiveInt32 = 8;
// Array shapes.
enum : uint8_t { kSingle = 0, kSingleOffset = 3 };

// Bounds the member count a stream may claim, so the vectors sized from it in ClassMetadata stay
// small even before the class name has been looked up.
constexpr int32_t kMaxMembers = 64;
// Members a class of a schema may have.
constexpr size_t kMaxSchemaMembers = 8;

// Relies on the five class record kinds being the contiguous values 1 to 5; ClassRecord handles
// all of them.
bool IsClassRecord(uint8_t r) { return r >= kClassWithId && r <= kClassWithMembersAndTypes; }
bool IsArrayRecord(uint8_t r) { return r == kBinaryArray || r == kArraySingleObject; }

// How the values of a class's members are laid out in the stream.
enum class Slot : uint8_t { RawInt32, TypedInt32, Reference };

// How to read one class's instances: the schema class and one slot per member in schema order.
// Each record that brings its own metadata adds one, since the same class may be laid out
// differently by the types it declares.
struct ClassMeta {
  int32_t classIndex = -1;
  std::vector<Slot> slots;
};

// One-shot reader over a single stream. It keeps views into the bytes and references to the schema
// and the graph, so all three must outlive it, and the graph must start out empty because objects
// are appended to it.
class Parser {
 public:
  Parser(std::string_view bytes, const NrbfSchema& rSchema, NrbfGraph& rGraph)
      : mBytes(bytes), mSchema(rSchema), mClasses(rSchema.Classes()), mGraph(rGraph) {}

  // Top-level loop: one record per pass until the end record. A record's id is known only after it
  // has been read, so the ReferredBefore check has to come second in each condition. A stream that
  // ends without any object still fails, as Resolve then cannot find the root.
  bool Run() {
    if (!Header()) return false;
    for (;;) {
      mRecordStart = mPos;
      uint8_t rec = 0;
      if (!U8(rec)) return false;
      int32_t id = 0;
      if (rec == kMessageEnd) break;
      if (rec == kBinaryLibrary) {
        if (!Library()) return false;
      } else if (IsClassRecord(rec)) {
        if (!ClassRecord(rec, 0, id) || !ReferredBefore(id)) return false;
      } else if (IsArrayRecord(rec)) {
        if (!ArrayRecord(rec, 0, id) || !ReferredBefore(id)) return false;
      } else {
        return Fail("unexpected record kind " + std::to_string(rec));
      }
    }
    // The end record must be the last byte of the input; the offset in the message is that of the
    // end record itself.
    if (mPos != mBytes.size()) return Fail(std::to_string(mBytes.size() - mPos) + " bytes after the end record");
    return Resolve();
  }

  std::string error;

 private:
  // Keeps only the first message, so an outer caller cannot replace the precise cause with a
  // vaguer one. It returns false so that checks can end in "return Fail(...)". Resolve passes
  // withOffset = false because no stream position belongs to its findings.
  bool Fail(const std::string& what, bool withOffset = true) {
    if (error.empty()) error = withOffset ? what + " at byte " + std::to_string(mRecordStart) : what;
    return false;
  }
  // Cannot wrap below zero, since mPos moves only after a check that the bytes are there.
  size_t Remaining() const { return mBytes.size() - mPos; }

  bool U8(uint8_t& v) {
    if (Remaining() < 1) return Truncated();
    v = static_cast<uint8_t>(mBytes[mPos++]);
    return true;
  }
  // Assembled byte by byte, little-endian, so the result depends neither on the host's byte order
  // nor on alignment: 01 02 00 00 gives 1 + (2 << 8) = 513.
  bool I32(int32_t& v) {
    if (Remaining() < 4) return Truncated();
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<uint8_t>(mBytes[mPos + i])) << (8 * i);
    mPos += 4;
    v = static_cast<int32_t>(u);
    return true;
  }
  // A string with its length as a 7-bit varint of at most 5 bytes.
  bool Str(std::string_view& s) {
    // Seven bits per byte, lowest group first, with the high bit meaning that more follow: AC 02
    // gives 44 + (2 << 7) = 300.
    uint32_t length = 0;
    for (int i = 0;; ++i) {
      uint8_t b = 0;
      if (!U8(b)) return false;
      // Four bytes carry 28 bits, so a fifth may add only 3 more to stay within a positive 32-bit
      // length. The test also refuses a set continuation bit, which ends the loop at five bytes.
      if (i == 4 && b > 0x07) return Fail("bad string length");
      length |= static_cast<uint32_t>(b & 0x7f) << (7 * i);
      if (!(b & 0x80)) break;
    }
    // Compared with what is left rather than added to mPos, so a huge length cannot overflow the
    // sum. The string is a view into the input, not a copy.
    if (length > Remaining()) return Truncated();
    s = mBytes.substr(mPos, length);
    mPos += length;
    return true;
  }
  // Moves the reported offset from the start of the record to the place where the data ran out.
  bool Truncated() {
    mRecordStart = mPos;
    return Fail("unexpected end of data");
  }
  // Reads a count and accepts 0 to max inclusive. Callers size vectors and run loops from it, so a
  // negative or oversized number must stop here.
  bool Count(int32_t& n, int32_t max, const char* what) {
    if (!I32(n)) return false;
    if (n < 0 || n > max) return Fail(std::string(what) + " " + std::to_string(n) + " out of range");
    return true;
  }

  // Must run before any other record, as it sets the root id that ReferredBefore and Resolve
  // depend on. The header's second id is read only to step over it.
  bool Header() {
    mRecordStart = mPos;
    uint8_t rec = 0;
    if (!U8(rec)) return false;
    if (rec != kHeader) return Fail("not a serialized object graph");
    int32_t headerId = 0, major = 0, minor = 0;
    if (!I32(mGraph.rootId) || !I32(headerId) || !I32(major) || !I32(minor)) return false;
    if (major != 1 || minor != 0)
      return Fail("unsupported format version " + std::to_string(major) + "." + std::to_string(minor));
    if (mGraph.rootId == 0) return Fail("no root object");
    return true;
  }

  // Library records may stand at top level, before a member's value or between array elements, so
  // all three places call this. An id must be defined before a class record uses it and may not be
  // defined again.
  bool Library() {
    int32_t id = 0;
    std::string_view name;
    if (!I32(id) || !Str(name)) return false;
    if (!mLibraries.emplace(id, name).second) return Fail("library id " + std::to_string(id) + " defined twice");
    return true;
  }
  bool LibraryName(int32_t id, std::string_view& name) {
    auto it = mLibraries.find(id);
    if (it == mLibraries.end()) return Fail("undefined library id " + std::to_string(id));
    name = it->second;
    return true;
  }

  // Index of a new object in the graph's list (which objects written inline may grow).
  bool NewObject(int32_t id, size_t& index) {
    if (id == 0) return Fail("object id 0");
    index = mGraph.objects.size();
    mGraph.objects.emplace_back().id = id;
    return true;
  }

  // The runtime writes an object after the first reference to it (or in
  // place of it), the root first. Counting is enough to hold a stream to
  // that: an object written on its own while every reference so far is
  // spent is part of no graph, and is refused before more is read, so a
  // file of such objects costs no memory for them.
  bool ReferredBefore(int32_t id) {
    if (!mRootSeen) {
      if (id != mGraph.rootId)
        return Fail("the stream does not begin with its root object " + std::to_string(mGraph.rootId));
      mRootSeen = true;
      return true;
    }
    // For example, a root whose only member is a reference makes mReferences 1, so one separate
    // object may follow; a second passes only if another reference has been read by then. This is
    // a count, not a match of ids; Resolve does the exact check.
    if (++mTopLevelObjects > mReferences)
      return Fail("object " + std::to_string(id) + " is not part of the graph (nothing before it refers to it)");
    return true;
  }

  std::string ClassName(NrbfType t) const {
    std::string name = t.classIndex >= 0 ? std::string(mClasses[static_cast<size_t>(t.classIndex)].name) : "object";
    return t.isArray ? name + "[]" : name;
  }

  // A declared member or element type: kind, plus the type name and library for class kinds.
  bool TypeInfo(uint8_t kind, std::string_view& typeName, int32_t& libraryId) {
    if (kind == kPrimitive) {
      uint8_t prim = 0;
      if (!U8(prim)) return false;
      libraryId = prim;  // the primitive kind, checked by the caller
      return true;
    }
    if (kind == kSystemClass) return Str(typeName);
    if (kind == kClass) return Str(typeName) && I32(libraryId);
    if (kind == kObject) return true;
    return Fail("unsupported member type kind " + std::to_string(kind));
  }

  // Reads one instance. Top-level records come in at depth 0 and objects written in place at one
  // more than their holder, so the depth limit bounds the recursion with ArrayRecord and
  // ReferenceValue and with it the stack a stream can use.
  bool ClassRecord(uint8_t rec, int depth, int32_t& id) {
    if (depth > NrbfReader::kMaxDepth) return Fail("objects nested too deeply");
    size_t metaIndex;
    if (rec == kClassWithId) {
      // The second id names an earlier object whose record carried metadata, not a class number,
      // hence the lookup by object id.
      int32_t metaId = 0;
      if (!I32(id) || !I32(metaId)) return false;
      auto it = mMetaById.find(metaId);
      if (it == mMetaById.end()) return Fail("class of object " + std::to_string(metaId) + " not defined");
      metaIndex = it->second;
    } else {
      if (!ClassMetadata(rec, id, metaIndex)) return false;
    }
    size_t objectIndex = 0;
    if (!NewObject(id, objectIndex)) return false;
    // Only records that carry their metadata define it for later ClassWithId records, as in the runtime.
    if (rec != kClassWithId) mMetaById.emplace(id, metaIndex);
    // By index: objects written inline below may add metadata and objects and move both lists.
    const int32_t classIndex = mMetas[metaIndex].classIndex;
    // This reference may be held across the nested reads because the schema's list does not grow
    // here, unlike mMetas, which is looked up again for each member.
    const NrbfClassSchema& cls = mClasses[static_cast<size_t>(classIndex)];
    // Members are gathered locally first, and ClassMetadata has already made sure that the class
    // fits this fixed size.
    std::array<NrbfValue, kMaxSchemaMembers> members{};
    for (size_t m = 0; m < cls.members.size(); ++m) {
      NrbfValue& v = members[m];
      switch (mMetas[metaIndex].slots[m]) {
        case Slot::RawInt32:
          v.kind = NrbfValue::Kind::Int32;
          if (!I32(v.value)) return false;
          break;
        // A member declared as object carries its own type: a record byte and a primitive code
        // come ahead of the four bytes of the number.
        case Slot::TypedInt32: {
          mRecordStart = mPos;
          uint8_t r = 0, prim = 0;
          if (!U8(r) || !U8(prim)) return false;
          if (r != kMemberPrimitiveTyped || prim != kPrimitiveInt32)
            return Fail("member " + std::string(cls.members[m].name) + " is not an Int32");
          v.kind = NrbfValue::Kind::Int32;
          if (!I32(v.value)) return false;
          break;
        }
        case Slot::Reference:
          if (!ReferenceValue(depth, v)) return false;
          break;
      }
    }
    NrbfObject& obj = mGraph.objects[objectIndex];
    obj.type = NrbfType{classIndex, false};
    // The run is appended only now, after objects written in place have added theirs, so each
    // object's values stay together. With a parent of two members whose child also has two, the
    // child takes 0 and 1 and the parent starts at 2.
    obj.first = static_cast<uint32_t>(mGraph.values.size());
    obj.count = static_cast<uint32_t>(cls.members.size());
    mGraph.values.insert(mGraph.values.end(), members.begin(), members.begin() + cls.members.size());
    return true;
  }

  // The class information of a class record with its own metadata, checked against the schema.
  bool ClassMetadata(uint8_t rec, int32_t& id, size_t& metaIndex) {
    std::string_view className;
    int32_t count = 0;
    if (!I32(id) || !Str(className) || !Count(count, kMaxMembers, "member count")) return false;
    std::vector<std::string_view> names(static_cast<size_t>(count));
    for (auto& n : names)
      if (!Str(n)) return false;
    const bool typed = rec == kSystemClassWithMembersAndTypes || rec == kClassWithMembersAndTypes;
    std::vector<uint8_t> kinds(static_cast<size_t>(count));
    std::vector<std::string_view> typeNames(static_cast<size_t>(count));
    std::vector<int32_t> typeLibs(static_cast<size_t>(count), 0);
    // The stream lists all kind bytes first and then the extra type information, so this takes two
    // passes; reading both in one loop would lose the position.
    if (typed) {
      for (auto& k : kinds)
        if (!U8(k)) return false;
      for (size_t m = 0; m < kinds.size(); ++m)
        if (!TypeInfo(kinds[m], typeNames[m], typeLibs[m])) return false;
    }
    std::string_view libraryName;
    if (rec == kClassWithMembers || rec == kClassWithMembersAndTypes) {
      int32_t libraryId = 0;
      if (!I32(libraryId) || !LibraryName(libraryId, libraryName)) return false;
    }
    auto type = mSchema.FindType(className, libraryName);
    if (!type || type->isArray) return Fail("unknown class '" + std::string(className) + "'");
    const NrbfClassSchema& cls = mClasses[static_cast<size_t>(type->classIndex)];
    if (cls.members.size() > kMaxSchemaMembers) return Fail("schema class " + std::string(cls.name) + " is too large");
    if (names.size() != cls.members.size()) return Fail("class " + std::string(cls.name) + " has other members");
    ClassMeta meta;
    meta.classIndex = type->classIndex;
    for (size_t m = 0; m < names.size(); ++m) {
      const NrbfMemberSchema& want = cls.members[m];
      if (names[m] != want.name)
        return Fail("class " + std::string(cls.name) + " has member '" + std::string(names[m]) + "' where '" +
                    std::string(want.name) + "' belongs");
      // Records without types leave the layout to the schema alone: numbers are raw and everything
      // else is a reference.
      Slot slot = want.isInt32 ? Slot::RawInt32 : Slot::Reference;
      if (typed) {
        bool ok;
        // For a primitive, typeLibs holds the primitive code that TypeInfo stored there, not a
        // library id.
        if (want.isInt32) {
          ok = (kinds[m] == kPrimitive && typeLibs[m] == kPrimitiveInt32) || kinds[m] == kObject;
          if (kinds[m] == kObject) slot = Slot::TypedInt32;
        } else if (kinds[m] == kObject) {
          ok = true;
        } else if (kinds[m] == kSystemClass || kinds[m] == kClass) {
          std::string_view lib;
          if (kinds[m] == kClass && !LibraryName(typeLibs[m], lib)) return false;
          auto declared = mSchema.FindType(typeNames[m], lib);
          ok = declared && *declared == want.type;
        } else {
          ok = false;
        }
        if (!ok) return Fail("member " + std::string(want.name) + " of " + std::string(cls.name) + " has the wrong type");
      }
      meta.slots.push_back(slot);
    }
    metaIndex = mMetas.size();
    mMetas.push_back(std::move(meta));
    return true;
  }

  // Reads an array of references and leaves only its non-null slots in the graph, as pairs of
  // index and id. Memory therefore follows the records present, not the claimed length.
  bool ArrayRecord(uint8_t rec, int depth, int32_t& id) {
    if (depth > NrbfReader::kMaxDepth) return Fail("objects nested too deeply");
    int32_t length = 0;
    // Stays -1 for object[], whose element type is settled in Resolve by the member that refers to
    // it.
    int32_t elementClass = -1;
    if (rec == kArraySingleObject) {
      if (!I32(id) || !Count(length, NrbfReader::kMaxArrayLength, "array length")) return false;
    } else {
      uint8_t shape = 0, kind = 0;
      int32_t rank = 0;
      if (!I32(id) || !U8(shape) || !I32(rank)) return false;
      if ((shape != kSingle && shape != kSingleOffset) || rank != 1) return Fail("array is not single-dimension");
      if (!Count(length, NrbfReader::kMaxArrayLength, "array length")) return false;
      if (shape == kSingleOffset) {
        int32_t lowerBound = 0;
        if (!I32(lowerBound)) return false;
        if (lowerBound != 0) return Fail("array does not start at 0");
      }
      std::string_view typeName;
      int32_t typeLib = 0;
      if (!U8(kind) || !TypeInfo(kind, typeName, typeLib)) return false;
      if (kind == kClass || kind == kSystemClass) {
        std::string_view lib;
        if (kind == kClass && !LibraryName(typeLib, lib)) return false;
        auto type = mSchema.FindType(typeName, lib);
        if (!type || type->isArray) return Fail("array of unknown class '" + std::string(typeName) + "'");
        elementClass = type->classIndex;
      } else if (kind != kObject) {
        return Fail("array of unsupported element type");
      }
    }
    size_t objectIndex = 0;
    if (!NewObject(id, objectIndex)) return false;
    std::vector<NrbfElement> elements;
    // i advances only when a slot is filled or skipped, so library records between elements take
    // none. With length 4, one reference followed by a null run of 3 moves i from 0 to 1 to 4 and
    // stores the single pair (0, id).
    for (int32_t i = 0; i < length;) {
      mRecordStart = mPos;
      uint8_t r = 0;
      if (!U8(r)) return false;
      int32_t ref = 0;
      if (r == kObjectNull) {
        ++i;
      } else if (r == kObjectNullMultiple256 || r == kObjectNullMultiple) {
        int32_t nulls = 0;
        if (r == kObjectNullMultiple256) {
          uint8_t n8 = 0;
          if (!U8(n8)) return false;
          nulls = n8;
        } else if (!I32(nulls)) {
          return false;
        }
        // A run must cover at least one slot and end within the array. Comparing with length - i
        // avoids overflow from a large run.
        if (nulls < 1 || nulls > length - i) return Fail("null run of " + std::to_string(nulls) + " out of range");
        i += nulls;
      } else if (r == kBinaryLibrary) {
        if (!Library()) return false;
      } else if (r == kMemberReference) {
        if (!I32(ref)) return false;
        ++mReferences;
        elements.emplace_back(i++, ref);
      } else if (IsClassRecord(r) || IsArrayRecord(r)) {
        // The nested reader puts the new object's id in ref. Objects written in place are counted
        // neither as references nor as top-level objects, so the balance in ReferredBefore is
        // unaffected.
        if (!(IsClassRecord(r) ? ClassRecord(r, depth + 1, ref) : ArrayRecord(r, depth + 1, ref))) return false;
        elements.emplace_back(i++, ref);
      } else {
        return Fail("unexpected record kind " + std::to_string(r) + " in an array");
      }
    }
    NrbfObject& obj = mGraph.objects[objectIndex];
    obj.type = NrbfType{elementClass, true};
    obj.length = length;
    // As with class members, the slots are appended after nested arrays have added theirs, which
    // keeps each run contiguous.
    obj.first = static_cast<uint32_t>(mGraph.elements.size());
    obj.count = static_cast<uint32_t>(elements.size());
    mGraph.elements.insert(mGraph.elements.end(), elements.begin(), elements.end());
    return true;
  }

  // The value of an object member: a reference, null, or an object written in place.
  bool ReferenceValue(int depth, NrbfValue& v) {
    for (;;) {
      mRecordStart = mPos;
      uint8_t r = 0;
      if (!U8(r)) return false;
      // A library record only precedes the value, so the loop goes on to read the value itself.
      if (r == kBinaryLibrary) {
        if (!Library()) return false;
        continue;
      }
      if (r == kObjectNull) {
        v.kind = NrbfValue::Kind::Null;
        return true;
      }
      v.kind = NrbfValue::Kind::Reference;
      if (r == kMemberReference) {
        ++mReferences;
        return I32(v.value);
      }
      if (IsClassRecord(r)) return ClassRecord(r, depth + 1, v.value);
      if (IsArrayRecord(r)) return ArrayRecord(r, depth + 1, v.value);
      return Fail("unexpected record kind " + std::to_string(r) + " as a member value");
    }
  }

  // Walks the graph from the root: every reference must lead to an object of
  // the declared type, and every object but empty arrays is reached once.
  bool Resolve() {
    // By id from here on; an id written twice shows up as a pair.
    std::vector<NrbfObject>& objects = mGraph.objects;
    // Find does a binary search, so the sort must come before the first reach. Moving the objects
    // is harmless to their values and slots, which they address by index into the other two lists.
    std::stable_sort(objects.begin(), objects.end(), [](const NrbfObject& a, const NrbfObject& b) { return a.id < b.id; });
    for (size_t i = 1; i < objects.size(); ++i)
      if (objects[i].id == objects[i - 1].id)
        return Fail("object id " + std::to_string(objects[i].id) + " defined twice", false);
    size_t reached = 0;
    struct Pending {
      int32_t id;
      // These pointers stay valid because no object is added or moved once the sort is done.
      NrbfObject* object;
      NrbfType type;
    };
    // An explicit stack instead of recursion, so a long chain of references costs heap and not
    // call stack.
    std::vector<Pending> pending;
    auto reach = [&](int32_t id, NrbfType type) {
      NrbfObject* found = mGraph.Find(id);
      if (!found) return Fail("reference to missing object " + std::to_string(id), false);
      NrbfObject& target = *found;
      if (target.reached) {
        // Only an empty array may be referred to again. It leads nowhere, so the walk still ends,
        // and a cycle runs into the failure below because its objects are not empty arrays.
        const bool sharable = target.type.isArray && target.length == 0;
        if (!sharable) return Fail("object " + std::to_string(id) + " is referred to twice", false);
      } else {
        target.reached = true;
        ++reached;
      }
      // A shared empty array is queued again on each reference, so that its type is checked
      // against every place that uses it.
      pending.push_back(Pending{id, &target, type});
      return true;
    };
    const NrbfType rootType = mSchema.RootType();
    if (!reach(mGraph.rootId, rootType)) return false;
    while (!pending.empty()) {
      const auto [id, target, want] = pending.back();
      pending.pop_back();
      NrbfObject& obj = *target;
      bool fits = obj.type == want;
      if (!fits && obj.type.isArray && want.isArray) {
        if (obj.length == 0) {
          // An empty object[] fits any array type and keeps its own, so lists of different element
          // types can share it. An empty array of a named class must match exactly.
          fits = obj.type.classIndex < 0;
        } else if (obj.type.classIndex < 0) {
          obj.type.classIndex = want.classIndex;  // object[]: its elements are checked below
          fits = true;
        }
      }
      if (!fits)
        return Fail("object " + std::to_string(id) + " is a " + ClassName(obj.type) + " where a " + ClassName(want) +
                        " belongs",
                    false);
      if (obj.type.isArray) {
        // Null slots are not in the list, so they need no check.
        for (const auto& [index, ref] : mGraph.Elements(obj))
          if (!reach(ref, NrbfType{obj.type.classIndex, false})) return false;
      } else {
        const NrbfClassSchema& cls = mClasses[static_cast<size_t>(obj.type.classIndex)];
        for (size_t m = 0; m < cls.members.size(); ++m) {
          const NrbfValue& v = mGraph.Member(obj, m);
          if (v.kind == NrbfValue::Kind::Reference && !reach(v.value, cls.members[m].type)) return false;
        }
      }
    }
    // Each object is counted once on its first visit, so a difference means some were not reached;
    // the loop only finds one to name in the message.
    if (reached != mGraph.objects.size()) {
      for (const NrbfObject& obj : mGraph.objects)
        if (!obj.reached) return Fail("object " + std::to_string(obj.id) + " is not part of the graph", false);
    }
    return true;
  }

  // Library names and the type names being read are views into these bytes, while the graph takes
  // only numbers from them.
  std::string_view mBytes;
  const NrbfSchema& mSchema;
  const std::vector<NrbfClassSchema>& mClasses;
  NrbfGraph& mGraph;
  size_t mPos = 0;
  // Where the record being read began, used for the offset in messages.
  size_t mRecordStart = 0;
  std::unordered_map<int32_t, std::string_view> mLibraries;
  std::vector<ClassMeta> mMetas;
  // From the id of an object whose record carried metadata to its index in mMetas.
  std::unordered_map<int32_t, size_t> mMetaById;
  // References read so far, and objects written on their own other than the root.
  size_t mReferences = 0;
  size_t mTopLevelObjects = 0;
  bool mRootSeen = false;
};

}  // namespace

// Starts from an empty graph whatever `out` held and empties it again on failure, so a half-read
// graph never reaches the caller. `error` is written only on failure; on success it keeps its
// earlier text, so the return value is what tells the two apart.
bool NrbfReader::Read(std::string_view bytes, const NrbfSchema& rSchema, NrbfGraph& out, std::string& error) {
  out = NrbfGraph{};
  Parser parser(bytes, rSchema, out);
  if (parser.Run()) return true;
  error = parser.error;
  out = NrbfGraph{};
  return false;
}

}  // namespace sl
