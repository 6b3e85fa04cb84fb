/*
 * Converts the ghost record between the in-memory FakePlayer and the .NET binary serialization
 * format, and loads, saves and prints it. Decoding runs in two stages: NrbfReader turns the bytes
 * into an object graph with GhostSchema as its description, then Builder walks that graph, checks
 * the queue, the lists and the spawn values, and fills the record. Encoding goes the other way
 * through Encoder, which writes each object and queues the ones it refers to. Load and Save share
 * a set of blocked paths: when Load can neither read a file nor move it aside, later saves to that
 * path are refused.
 */
#include "battle/FakePlayerFile.h"

#include <mutex>
#include <set>
#include <vector>

#include "battle/NrbfReader.h"
#include "battle/NrbfWriter.h"
#include "model/GameConst.h"
#include "platform/Debug.h"
#include "platform/FileSystem.h"

namespace sl {
namespace {

// Classes of the graph, by index in the schema.
enum Class : int32_t { kFakePlayer, kQueue, kSpawnSeris, kRoundList, kRoundSpawnData, kSpawnList, kSpawnData };

// Encoder writes these three names out whole. Reading is looser: FindType takes a generic name
// apart and ignores the version, culture and key of its element's library.
constexpr std::string_view kQueueName =
    "System.Collections.Generic.Queue`1[[SpawnSeris, SwipeLegion, Version=1.0.0.0, Culture=neutral, "
    "PublicKeyToken=null]]";
constexpr std::string_view kRoundListName =
    "System.Collections.Generic.List`1[[RoundSpawnData, SwipeLegion, Version=1.0.0.0, Culture=neutral, "
    "PublicKeyToken=null]]";
constexpr std::string_view kSpawnListName =
    "System.Collections.Generic.List`1[[SpawnData, SwipeLegion, Version=1.0.0.0, Culture=neutral, "
    "PublicKeyToken=null]]";

// Ids 1 to 3 go to the root and the two libraries, so the queued objects start at Encoder's
// kFirstId, 4. A further library here would have to move kFirstId as well.
constexpr int32_t kRootId = 1;
constexpr int32_t kGameLibraryId = 2;
constexpr int32_t kSystemLibraryId = 3;

// Strips spaces only, and returns a view into the caller's text, which must outlive the result.
// SimpleName relies on it for names that follow a comma: " System, Version=1" becomes "System".
// Without a comma, the whole text is the name.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}
// "Name, Version=..., ..." -> "Name".
std::string_view SimpleName(std::string_view assembly) { return Trim(assembly.substr(0, assembly.find(','))); }

class GhostSchema : public NrbfSchema {
 public:
  GhostSchema() {
    const NrbfType ring{kSpawnSeris, true}, rounds{kRoundSpawnData, true}, spawns{kSpawnData, true};
    // The entries must stand in the order of the Class enum, since an NrbfType names its class by
    // that index. The members' order matters just as much: Builder fetches them by position, so
    // _head, _tail and _size of the queue are members 1, 2 and 3. The flag is true for the members
    // read as plain integers and false for those that refer to another object, whose type follows.
    // The _version members are listed because they are part of the stored classes, though Builder
    // reads none of them.
    mClasses = {
        {"FakePlayer", {{"SpawnRecord", false, {kQueue, false}}}},
        {"Queue`1[SpawnSeris]",
         {{"_array", false, ring}, {"_head", true, {}}, {"_tail", true, {}}, {"_size", true, {}}, {"_version", true, {}}}},
        {"SpawnSeris", {{"RoundIndex", true, {}}, {"RoundSpawnDataList", false, {kRoundList, false}}}},
        {"List`1[RoundSpawnData]", {{"_items", false, rounds}, {"_size", true, {}}, {"_version", true, {}}}},
        {"RoundSpawnData", {{"Index", true, {}}, {"SpawnDataList", false, {kSpawnList, false}}}},
        {"List`1[SpawnData]", {{"_items", false, spawns}, {"_size", true, {}}, {"_version", true, {}}}},
        {"SpawnData", {{"SpawnTime", true, {}}, {"SpawnLevel", true, {}}}},
    };
  }
  const std::vector<NrbfClassSchema>& Classes() const override { return mClasses; }
  NrbfType RootType() const override { return {kFakePlayer, false}; }

  // The game's four classes (and arrays of them) are known by name in any
  // library, as the runtime's own binders map them: another build of the
  // game, or the runtime under another library name, files them elsewhere.
  // The runtime's queue and list are known by name and library.
  std::optional<NrbfType> FindType(std::string_view name, std::string_view library) const override {
    // "SpawnData[]" is looked up as "SpawnData" and marked as an array. A bare "[]" is too short
    // to count as one and fails the lookup under its own name.
    const bool isArray = name.size() > 2 && name.substr(name.size() - 2) == "[]";
    if (auto cls = GameClass(isArray ? name.substr(0, name.size() - 2) : name)) return NrbfType{*cls, isArray};
    const std::string_view lib = SimpleName(library);
    std::optional<int32_t> element;
    // Generic must run before the comparison because it sets element. A queue of some other game
    // class passes Generic but is turned down by the comparison.
    if (lib == "System" && Generic(name, "System.Collections.Generic.Queue`1", element) && element == kSpawnSeris)
      return NrbfType{kQueue, false};
    // An empty library is accepted because lists can be stored without one, as Encoder does by
    // passing library id 0. Only lists of rounds and of spawns are known; a list of games falls
    // through to nullopt.
    if ((lib.empty() || lib == "mscorlib") && Generic(name, "System.Collections.Generic.List`1", element)) {
      if (element == kRoundSpawnData) return NrbfType{kRoundList, false};
      if (element == kSpawnData) return NrbfType{kSpawnList, false};
    }
    return std::nullopt;
  }

 private:
  static std::optional<int32_t> GameClass(std::string_view name) {
    if (name == "FakePlayer") return kFakePlayer;
    if (name == "SpawnSeris") return kSpawnSeris;
    if (name == "RoundSpawnData") return kRoundSpawnData;
    if (name == "SpawnData") return kSpawnData;
    return std::nullopt;
  }
  // "Generic`1[[Element, Library, ...]]": the game class Element, of whatever library.
  static bool Generic(std::string_view name, std::string_view generic, std::optional<int32_t>& element) {
    // For "List`1[[SpawnData, Lib, Version=1]]" the prefix goes first, leaving "[[SpawnData, Lib,
    // Version=1]]". Dropping two characters at each end gives the inner text, its first comma ends
    // the element name, and "Lib" is the library, which must not be empty.
    if (name.substr(0, generic.size()) != generic) return false;
    name.remove_prefix(generic.size());
    // The length test comes first so that the opening and closing brackets cannot overlap and
    // size() - 4 below cannot wrap round.
    if (name.size() < 4 || name.substr(0, 2) != "[[" || name.substr(name.size() - 2) != "]]") return false;
    std::string_view inner = name.substr(2, name.size() - 4);
    const size_t comma = inner.find(',');
    if (comma == std::string_view::npos || SimpleName(inner.substr(comma + 1)).empty()) return false;
    element = GameClass(Trim(inner.substr(0, comma)));
    return element.has_value();
  }

  std::vector<NrbfClassSchema> mClasses;
};

const GhostSchema& Schema() {
  // Built on the first call and then shared by every decode; it is const, so calls cannot disturb
  // each other.
  static const GhostSchema schema;
  return schema;
}

// --- Reading: from a checked graph to the record ---------------------------------------------

class Builder {
 public:
  // Keeps only a reference, so the graph must outlive the builder. The graph must also have passed
  // NrbfReader::Read, because the root and the elements of arrays are dereferenced without a null
  // test.
  explicit Builder(const NrbfGraph& rGraph) : mGraph(rGraph) {}

  // Fills `out` only once every game has been built; on failure it leaves `out` as it was and puts
  // the reason in `error`.
  bool Build(FakePlayer& out) {
    const NrbfObject& root = *mGraph.Find(mGraph.rootId);
    const NrbfObject* queue = Target(mGraph.Member(root, 0));
    if (!queue) return Fail("the record has no queue");
    const NrbfObject* ring = Target(mGraph.Member(*queue, 0));
    if (!ring) return Fail("the queue has no storage");
    const int32_t head = mGraph.Member(*queue, 1).value, tail = mGraph.Member(*queue, 2).value,
                  size = mGraph.Member(*queue, 3).value;
    const int32_t capacity = ring->length;
    // The games lie in a ring that may wrap past the last slot, so tail must equal (head + size) %
    // capacity. With 8 slots, head 6 and size 3, the games are in slots 6, 7 and 0 and tail is 1.
    // A full ring has tail equal to head. Capacity 0 is handled apart because the remainder would
    // divide by zero, and the sum is taken in 64 bits so that it cannot overflow.
    const bool shapeOk =
        capacity == 0 ? head == 0 && tail == 0 && size == 0
                      : size >= 0 && size <= capacity && head >= 0 && head < capacity && tail >= 0 &&
                            tail < capacity && tail == static_cast<int32_t>((static_cast<int64_t>(head) + size) % capacity);
    if (!shapeOk)
      return Fail("queue of " + std::to_string(capacity) + " slots has head " + std::to_string(head) + ", tail " +
                  std::to_string(tail) + ", size " + std::to_string(size));
    // Together with the offset test below, this means that each of the `size` places receives a
    // game and none stays null.
    if (static_cast<int32_t>(ring->count) != size) return Fail("queue slots do not match its size");
    // Checked before the vector is allocated. A record with too many games is refused as a whole,
    // not trimmed.
    if (static_cast<size_t>(size) > FakePlayer::kMaxGames)
      return Fail("the record holds " + std::to_string(size) + " games, more than the " +
                  std::to_string(FakePlayer::kMaxGames) + " kept");
    std::vector<std::shared_ptr<SpawnSeris>> games(static_cast<size_t>(size));
    for (const auto& [index, id] : mGraph.Elements(*ring)) {
      // Turns a slot into a place in the queue, 0 being the oldest game. With capacity 8 and head
      // 6, slot 0 gives (0 - 6 + 8) % 8 = 2, the third game; slot 1 gives 3, which is outside a
      // queue of size 3. Adding capacity keeps the dividend from going negative.
      const int64_t offset = (static_cast<int64_t>(index) - head + capacity) % capacity;
      if (offset >= size) return Fail("queue holds a game outside its ring");
      games[static_cast<size_t>(offset)] = Game(*mGraph.Find(id));
      if (!games[static_cast<size_t>(offset)]) return false;
    }
    out.SpawnRecord.assign(games.begin(), games.end());
    return true;
  }

  std::string error;

 private:
  // Keeps the first reason given, which is the one closest to the cause, and returns false so that
  // callers can return its result directly.
  bool Fail(const std::string& what) {
    if (error.empty()) error = what;
    return false;
  }
  // Values the game never writes: such a record comes from a damaged or made-up file.
  std::nullptr_t Unwritable(const std::string& what) {
    Fail("the record holds " + what + ", which no game writes");
    return nullptr;
  }
  // Gives nullptr for a member that holds no reference, so callers can treat a null member and a
  // missing object alike.
  const NrbfObject* Target(const NrbfValue& v) const {
    return v.kind == NrbfValue::Kind::Reference ? mGraph.Find(v.value) : nullptr;
  }
  // The items of a list in order; a missing list is an empty one.
  bool Items(const NrbfValue& rList, std::vector<int32_t>& ids) {
    // Clearing first matters because Game passes the same vector in for one round after another.
    ids.clear();
    const NrbfObject* list = Target(rList);
    if (!list) return true;
    const NrbfObject* items = Target(mGraph.Member(*list, 0));
    if (!items) return Fail("list has no storage");
    const int32_t size = mGraph.Member(*list, 1).value;
    if (size < 0 || size > items->length) return Fail("list of " + std::to_string(items->length) + " slots has size " + std::to_string(size));
    // The count alone does not rule out a gap: items in slots 0, 1 and 3 with size 3 match it, and
    // the index test in the loop then refuses slot 3.
    if (static_cast<int32_t>(items->count) != size) return Fail("list slots do not match its size");
    for (const auto& [index, id] : mGraph.Elements(*items)) {
      if (index >= size) return Fail("list holds an item past its size");
      ids.push_back(id);  // slots come in index order, unique: 0 .. size-1
    }
    return true;
  }
  std::shared_ptr<SpawnSeris> Game(const NrbfObject& rGame) {
    auto game = std::make_shared<SpawnSeris>();
    game->RoundIndex = mGraph.Member(rGame, 0).value;
    std::vector<int32_t> roundIds;
    if (!Items(mGraph.Member(rGame, 1), roundIds)) return nullptr;
    game->RoundSpawnDataList.reserve(roundIds.size());
    std::vector<int32_t> spawnIds;
    for (int32_t roundId : roundIds) {
      const NrbfObject& src = *mGraph.Find(roundId);
      auto round = std::make_shared<RoundSpawnData>();
      round->Index = mGraph.Member(src, 0).value;
      if (!Items(mGraph.Member(src, 1), spawnIds)) return nullptr;
      round->SpawnDataList.reserve(spawnIds.size());
      for (int32_t spawnId : spawnIds) {
        const NrbfObject& s = *mGraph.Find(spawnId);
        // The order of the two values follows both the schema's members and the fields of
        // SpawnData: time first, then level.
        const SpawnData spawn{mGraph.Member(s, 0).value, mGraph.Member(s, 1).value};
        // Both ends of the range are allowed, here and for the level. One value outside refuses
        // the whole record, not just its game: the nullptr returned here makes Build fail, and
        // with it Decode.
        if (spawn.SpawnTime < 0 || spawn.SpawnTime > GameConst::kMaxRoundTimeLimit)
          return Unwritable("a spawn at countdown " + std::to_string(spawn.SpawnTime));
        if (spawn.SpawnLevel < 1 || spawn.SpawnLevel > GameConst::kMaxLevel)
          return Unwritable("a spawn of level " + std::to_string(spawn.SpawnLevel));
        round->SpawnDataList.push_back(spawn);
      }
      game->RoundSpawnDataList.push_back(std::move(round));
    }
    // The cursors are kept as stored, whatever their value: they restart at 0
    // whenever a game or round is handed out, and one outside its list hands
    // out nothing.
    return game;
  }

  const NrbfGraph& mGraph;
};

// --- Writing: the runtime's object writer, object by object in id order ----------------------

// Capacity of a runtime list or queue grown by adding `n` items one by one.
int32_t GrownCapacity(size_t n) {
  // Starts at 4 and doubles: 1 to 4 items give 4, 5 give 8 and 20 give 32. Nothing added means no
  // storage, hence 0.
  if (n == 0) return 0;
  int64_t capacity = 4;
  while (capacity < static_cast<int64_t>(n)) capacity *= 2;
  return static_cast<int32_t>(capacity);
}

// Works through a list of pending objects, first in, first out. Writing an object calls Add for
// each object it refers to, and Add returns the id that object will have, so a reference can be
// written before its target. An id follows from the position in mPending, so entries must not be
// removed or reordered. The items hold raw pointers into the record, which must stay alive and
// unchanged until Run returns. An Encoder is good for one Run.
class Encoder {
 public:
  Encoder(const FakePlayer& rRecord, std::string& rOut) : mRecord(rRecord), mWriter(rOut) {}

  void Run() {
    mWriter.Header(kRootId);
    // Both libraries are declared before the class records that name them by id.
    mWriter.Library(kGameLibraryId, FakePlayerFile::kGameLibrary);
    mWriter.Library(kSystemLibraryId, FakePlayerFile::kSystemLibrary);
    mWriter.ClassWithMembersAndTypes(kRootId, "FakePlayer",
                                     {{"SpawnRecord", NrbfMemberType::Kind::Class, kQueueName, kSystemLibraryId}},
                                     kGameLibraryId);
    mWriter.MemberReference(Add(Item::kQueue));
    // Goes by index and reads the size anew each time because Write appends to mPending while the
    // loop runs. It ends when the last object written has added nothing.
    for (size_t next = 0; next < mPending.size(); ++next) Write(mPending[next], IdOf(next));
    mWriter.MessageEnd();
  }

 private:
  struct Item {
    enum Kind : uint8_t { kQueue, kQueueArray, kGame, kRoundList, kRoundArray, kRound, kSpawnList, kSpawnArray, kSpawn, kEmptyArray };
    Kind kind;
    const void* object = nullptr;  // the game or round; for an empty array, the element class
    size_t index = 0;              // a spawn's index in its round
  };
  static constexpr int32_t kFirstId = 4;
  // The first pending object, the queue, gets id 4, the next one 5, and so on.
  static int32_t IdOf(size_t pending) { return kFirstId + static_cast<int32_t>(pending); }

  int32_t Add(Item::Kind kind, const void* object = nullptr, size_t index = 0) {
    mPending.push_back(Item{kind, object, index});
    return IdOf(mPending.size() - 1);
  }
  // Empty lists share one empty array per element type, as the runtime's lists do.
  int32_t EmptyArray(int32_t& rId, Class element) {
    // An id of 0 means that the array has not been queued yet, as real ids start at 4. The element
    // class travels as a number in the item's pointer field; it is never dereferenced, and the
    // kEmptyArray case casts it back.
    if (!rId) rId = Add(Item::kEmptyArray, reinterpret_cast<const void*>(static_cast<intptr_t>(element)));
    return rId;
  }
  // The first object of a class carries the class's metadata; later ones refer to it.
  bool FirstOfClass(int32_t& rFirst, int32_t id) {
    // Returns true when the caller still has to write the full class record, and false when the
    // short one has just been written. In both cases the caller goes on with the member values, in
    // the order of the class's members.
    if (rFirst) {
      mWriter.ClassWithId(id, rFirst);
      return false;
    }
    rFirst = id;
    return true;
  }
  // Null entries are left out of the file. The count has to agree with the loops that skip them,
  // or the stored sizes and the null padding would not match the items written.
  static size_t LiveCount(const std::deque<std::shared_ptr<SpawnSeris>>& rGames) {
    size_t n = 0;
    for (const auto& g : rGames) n += g != nullptr;
    return n;
  }
  static size_t LiveCount(const std::vector<std::shared_ptr<RoundSpawnData>>& rRounds) {
    size_t n = 0;
    for (const auto& r : rRounds) n += r != nullptr;
    return n;
  }

  // `item` refers into mPending, which Add may reallocate. Each case therefore reads what it needs
  // from `item` before its first Add and must not touch it afterwards.
  void Write(const Item& item, int32_t id) {
    using K = NrbfMemberType::Kind;
    switch (item.kind) {
      case Item::kQueue: {
        const size_t size = LiveCount(mRecord.SpawnRecord);
        const int32_t capacity = GrownCapacity(size);
        // The queue's _version counts one for each game added and one for each growth of its
        // storage. Five games need 8 slots, reached in two growths (4, then 8), so the version
        // written is 7.
        int32_t growths = 0;
        for (int64_t c = capacity; c >= 4; c /= 2) ++growths;
        mWriter.ClassWithMembersAndTypes(id, kQueueName,
                                         {{"_array", K::Class, "SpawnSeris[]", kGameLibraryId},
                                          {"_head"},
                                          {"_tail"},
                                          {"_size"},
                                          {"_version"}},
                                         kSystemLibraryId);
        mWriter.MemberReference(Add(Item::kQueueArray));
        // The games are written from slot 0 on, so head is 0 and tail is the first free slot: 5
        // for five games in 8 slots, and back to 0 for four games in 4 slots. This meets the ring
        // test in Builder::Build.
        mWriter.Int32(0);
        mWriter.Int32(capacity ? static_cast<int32_t>(size % static_cast<size_t>(capacity)) : 0);
        mWriter.Int32(static_cast<int32_t>(size));
        mWriter.Int32(static_cast<int32_t>(size) + growths);
        break;
      }
      case Item::kQueueArray: {
        const size_t size = LiveCount(mRecord.SpawnRecord);
        const int32_t capacity = GrownCapacity(size);
        mWriter.ArrayOfClass(id, capacity, "SpawnSeris", kGameLibraryId);
        for (const auto& game : mRecord.SpawnRecord)
          if (game) mWriter.MemberReference(Add(Item::kGame, game.get()));
        // Pads the unused slots, so that the array has as many entries as the capacity it
        // declares: five games are followed by three nulls.
        mWriter.Nulls(capacity - static_cast<int32_t>(size));
        break;
      }
      case Item::kGame: {
        const auto& game = *static_cast<const SpawnSeris*>(item.object);
        if (FirstOfClass(mFirstGame, id))
          mWriter.ClassWithMembersAndTypes(
              id, "SpawnSeris", {{"RoundIndex"}, {"RoundSpawnDataList", K::SystemClass, kRoundListName}}, kGameLibraryId);
        mWriter.Int32(game.RoundIndex);
        // The game's pointer also stands for its round list, and later for that list's array; the
        // item's kind tells which of the three is to be written.
        mWriter.MemberReference(Add(Item::kRoundList, &game));
        break;
      }
      case Item::kRoundList: {
        const auto& game = *static_cast<const SpawnSeris*>(item.object);
        const size_t size = LiveCount(game.RoundSpawnDataList);
        if (FirstOfClass(mFirstRoundList, id))
          mWriter.ClassWithMembersAndTypes(
              id, kRoundListName, {{"_items", K::Class, "RoundSpawnData[]", kGameLibraryId}, {"_size"}, {"_version"}}, 0);
        mWriter.MemberReference(size ? Add(Item::kRoundArray, &game) : EmptyArray(mEmptyRoundArray, kRoundSpawnData));
        mWriter.Int32(static_cast<int32_t>(size));
        // The second of the two equal numbers is _version. A list counts only the items added, not
        // its growths, unlike the queue above.
        mWriter.Int32(static_cast<int32_t>(size));
        break;
      }
      case Item::kRoundArray: {
        const auto& game = *static_cast<const SpawnSeris*>(item.object);
        const size_t size = LiveCount(game.RoundSpawnDataList);
        const int32_t capacity = GrownCapacity(size);
        mWriter.ArrayOfClass(id, capacity, "RoundSpawnData", kGameLibraryId);
        for (const auto& round : game.RoundSpawnDataList)
          if (round) mWriter.MemberReference(Add(Item::kRound, round.get()));
        mWriter.Nulls(capacity - static_cast<int32_t>(size));
        break;
      }
      case Item::kRound: {
        const auto& round = *static_cast<const RoundSpawnData*>(item.object);
        if (FirstOfClass(mFirstRound, id))
          mWriter.ClassWithMembersAndTypes(
              id, "RoundSpawnData", {{"Index"}, {"SpawnDataList", K::SystemClass, kSpawnListName}}, kGameLibraryId);
        mWriter.Int32(round.Index);
        mWriter.MemberReference(Add(Item::kSpawnList, &round));
        break;
      }
      case Item::kSpawnList: {
        const auto& round = *static_cast<const RoundSpawnData*>(item.object);
        // Spawns are held by value and cannot be null, so the plain size serves here where the
        // games and rounds need LiveCount.
        const size_t size = round.SpawnDataList.size();
        if (FirstOfClass(mFirstSpawnList, id))
          mWriter.ClassWithMembersAndTypes(
              id, kSpawnListName, {{"_items", K::Class, "SpawnData[]", kGameLibraryId}, {"_size"}, {"_version"}}, 0);
        mWriter.MemberReference(size ? Add(Item::kSpawnArray, &round) : EmptyArray(mEmptySpawnArray, kSpawnData));
        mWriter.Int32(static_cast<int32_t>(size));
        mWriter.Int32(static_cast<int32_t>(size));
        break;
      }
      case Item::kSpawnArray: {
        const auto& round = *static_cast<const RoundSpawnData*>(item.object);
        const size_t size = round.SpawnDataList.size();
        const int32_t capacity = GrownCapacity(size);
        mWriter.ArrayOfClass(id, capacity, "SpawnData", kGameLibraryId);
        // A spawn is queued as its round plus an index, which the kSpawn case looks up again when
        // its turn comes.
        for (size_t i = 0; i < size; ++i) mWriter.MemberReference(Add(Item::kSpawn, &round, i));
        mWriter.Nulls(capacity - static_cast<int32_t>(size));
        break;
      }
      case Item::kSpawn: {
        const auto& spawn = static_cast<const RoundSpawnData*>(item.object)->SpawnDataList[item.index];
        if (FirstOfClass(mFirstSpawn, id))
          mWriter.ClassWithMembersAndTypes(id, "SpawnData", {{"SpawnTime"}, {"SpawnLevel"}}, kGameLibraryId);
        mWriter.Int32(spawn.SpawnTime);
        mWriter.Int32(spawn.SpawnLevel);
        break;
      }
      case Item::kEmptyArray: {
        const auto element = static_cast<Class>(reinterpret_cast<intptr_t>(item.object));
        mWriter.ArrayOfClass(id, 0, element == kSpawnData ? "SpawnData" : "RoundSpawnData", kGameLibraryId);
        break;
      }
    }
  }

  const FakePlayer& mRecord;
  NrbfWriter mWriter;
  std::vector<Item> mPending;
  // Id of the first object written of each class, 0 while there is none; FirstOfClass sets it and
  // later objects point back to it.
  int32_t mFirstGame = 0, mFirstRoundList = 0, mFirstRound = 0, mFirstSpawnList = 0, mFirstSpawn = 0;
  int32_t mEmptyRoundArray = 0, mEmptySpawnArray = 0;
};

// Files met unreadable that could not be moved aside: never overwritten.
std::set<std::string>& BlockedPaths() {
  // Lives as long as the process and nothing takes a path out, so a blocked path stays blocked
  // until the next start.
  static std::set<std::string> paths;
  return paths;
}

}  // namespace

std::string FakePlayerFile::Encode(const FakePlayer& record) {
  // Counts the entries only to reserve memory; a wrong estimate costs time, not correctness. One
  // game with two rounds and ten spawns reserves 1024 + 48 + 144 + 440 = 1656 bytes.
  size_t games = 0, rounds = 0, spawns = 0;
  for (const auto& g : record.SpawnRecord) {
    if (!g) continue;
    ++games;
    // The comma joins both additions into the one statement under the if, so a null round is
    // neither counted nor dereferenced.
    for (const auto& r : g->RoundSpawnDataList)
      if (r) ++rounds, spawns += r->SpawnDataList.size();
  }
  std::string out;
  out.reserve(1024 + 48 * games + 72 * rounds + 44 * spawns);
  Encoder(record, out).Run();
  return out;
}

// Whatever `out` held is dropped at once. On failure it is left empty, and `error` holds the
// reason from the reader or, if the graph itself was readable, from Builder.
bool FakePlayerFile::Decode(std::string_view bytes, FakePlayer& out, std::string& error) {
  out.SpawnRecord.clear();
  NrbfGraph graph;
  if (!NrbfReader::Read(bytes, Schema(), graph, error)) return false;
  Builder builder(graph);
  if (builder.Build(out)) return true;
  out.SpawnRecord.clear();
  error = builder.error;
  return false;
}

// Never returns null. A file that does not exist gives an empty record without a log entry; one
// that cannot be read or decoded also gives an empty record, but is first moved out of the way so
// that the next save does not destroy it.
std::shared_ptr<FakePlayer> FakePlayerFile::Load(const std::string& path) {
  auto record = std::make_shared<FakePlayer>();
  if (!FileSystem::Exists(path)) return record;
  std::string bytes, reason;
  // Decode runs only if the read succeeded, so `reason` comes from whichever step failed. The read
  // is capped at kMaxGhostBytes.
  if (FileSystem::ReadFile(path, bytes, FileSystem::kMaxGhostBytes, &reason) && Decode(bytes, *record, reason))
    return record;
  record->SpawnRecord.clear();
  const std::string aside = FileSystem::MoveAside(path);
  if (aside.empty()) BlockedPaths().insert(path);
  Debug::Log("ghost record " + path + " is unreadable (" + reason + "); " +
             (aside.empty() ? "could not be moved aside, it will not be overwritten" : "kept as " + aside) +
             ", starting empty");
  return record;
}

bool FakePlayerFile::Save(const std::string& path, const FakePlayer& record) {
  // Tested before anything is encoded or written, so the file that Load could not move stays
  // untouched.
  if (BlockedPaths().count(path)) {
    Debug::Log("ghost record " + path + " not saved: an unreadable file there could not be moved aside");
    SaveStatus::Report(path, false, "an unreadable file there could not be moved aside");
    return false;
  }
  std::string why;
  const bool saved = FileSystem::WriteFileAtomic(path, Encode(record), &why);
  if (!saved) Debug::Log("ghost record " + path + " could not be written (" + why + ")");
  // Reports successes as well as failures, so the status for this path follows the latest attempt.
  SaveStatus::Report(path, saved, why);
  return saved;
}

// Skips null games and rounds just as Encode does, so both show the same record. Only integers are
// inserted between fixed keys, so nothing needs escaping. An empty record gives
// {"SpawnRecord":[]}.
std::string FakePlayerFile::ToJson(const FakePlayer& record) {
  std::string s = "{\"SpawnRecord\":[";
  bool firstGame = true;
  for (const auto& game : record.SpawnRecord) {
    if (!game) continue;
    // A flag decides on the comma, not the position, because the games before this one may all
    // have been null and skipped. The spawns below cannot be null, so their index is enough.
    if (!firstGame) s += ',';
    firstGame = false;
    s += "{\"RoundIndex\":" + std::to_string(game->RoundIndex) + ",\"RoundSpawnDataList\":[";
    bool firstRound = true;
    for (const auto& round : game->RoundSpawnDataList) {
      if (!round) continue;
      if (!firstRound) s += ',';
      firstRound = false;
      s += "{\"Index\":" + std::to_string(round->Index) + ",\"SpawnDataList\":[";
      for (size_t i = 0; i < round->SpawnDataList.size(); ++i) {
        const SpawnData& d = round->SpawnDataList[i];
        if (i) s += ',';
        s += "{\"SpawnTime\":" + std::to_string(d.SpawnTime) + ",\"SpawnLevel\":" + std::to_string(d.SpawnLevel) + "}";
      }
      s += "]}";
    }
    s += "]}";
  }
  s += "]}";
  return s;
}

}  // namespace sl
