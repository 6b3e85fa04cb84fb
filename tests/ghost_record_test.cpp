// The ghost record: keeping the last twenty games, picking the game to
// replay, the round and spawn cursors, recording without allocation, and
// the file: round trips, missing files, and a table of damaged files that
// must each be refused, kept aside and logged once.
#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "battle/FakePlayer.h"
#include "battle/FakePlayerFile.h"
#include "platform/Debug.h"
#include "platform/FileSystem.h"
#include "platform/Random.h"
#include "tests/TestSupport.h"
#include "tests/ghost_records.h"

namespace sl {
namespace {

using namespace std::string_literals;
using test::GameShape;
using test::MakeGame;
using test::MakeRecord;
using test::SameRecord;

// The tags of the games in queue order.
std::vector<int32_t> Order(const FakePlayer& rRecord) {
  // Reads the tag back from the first spawn of the first round, as SpawnLevel - 1, so each game
  // passed in needs at least one round with one spawn. Games made with MakeGame({}) have none and
  // must not get here.
  std::vector<int32_t> tags;
  for (const auto& g : rRecord.SpawnRecord) tags.push_back(g->RoundSpawnDataList[0]->SpawnDataList[0].SpawnLevel - 1);
  return tags;
}
// A record of n games tagged 0 .. n-1 by their one spawn's level (minus 1) and by their RoundIndex.
FakePlayer Tagged(int n) {
  // Game i holds the single spawn {9, i + 1}. The level starts at 1 and not 0 because Decode
  // refuses level 0, and one of the tests below sends a tagged record through Encode and Decode.
  FakePlayer record;
  for (int i = 0; i < n; ++i) record.SpawnRecord.push_back(MakeGame({{{9, i + 1}}}, i));
  return record;
}

TEST(GhostRecordTest, AddingKeepsTheLastTwentyGames) {
  FakePlayer record;
  std::vector<std::shared_ptr<SpawnSeris>> games;
  // Twenty-one additions are one more than the record keeps, so games[0] falls out and games[1]
  // becomes the front. The size is checked after each addition, so the limit may not be passed
  // even for a moment.
  for (int i = 0; i < 21; ++i) {
    games.push_back(MakeGame({}, i));
    record.AddSpawnSeris(games.back());
    EXPECT_LE(record.SpawnRecord.size(), FakePlayer::kMaxGames);
  }
  ASSERT_EQ(record.SpawnRecord.size(), 20u);
  EXPECT_EQ(record.SpawnRecord.front(), games[1]) << "the oldest game is dropped";
  EXPECT_EQ(record.SpawnRecord.back(), games[20]);
  // A null must neither be stored nor push out an old game: the back is still games[20]
  // afterwards.
  record.AddSpawnSeris(nullptr);
  EXPECT_EQ(record.SpawnRecord.back(), games[20]) << "a null game is not recorded";

  // A file may hold more than twenty: the next addition trims to twenty.
  FakePlayer big = Tagged(25);
  // The 25 games carry RoundIndex 0 to 24. The addition makes 26, and trimming to 20 drops the six
  // oldest, 0 to 5, which leaves the game with RoundIndex 6 in front.
  big.AddSpawnSeris(MakeGame({}, 99));
  EXPECT_EQ(big.SpawnRecord.size(), 20u);
  EXPECT_EQ(big.SpawnRecord.front()->RoundIndex, 6);
}

TEST(GhostRecordTest, PickingFromAFullRecordTakesTheOldestOut) {
  FakePlayer record = Tagged(20);
  // A cursor other than 0 is put in each game first, so that the check for 0 after the pick shows
  // a reset and not just the starting value.
  for (auto& g : record.SpawnRecord) g->RoundIndex = 5;
  auto oldest = record.SpawnRecord.front();
  // With twenty games the pick takes the front and removes it, without the rotation that smaller
  // records go through. The local shared pointer keeps the game alive for the checks that follow.
  EXPECT_EQ(record.GetSpawnSeris(), oldest);
  EXPECT_EQ(oldest->RoundIndex, 0) << "the cursor restarts";
  EXPECT_EQ(record.SpawnRecord.size(), 19u);
  EXPECT_EQ(std::count(record.SpawnRecord.begin(), record.SpawnRecord.end(), oldest), 0);
  // After that game ends, the record holds 19 old games plus the new one.
  record.AddSpawnSeris(MakeGame({}, 77));
  EXPECT_EQ(record.SpawnRecord.size(), 20u);
}

TEST(GhostRecordTest, PickingFromTwoToNineteenRotatesOneToThreeGames) {
  std::set<int32_t> rotations;
  for (int n = 2; n <= 19; ++n) {
    for (uint64_t seed = 1; seed <= 24; ++seed) {
      // The expected rotation is found by drawing from the generator first, with the same call the
      // pick is expected to make. The pick has to draw exactly once with the same bounds, or the
      // two go out of step.
      Random::InitState(seed);
      // The upper bound is exclusive, so the draw is 1, 2 or 3. It is capped at n: two games with
      // a draw of 3 rotate by 2, which puts them back in the order they had.
      const int32_t k = std::min(Random::Range(1, 4), n);
      // Seeding again rewinds the generator, so GetSpawnSeris gets the number that was just drawn
      // for k.
      Random::InitState(seed);
      FakePlayer record = Tagged(n);
      auto picked = record.GetSpawnSeris();
      std::vector<int32_t> want(static_cast<size_t>(n));
      // Rotating by k moves the first k games to the back in their order. For n = 5 and k = 2 the
      // tags become 2, 3, 4, 0, 1.
      for (int i = 0; i < n; ++i) want[static_cast<size_t>(i)] = (i + k) % n;
      ASSERT_EQ(Order(record), std::vector<int32_t>(want.begin(), want.end())) << "n=" << n << " seed=" << seed;
      ASSERT_EQ(picked, record.SpawnRecord.front()) << "the new front is replayed and stays";
      EXPECT_EQ(picked->RoundIndex, 0) << "the picked game's cursor restarts";
      // Records of two games are left out because the cap turns a draw of 3 into 2 there, so k no
      // longer tells what was drawn.
      if (n >= 3) rotations.insert(k);
    }
  }
  EXPECT_EQ(rotations, (std::set<int32_t>{1, 2, 3})) << "every rotation from 1 to 3 comes up";

  // The new order is what the next save writes.
  Random::InitState(3);
  FakePlayer record = Tagged(5);
  record.GetSpawnSeris();
  for (const auto& game : record.SpawnRecord) game->RoundIndex = 0;  // a cursor within the game's one round
  FakePlayer reread;
  std::string error;
  ASSERT_TRUE(FakePlayerFile::Decode(FakePlayerFile::Encode(record), reread, error)) << error;
  EXPECT_EQ(Order(reread), Order(record));
  // Five games rotated by 1 to 3 can't end in their first order. Without this check, the
  // comparison above would also pass if the pick had changed nothing.
  EXPECT_NE(Order(record), (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

TEST(GhostRecordTest, PickingFromOneOrNoGame) {
  FakePlayer record = Tagged(1);
  auto only = record.SpawnRecord.front();
  for (int i = 0; i < 3; ++i) {
    // The cursor is spoiled before each pick, so each of the three picks has to reset it. A single
    // game is neither rotated nor removed, which is why it can be picked again and again.
    only->RoundIndex = 4;
    EXPECT_EQ(record.GetSpawnSeris(), only);
    EXPECT_EQ(only->RoundIndex, 0);
    EXPECT_EQ(record.SpawnRecord.size(), 1u);
  }
  FakePlayer empty;
  // With no games the pick returns null and not an empty game, so callers have to check the
  // result.
  EXPECT_EQ(empty.GetSpawnSeris(), nullptr);
}

TEST(GhostRecordTest, RoundCursor) {
  // A recorded game of 2 rounds replayed in a game of 4: rounds 1, 2, 2, 2.
  auto game = MakeGame({{{9, 1}}, {{8, 2}}});
  std::vector<std::shared_ptr<RoundSpawnData>> got;
  // The cursor goes 0, 1, 2 and then stays at 2. At 2, equal to the number of rounds, the game
  // still hands out its last round, so a longer replay repeats that round instead of running dry.
  for (int i = 0; i < 4; ++i) got.push_back(game->GetRoundSpawnData());
  const auto& rounds = game->RoundSpawnDataList;
  EXPECT_EQ(got, (std::vector<std::shared_ptr<RoundSpawnData>>{rounds[0], rounds[1], rounds[1], rounds[1]}));
  EXPECT_EQ(game->RoundIndex, 2);

  // A handed-out round restarts its spawn cursor.
  rounds[1]->Index = 1;
  EXPECT_EQ(game->GetRoundSpawnData()->Index, 0);

  // One round: handed out for every round, the cursor untouched.
  auto single = MakeGame({{{9, 1}}});
  single->RoundIndex = 0;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(single->GetRoundSpawnData(), single->RoundSpawnDataList[0]);
  EXPECT_EQ(single->RoundIndex, 0);

  // A game recorded without rounds, and cursors a file may carry.
  auto none = MakeGame({});
  EXPECT_FALSE(none->HasData());
  EXPECT_EQ(none->GetRoundSpawnData(), nullptr);
  // With two rounds, 2 is the last cursor value that gives a round; from 3 on the answer is null.
  // A negative cursor gives null as well and must not be used as an index.
  game->RoundIndex = 3;
  EXPECT_EQ(game->GetRoundSpawnData(), nullptr) << "past the end";
  game->RoundIndex = -1;
  EXPECT_EQ(game->GetRoundSpawnData(), nullptr);
}

TEST(GhostRecordTest, SpawnCursor) {
  // Spawns at 9, 9 and 4: each handed out once, then the last once more, then it stays there.
  auto round = MakeGame({{{9, 1}, {9, 2}, {4, 3}}})->RoundSpawnDataList[0];
  struct Step {
    // timeBefore is what SpawnTime() answers before the call, level is the spawn the call hands
    // out, and indexAfter is the cursor it leaves behind.
    int32_t timeBefore, level, indexAfter;
  };
  // With three spawns the cursor stops at 3. There SpawnTime() answers 0, while GetSpawnData()
  // still returns the last spawn, level 3. The two equal steps at the end show that this state
  // holds.
  const Step steps[] = {{9, 1, 1}, {9, 2, 2}, {4, 3, 3}, {0, 3, 3}, {0, 3, 3}};
  for (const Step& s : steps) {
    EXPECT_EQ(round->SpawnTime(), s.timeBefore);
    const SpawnData* d = round->GetSpawnData();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->SpawnLevel, s.level);
    EXPECT_EQ(round->Index, s.indexAfter);
  }
  // One beyond the resting value of 3: the last spawn is no longer repeated and both calls answer
  // empty, null and 0.
  round->Index = 4;
  EXPECT_EQ(round->GetSpawnData(), nullptr) << "past the end";
  EXPECT_EQ(round->SpawnTime(), 0);
  round->Index = -2;
  EXPECT_EQ(round->GetSpawnData(), nullptr);
  EXPECT_EQ(round->SpawnTime(), 0);

  // One spawn of level 5 at 7: handed out every time, and its time keeps answering.
  auto one = MakeGame({{{7, 5}}})->RoundSpawnDataList[0];
  // A round with one spawn leaves its cursor at 0, unlike longer rounds. GetSpawnData() is called
  // twice in each pass, so six calls in all return the same spawn.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(one->SpawnTime(), 7);
    ASSERT_NE(one->GetSpawnData(), nullptr);
    EXPECT_EQ(one->GetSpawnData()->SpawnLevel, 5);
    EXPECT_EQ(one->Index, 0);
  }

  RoundSpawnData empty;
  EXPECT_FALSE(empty.HasData());
  EXPECT_EQ(empty.GetSpawnData(), nullptr);
  EXPECT_EQ(empty.SpawnTime(), 0);
}

TEST(GhostRecordTest, RecordingASpawnDoesNotReallocate) {
  RoundSpawnData round;
  ASSERT_GE(round.SpawnDataList.capacity(), RoundSpawnData::kReservedSpawns);
  // The address of the storage is kept for comparison: if the vector grew while spawns were
  // recorded, it would move its items and data() would change.
  const SpawnData* storage = round.SpawnDataList.data();
  // Adds exactly as many spawns as are reserved, the most that can go in without growing. The
  // times run from 0 to 29 and start over.
  for (size_t i = 0; i < RoundSpawnData::kReservedSpawns; ++i)
    round.AddSpawnData({static_cast<int32_t>(i % 30), 3});
  EXPECT_EQ(round.SpawnDataList.data(), storage) << "the reserved storage took every spawn";
  SpawnSeris game;
  EXPECT_GE(game.RoundSpawnDataList.capacity(), SpawnSeris::kReservedRounds);
}

// --- The file -----------------------------------------------------------------------------------

TEST(GhostFileTest, FullRecordRoundTrips) {
  // The shapes go from a record without games to a full one of twenty, with empty lists at the
  // inner levels too, since an empty list is written and read differently from a filled one.
  const FakePlayer records[] = {MakeRecord(20, 10, 20), MakeRecord(0, 0, 0), MakeRecord(3, 0, 0), MakeRecord(5, 2, 0),
                                MakeRecord(1, 1, 300), MakeRecord(17, 5, 4)};
  for (const FakePlayer& record : records) {
    const std::string bytes = FakePlayerFile::Encode(record);
    FakePlayer back;
    std::string error;
    ASSERT_TRUE(FakePlayerFile::Decode(bytes, back, error)) << error;
    EXPECT_TRUE(SameRecord(record, back)) << FakePlayerFile::ToJson(record);
    // Comparing bytes asks more than SameRecord does: the ids, the order of the objects and the
    // spare slots must also come out the same each time.
    EXPECT_EQ(FakePlayerFile::Encode(back), bytes) << "the same record gives the same bytes";
  }
}

TEST(GhostFileTest, SaveAndLoad) {
  test::TempDir dir;
  const std::string path = dir.file(FakePlayerFile::kFileName);
  // The log history is shared by the whole process, so it is cleared before any lines are counted.
  Debug::ClearHistory();
  auto missing = FakePlayerFile::Load(path);
  ASSERT_NE(missing, nullptr);
  EXPECT_TRUE(missing->SpawnRecord.empty());
  EXPECT_TRUE(Debug::history().empty()) << "a missing file is not worth a log line";

  const FakePlayer record = MakeRecord(4, 3, 2);
  ASSERT_TRUE(FakePlayerFile::Save(path, record));
  auto loaded = FakePlayerFile::Load(path);
  EXPECT_TRUE(SameRecord(record, *loaded));
  // No file with the .tmp ending may remain next to the record after a successful save.
  EXPECT_FALSE(FileSystem::Exists(path + ".tmp"));

  // The folder does not exist, so Save returns false and logs the reason. The history was last
  // cleared before the first load, so a count of one also shows that the earlier save and both
  // loads logged nothing.
  EXPECT_FALSE(FakePlayerFile::Save(dir.file("no/such/folder/") + FakePlayerFile::kFileName, record));
  ASSERT_EQ(Debug::history().size(), 1u);
  EXPECT_NE(Debug::history().back().find("could not be written"), std::string::npos);
}

// The cursors are written as they stand and reset whenever a game or round
// is handed out, so a file may carry any value in them. A game with such
// cursors at the front of a full record: all twenty games load with the
// cursors as stored, hand out rounds by the cursor rules, and write back.
TEST(GhostFileTest, CursorsOfAnyValueLoadReplayAndWriteBack) {
  struct Case {
    const char* name;
    GameShape rounds;
    int32_t roundIndex;
    std::vector<int32_t> spawnIndex;  // per round
    int roundAtStoredCursor;          // the round handed out before any pick; -1 none
  };
  // Two rounds are needed to see the round cursor at work, since a game with a single round
  // ignores it.
  const GameShape two = {{{9, 3}, {8, 4}}, {{7, 5}}};
  // roundAtStoredCursor follows the cursor rules. One round gives round 0 whatever the cursor is.
  // Two rounds with cursor 2 give round 1, the last one, and with cursor 3 or -1 they give none.
  const Case cases[] = {
      {"one round, round cursor 2", {{{9, 3}}}, 2, {0}, 0},
      {"one round, round cursor -2147483648", {{{9, 3}}}, INT32_MIN, {1}, 0},
      {"no rounds, round cursor 1", {}, 1, {}, -1},
      {"two rounds, round cursor at the end", two, 2, {2, 1}, 1},
      {"two rounds, round cursor 3", two, 3, {0, 0}, -1},
      {"two rounds, round cursor 2147483647", two, INT32_MAX, {0, 0}, -1},
      {"two rounds, round cursor -1", two, -1, {0, 0}, -1},
      {"spawn cursors past the spawns", two, 0, {3, INT32_MAX}, 0},
      {"negative spawn cursors", two, 1, {-1, INT32_MIN}, 1},
      {"spawn cursor 1 in a round without spawns", {{}, {{6, 2}}}, 0, {1, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto odd = MakeGame(c.rounds, c.roundIndex);
    // The spawn cursors are set by hand, one for each entry of spawnIndex, so a case must not list
    // more entries than it has rounds.
    for (size_t r = 0; r < c.spawnIndex.size(); ++r) odd->RoundSpawnDataList[r]->Index = c.spawnIndex[r];
    // Nineteen games and the odd one make twenty, a full record. GetSpawnSeris then takes the
    // front game without a random rotation, so the test knows which game it gets.
    FakePlayer record = MakeRecord(19, 2, 2);
    record.SpawnRecord.push_front(odd);
    const std::string bytes = FakePlayerFile::Encode(record);

    test::TempDir dir;
    const std::string path = dir.file(FakePlayerFile::kFileName);
    // The bytes are written directly and not through Save, so that loading is tested on its own
    // and the saved file can be compared with them further down.
    std::ofstream(path, std::ios::binary) << bytes;
    Debug::ClearHistory();
    auto loaded = FakePlayerFile::Load(path);
    // The message after << is evaluated only when the check fails, so back() is not called on an
    // empty history.
    EXPECT_TRUE(Debug::history().empty()) << Debug::history().back();
    EXPECT_FALSE(FileSystem::Exists(path + ".corrupt"));
    ASSERT_TRUE(SameRecord(record, *loaded)) << "loaded as stored: " << FakePlayerFile::ToJson(*loaded);
    ASSERT_TRUE(FakePlayerFile::Save(path, *loaded));
    EXPECT_EQ(test::ReadAll(path), bytes) << "written back as read";

    // Asked at the stored cursor, the game hands out what the rules say.
    auto game = loaded->SpawnRecord.front();
    const auto& rounds = game->RoundSpawnDataList;
    // This has to come before the pick, which sets RoundIndex to 0. The call itself may move the
    // round cursor and reset a spawn cursor, and the replay below must start from the beginning
    // all the same.
    auto first = game->GetRoundSpawnData();
    if (c.roundAtStoredCursor < 0) {
      EXPECT_EQ(first, nullptr);
    } else {
      ASSERT_EQ(first, rounds[static_cast<size_t>(c.roundAtStoredCursor)]);
      EXPECT_EQ(first->Index, 0);
    }

    // Picked from a full record, the game leaves it and replays from its first round and spawn.
    ASSERT_EQ(loaded->GetSpawnSeris(), game);
    EXPECT_EQ(game->RoundIndex, 0);
    // Asks once more than there are rounds, so the last round must come out twice. With two rounds
    // the calls give 0, 1, 1.
    for (size_t i = 0; i <= rounds.size(); ++i) {
      SCOPED_TRACE("round " + std::to_string(i + 1));
      auto round = game->GetRoundSpawnData();
      // A game without rounds is settled here, before rounds.size() - 1 below would wrap around to
      // a huge number.
      if (rounds.empty()) {
        EXPECT_EQ(round, nullptr);
        break;
      }
      ASSERT_EQ(round, rounds[std::min(i, rounds.size() - 1)]);
      EXPECT_EQ(round->Index, 0);
      // A round without spawns has nothing to hand out, and reading SpawnDataList[0] would be out
      // of bounds.
      if (!round->HasData()) continue;
      // The time must be that of the first spawn even where the stored cursor was negative or past
      // the end, because handing out the round set it back to 0.
      EXPECT_EQ(round->SpawnTime(), round->SpawnDataList[0].SpawnTime);
      const SpawnData* spawn = round->GetSpawnData();
      ASSERT_NE(spawn, nullptr);
      EXPECT_EQ(*spawn, round->SpawnDataList[0]);
    }

    // The nineteen left write and read back.
    ASSERT_EQ(loaded->SpawnRecord.size(), 19u);
    ASSERT_TRUE(FakePlayerFile::Save(path, *loaded));
    EXPECT_TRUE(SameRecord(*loaded, *FakePlayerFile::Load(path)));
    EXPECT_TRUE(Debug::history().empty());
  }
}

// Pieces of the format for building damaged files.
std::string I32(int32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
  return s;
}
// The format stores string lengths seven bits to a byte, so a single length byte is right only up
// to 127 characters. The longest name used here, the list of RoundSpawnData, has 119.
std::string Str(const std::string& s) { return std::string(1, static_cast<char>(s.size())) + s; }
// Record kind 9 refers to an object by its id. The s suffix matters in these pieces: it keeps zero
// bytes, where a plain literal such as "\x00" would turn into an empty string.
std::string Ref(int32_t id) { return "\x09"s + I32(id); }

// One game of one round of one spawn {7, 5}. Ids in the file: root 1, libraries 2 and 3, queue 4,
// its ring 5, game 6, round list 7 and its array 8, round 9, spawn list 10 and its array 11, spawn 12.
std::string BaseFile() {
  FakePlayer record;
  record.SpawnRecord.push_back(MakeGame({{{7, 5}}}));
  return FakePlayerFile::Encode(record);
}

// Replaces the one occurrence of `from`.
std::string Patch(std::string bytes, const std::string& from, const std::string& to) {
  // A pattern that is missing or found twice fails the test, because the damage would then be
  // absent or in the wrong place. These are EXPECT and not ASSERT since a function that returns a
  // value can't use ASSERT.
  const size_t at = bytes.find(from);
  EXPECT_NE(at, std::string::npos) << "pattern not found";
  if (at == std::string::npos) return bytes;
  EXPECT_EQ(bytes.find(from, at + 1), std::string::npos) << "pattern not unique";
  return bytes.replace(at, from.size(), to);
}

// Stops after the member names, so a row can give the record another id by putting a new kind byte
// and number in front of substr(5), which skips the kind byte and the four bytes of the id.
const std::string kSpawnRecord = "\x05"s + I32(12) + Str("SpawnData") + I32(2) + Str("SpawnTime") + Str("SpawnLevel");
// Kind byte, id 5, array form 0, rank 1, length 4, then the element type and its class. The part
// before the element type is 1 + 4 + 1 + 4 + 4 = 14 bytes, which is where the row for a primitive
// array cuts it. The four slots are filled by Ref(6) and the null run 0d 03.
const std::string kRingHeader = "\x07"s + I32(5) + "\x00"s + I32(1) + I32(4) + "\x04"s + Str("SpawnSeris") + I32(2);
const std::string kSpawnArrayHeader = "\x07"s + I32(11) + "\x00"s + I32(1) + I32(4) + "\x04"s + Str("SpawnData") + I32(2);
// The record that opens the file: kind 0, root id 1, header id -1, then version 1.0. Rows change
// one of these numbers to get a wrong root or version.
const std::string kHeader = "\x00"s + I32(1) + I32(-1) + I32(1) + I32(0);
// The whole game record with its member types and values, ending in cursor 0 and the reference to
// round list 7. It is spelled out in full because one of the other layouts moves it into the
// ring's first slot.
const std::string kGameRecord = "\x05"s + I32(6) + Str("SpawnSeris") + I32(2) + Str("RoundIndex") +
                                Str("RoundSpawnDataList") + "\x00\x03\x08"s +
                                Str("System.Collections.Generic.List`1[[RoundSpawnData, SwipeLegion, Version=1.0.0.0, "
                                    "Culture=neutral, PublicKeyToken=null]]") +
                                I32(2) + I32(0) + Ref(7);
// The queue's reference to its ring, then head 0, tail 1 and size 1: one game in slot 0 and the
// next free slot at 1. These numbers have to agree with each other and with the filled slots.
const std::string kQueueValues = Ref(5) + I32(0) + I32(1) + I32(1);

struct DamagedFile {
  const char* name;
  std::string bytes;
  const char* reason;  // part of the log line
};

std::vector<DamagedFile> DamagedFiles() {
  const std::string base = BaseFile();
  std::string deep = kHeader;
  // Forty arrays of one item, ids 100 to 139, each holding the next. The reader has to stop at its
  // own depth limit, not follow a file down as far as it goes.
  for (int i = 0; i < 40; ++i) deep += "\x10"s + I32(100 + i) + I32(1);
  // The innermost array holds a null and the end record follows, so apart from its depth the
  // nesting is complete.
  deep += "\x0a\x0b"s;
  // The end record is a single byte. Without it, rows can append more objects and then close the
  // file themselves.
  std::string beforeEnd = base.substr(0, base.size() - 1);
  // Well-formed records holding what no game writes.
  auto holding = [](const std::function<void(FakePlayer&)>& spoil) {
    // Encode writes the spoiled value as it stands, so the bytes are well formed and the refusal
    // has to come from the range checks in Decode.
    FakePlayer record = MakeRecord(2, 2, 2);
    spoil(record);
    return FakePlayerFile::Encode(record);
  };
  // Picks the second spawn of the second round of the second game, so a check that looked only at
  // the first item of a list would miss it.
  auto spawn = [](FakePlayer& r) -> SpawnData& { return r.SpawnRecord[1]->RoundSpawnDataList[1]->SpawnDataList[1]; };
  std::vector<DamagedFile> unwritable = {
      {"spawn level -2147483648", holding([&](FakePlayer& r) { spawn(r).SpawnLevel = INT32_MIN; }), "level -2147483648"},
      {"spawn level 2147483647", holding([&](FakePlayer& r) { spawn(r).SpawnLevel = INT32_MAX; }), "level 2147483647"},
      {"spawn level 0", holding([&](FakePlayer& r) { spawn(r).SpawnLevel = 0; }), "level 0"},
      {"spawn level past the highest tile", holding([&](FakePlayer& r) { spawn(r).SpawnLevel = 31; }), "level 31"},
      {"negative spawn time", holding([&](FakePlayer& r) { spawn(r).SpawnTime = -1; }), "countdown -1"},
      {"spawn time past the longest round", holding([&](FakePlayer& r) { spawn(r).SpawnTime = 1000; }),
       "countdown 1000"},
      {"twenty-one games", FakePlayerFile::Encode(MakeRecord(21, 1, 1)), "21 games"},
  };
  // Each row should break one rule, and its reason tells which check caught it. For example, the
  // library name's length byte 42 stands for 66 characters. Replaced by ff ff ff 7f it reads as
  // 268435455, which runs past the end, while a length that goes on into a sixth byte is refused
  // as a bad length.
  std::vector<DamagedFile> files = {
      {"empty file", "", "unexpected end"},
      {"wrong header", "\x01"s + base.substr(1), "not a serialized object graph"},
      {"format version 2.0", Patch(base, kHeader, "\x00"s + I32(1) + I32(-1) + I32(2) + I32(0)), "format version"},
      {"unknown class", Patch(base, Str("FakePlayer"), Str("FakeMaster")), "unknown class 'FakeMaster'"},
      {"queue from another library", Patch(base, Str(FakePlayerFile::kSystemLibrary), Str("OtherGame")), "wrong type"},
      {"other member name", Patch(base, Str("SpawnLevel"), Str("SpawnLevex")), "'SpawnLevex'"},
      {"member of the wrong type", Patch(base, Str("SpawnLevel") + "\x00\x00\x08\x08"s, Str("SpawnLevel") + "\x00\x00\x08\x09"s),
       "wrong type"},
      {"huge member count", Patch(base, Str("FakePlayer") + I32(1), Str("FakePlayer") + I32(0x7fffffff)), "member count"},
      {"huge array length", Patch(base, kRingHeader, "\x07"s + I32(5) + "\x00"s + I32(1) + I32(0x7fffffff) + "\x04"s +
                                                        Str("SpawnSeris") + I32(2)),
       "array length"},
      {"array longer than the file",
       Patch(base, kRingHeader, "\x07"s + I32(5) + "\x00"s + I32(1) + I32(1 << 20) + "\x04"s + Str("SpawnSeris") + I32(2)),
       "in an array"},
      {"huge null run", Patch(base, Ref(6) + "\x0d\x03"s, Ref(6) + "\x0e"s + I32(0x7fffffff)), "null run"},
      {"empty null run", Patch(base, Ref(6) + "\x0d\x03"s, Ref(6) + "\x0d\x00"s), "null run"},
      {"string length past the end", Patch(base, "\x0c"s + I32(2) + "\x42"s, "\x0c"s + I32(2) + "\xff\xff\xff\x7f"s),
       "unexpected end"},
      {"string length of six bytes", Patch(base, "\x0c"s + I32(2) + "\x42"s, "\x0c"s + I32(2) + "\xff\xff\xff\xff\x7f"s),
       "bad string length"},
      {"duplicate object id", Patch(base, kSpawnRecord, "\x05"s + I32(6) + kSpawnRecord.substr(5)), "defined twice"},
      {"object id 0", Patch(base, kSpawnRecord, "\x05"s + I32(0) + kSpawnRecord.substr(5)), "object id 0"},
      {"reference to a missing object", Patch(base, Ref(12), Ref(99)), "missing object 99"},
      {"root id of no object", Patch(base, kHeader, "\x00"s + I32(99) + I32(-1) + I32(1) + I32(0)), "root object 99"},
      {"root id 0", Patch(base, kHeader, "\x00"s + I32(0) + I32(-1) + I32(1) + I32(0)), "no root"},
      {"root written after another object", Patch(base, kHeader, "\x00"s + I32(6) + I32(-1) + I32(1) + I32(0)),
       "root object 6"},
      {"null in the root", Patch(base, I32(2) + Ref(4), I32(2) + "\x0a"s), "not part of the graph"},
      {"object referred to twice", Patch(base, Ref(12) + "\x0d\x03"s, Ref(12) + Ref(12) + "\x0d\x02"s), "referred to twice"},
      {"object of the wrong class", Patch(base, I32(3) + Ref(5), I32(3) + Ref(11)), "where a SpawnSeris[] belongs"},
      {"array that holds itself", Patch(base, kRingHeader + Ref(6) + "\x0d\x03"s, "\x10"s + I32(5) + I32(1) + Ref(5)),
       "referred to twice"},
      {"queue ring out of shape", Patch(base, kQueueValues, Ref(5) + I32(1) + I32(1) + I32(1)), "head 1"},
      {"queue size beyond its games", Patch(base, kQueueValues, Ref(5) + I32(0) + I32(2) + I32(2)), "queue slots"},
      {"game outside the ring", Patch(base, Ref(6) + "\x0d\x03"s, "\x0a"s + Ref(6) + "\x0d\x02"s), "outside its ring"},
      {"list size beyond its items", Patch(base, Ref(8) + I32(1) + I32(1), Ref(8) + I32(2) + I32(1)), "list slots"},
      {"negative list size", Patch(base, Ref(8) + I32(1) + I32(1), Ref(8) + I32(-1) + I32(1)), "size -1"},
      {"null inside a list", Patch(base, Ref(12) + "\x0d\x03"s, "\x0a"s + Ref(12) + "\x0d\x02"s), "past its size"},
      {"string where a list belongs", Patch(base, Ref(7), "\x06"s + I32(50) + Str("x")), "record kind 6"},
      {"array of rank 2", Patch(base, kRingHeader, "\x07"s + I32(5) + "\x00"s + I32(2) + I32(4) + I32(1) + "\x04"s +
                                                      Str("SpawnSeris") + I32(2)),
       "single-dimension"},
      {"array of a primitive type", Patch(base, kRingHeader, kRingHeader.substr(0, 14) + "\x00\x08"s), "element type"},
      {"undefined library", Patch(base, I32(2) + Ref(4), I32(7) + Ref(4)), "undefined library id 7"},
      {"library defined twice", Patch(base, "\x0c"s + I32(3), "\x0c"s + I32(2)), "library id 2 defined twice"},
      {"orphan object", beforeEnd + "\x01"s + I32(99) + I32(12) + I32(1) + I32(2) + "\x0b"s, "object 99 is not part"},
      {"class of an undefined object", beforeEnd + "\x01"s + I32(99) + I32(98) + "\x0b"s, "class of object 98"},
      {"objects nested too deeply", deep, "nested too deeply"},
      {"no end record", beforeEnd, "unexpected end"},
      {"bytes after the end record", base + "\x00"s, "after the end record"},
  };
  files.insert(files.end(), unwritable.begin(), unwritable.end());
  return files;
}

TEST(GhostFileTest, DamagedFilesAreRefusedKeptAsideAndLoggedOnce) {
  for (const DamagedFile& c : DamagedFiles()) {
    SCOPED_TRACE(c.name);
    // Starts out with a game in it, so that the empty result shows Decode clearing its output when
    // it fails.
    FakePlayer out = MakeRecord(1, 1, 1);
    std::string error;
    EXPECT_FALSE(FakePlayerFile::Decode(c.bytes, out, error));
    EXPECT_TRUE(out.SpawnRecord.empty());
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;

    test::TempDir dir;
    const std::string path = dir.file(FakePlayerFile::kFileName);
    {
      // The inner block closes the stream, which writes its buffer to disk before Load opens the
      // file.
      std::ofstream file(path, std::ios::binary);
      file << c.bytes;
    }
    Debug::ClearHistory();
    auto loaded = FakePlayerFile::Load(path);
    // A damaged file gives the same result as a missing one, an empty record and never null; the
    // difference is in the log and in the file moved aside.
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->SpawnRecord.empty());
    EXPECT_FALSE(FileSystem::Exists(path));
    EXPECT_EQ(test::ReadAll(path + ".corrupt"), c.bytes) << "the damaged file is kept as it was";
    ASSERT_EQ(Debug::history().size(), 1u);
    EXPECT_NE(Debug::history().back().find(c.reason), std::string::npos) << Debug::history().back();
    EXPECT_NE(Debug::history().back().find(".corrupt"), std::string::npos);
    // The next save writes a fresh file and leaves the damaged copy alone.
    EXPECT_TRUE(FakePlayerFile::Save(path, *loaded));
    EXPECT_EQ(test::ReadAll(path + ".corrupt"), c.bytes);
  }
}

// The game's four classes are known by name in any library, as the
// runtime's binders know them; the writer keeps the game's own name.
TEST(GhostFileTest, TheGameClassesOpenFromAnyLibraryName) {
  FakePlayer record = MakeRecord(3, 2, 2);
  const std::string ours = FakePlayerFile::Encode(record);
  // The library is named in one record of its own, which Patch replaces, and again inside the
  // generic type names, which the loop below handles.
  std::string theirs = Patch(ours, Str(FakePlayerFile::kGameLibrary), Str("OtherGame, Version=2.0.0.0"));
  // Both sides go through Str because the new name is shorter and its length byte has to change
  // with it. A name may occur more than once, so the search continues after each replacement
  // instead of using Patch.
  for (const char* generic : {"Queue`1[[SpawnSeris", "List`1[[RoundSpawnData", "List`1[[SpawnData"}) {
    const std::string name = std::string("System.Collections.Generic.") + generic;
    const std::string from = Str(name + ", SwipeLegion, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null]]");
    const std::string to = Str(name + ", OtherGame, Version=2.0.0.0]]");
    for (size_t at = theirs.find(from); at != std::string::npos; at = theirs.find(from, at + to.size()))
      theirs.replace(at, from.size(), to);
  }
  // If one of the patterns no longer matched, the old library name would stay in the bytes and the
  // test would prove less than it says.
  ASSERT_EQ(theirs.find("SwipeLegion"), std::string::npos);
  FakePlayer back;
  std::string error;
  ASSERT_TRUE(FakePlayerFile::Decode(theirs, back, error)) << error;
  EXPECT_TRUE(SameRecord(record, back));
  EXPECT_EQ(FakePlayerFile::Encode(back), ours);
}

// Objects that nothing refers to are refused as they come, where the first
// of them begins, so a big file of them costs no memory for them.
TEST(GhostFileTest, AFileOfObjectsOutsideTheGraphIsRefusedAtTheFirst) {
  std::string bytes = BaseFile();
  bytes.pop_back();  // the end record
  // The first stray object begins at this offset, and the error must name it: the reader may not
  // collect the objects first and complain at the end.
  const size_t kept = bytes.size();
  // Each stray object takes 17 bytes: a kind byte and four 32-bit numbers. Two million of them are
  // 34,000,000 bytes, plus one for the end record.
  bytes.reserve(kept + 2'000'000 * 17 + 1);
  // Kind 1 reuses the class description of object 12, followed by time 1 and level 2. Both values
  // are in range, so being outside the graph is the only thing wrong with these objects.
  for (int32_t id = 100; id < 2'000'100; ++id) bytes += "\x01"s + I32(id) + I32(12) + I32(1) + I32(2);
  bytes += "\x0b"s;
  FakePlayer out;
  std::string error;
  EXPECT_FALSE(FakePlayerFile::Decode(bytes, out, error));
  EXPECT_NE(error.find("object 100 is not part of the graph"), std::string::npos) << error;
  EXPECT_NE(error.find("at byte " + std::to_string(kept)), std::string::npos) << error;
}

TEST(GhostFileTest, ADamagedFileThatCannotBeMovedAsideIsNeverOverwritten) {
  test::TempDir dir;
  const std::string path = dir.file(FakePlayerFile::kFileName);
  // Every name MoveAside would use is taken.
  std::ofstream(path + ".corrupt") << "old";
  // Together with the plain .corrupt file this takes the names up to .corrupt.999, so MoveAside
  // has none left and the damaged file has to stay where it is.
  for (int n = 2; n < 1000; ++n) std::ofstream(path + ".corrupt." + std::to_string(n)) << "old";
  std::ofstream(path, std::ios::binary) << "damaged";
  Debug::ClearHistory();
  auto loaded = FakePlayerFile::Load(path);
  EXPECT_TRUE(loaded->SpawnRecord.empty());
  ASSERT_EQ(Debug::history().size(), 1u);
  EXPECT_NE(Debug::history().back().find("could not be moved aside"), std::string::npos) << Debug::history().back();

  // The record now holds a game worth saving, and Save must still refuse to write over the damaged
  // file.
  loaded->AddSpawnSeris(MakeGame({{{3, 3}}}));
  EXPECT_FALSE(FakePlayerFile::Save(path, *loaded));
  EXPECT_EQ(test::ReadAll(path), "damaged");
  // One line came from the load and one from the refused save.
  EXPECT_EQ(Debug::history().size(), 2u) << "the refused save says so once";
}

TEST(GhostFileTest, EveryTruncationIsRefused) {
  FakePlayer record = MakeRecord(2, 2, 2);
  // A game without rounds is added so that the cuts also fall inside the records of an empty list.
  record.SpawnRecord.push_back(MakeGame({}));
  const std::string bytes = FakePlayerFile::Encode(record);
  // Runs from the empty file up to the file that lacks only its end record. No cut may pass as a
  // shorter but valid record.
  for (size_t n = 0; n < bytes.size(); ++n) {
    FakePlayer out;
    // Declared inside the loop, so a message left from an earlier cut can't satisfy the check that
    // this one gave a reason.
    std::string error;
    EXPECT_FALSE(FakePlayerFile::Decode(std::string_view(bytes).substr(0, n), out, error)) << "cut at " << n;
    EXPECT_FALSE(error.empty());
  }
}

// Forms the runtime's formatter may write or read besides the game's own layout.
TEST(GhostFileTest, OtherLayoutsOfTheSameRecord) {
  const std::string base = BaseFile();
  FakePlayer want;
  std::string error;
  ASSERT_TRUE(FakePlayerFile::Decode(base, want, error)) << error;
  struct Layout {
    const char* name;
    std::string bytes;
  };
  // Each row says the same thing in another form. Leaving out Ref(4) makes the queue record that
  // comes next the member's own value. The run 0d 03 equals three single nulls 0a, or 0e with a
  // 32-bit count. In the row with a member declared as object, the 7 is the spawn's time, and it
  // then carries its own type in front.
  const Layout layouts[] = {
      {"queue written inline in its member", Patch(base, I32(2) + Ref(4), I32(2))},
      {"nulls one by one", Patch(base, Ref(6) + "\x0d\x03"s, Ref(6) + "\x0a\x0a\x0a"s)},
      {"null run with a 32-bit count", Patch(base, Ref(6) + "\x0d\x03"s, Ref(6) + "\x0e"s + I32(3))},
      {"Int32 member declared as object", Patch(base, Str("SpawnLevel") + "\x00\x00\x08\x08"s + I32(2) + I32(7),
                                                Str("SpawnLevel") + "\x02\x00\x08"s + I32(2) + "\x08\x08"s + I32(7))},
      {"storage as an object array", Patch(base, kSpawnArrayHeader, "\x10"s + I32(11) + I32(4))},
      {"ring and game written inline, the queue's numbers after them",
       Patch(base, kQueueValues + I32(2) + kRingHeader + Ref(6) + "\x0d\x03"s + kGameRecord,
             kRingHeader + kGameRecord + "\x0d\x03"s + I32(0) + I32(1) + I32(1) + I32(2))},
      {"array with a lower bound of 0", Patch(base, kRingHeader, "\x07"s + I32(5) + "\x03"s + I32(1) + I32(4) + I32(0) +
                                                                   "\x04"s + Str("SpawnSeris") + I32(2))},
  };
  for (const Layout& l : layouts) {
    FakePlayer got;
    EXPECT_TRUE(FakePlayerFile::Decode(l.bytes, got, error)) << l.name << ": " << error;
    // All the layouts must give the record read from the unpatched bytes, whatever order the
    // objects and numbers come in.
    EXPECT_TRUE(SameRecord(want, got)) << l.name;
  }
}

TEST(GhostFileTest, JsonNamesTheMembers) {
  FakePlayer record;
  record.SpawnRecord.push_back(MakeGame({{{9, 3}}, {}}));
  // The cursor 2 is printed as it stands although the game has no rounds, and empty lists appear
  // as [] instead of being left out.
  record.SpawnRecord.push_back(MakeGame({}, 2));
  EXPECT_EQ(FakePlayerFile::ToJson(record),
            R"({"SpawnRecord":[{"RoundIndex":0,"RoundSpawnDataList":[{"Index":0,"SpawnDataList":[{"SpawnTime":9,"SpawnLevel":3}]},)"
            R"({"Index":0,"SpawnDataList":[]}]},{"RoundIndex":2,"RoundSpawnDataList":[]}]})");
}

}  // namespace
}  // namespace sl
