// The ghost record's file, "fakeplayer.dat" in the data folder: one MS-NRBF
// object graph (the managed runtime's BinaryFormatter format) rooted at
// FakePlayer, interchangeable with that formatter's own files.
//
// The graph, as the runtime lays it out: FakePlayer { SpawnRecord } ->
// Queue`1 { _array, _head, _tail, _size, _version } (library "System") ->
// SpawnSeris[] ring -> SpawnSeris { RoundIndex, RoundSpawnDataList } ->
// List`1 { _items, _size, _version } (core library) -> RoundSpawnData[] ->
// RoundSpawnData { Index, SpawnDataList } -> List`1 -> SpawnData[] ->
// SpawnData { SpawnTime, SpawnLevel }. The game's four classes live in the
// library "SwipeLegion". Containers are written as the runtime grows them:
// capacities doubling from 4, spare slots null, empty lists sharing one
// empty array per element type.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "battle/FakePlayer.h"

namespace sl {

class FakePlayerFile {
 public:
  static constexpr const char* kFileName = "fakeplayer.dat";
  // The library the game's classes are filed under, and the runtime's library of the queue.
  static constexpr const char* kGameLibrary = "SwipeLegion, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
  static constexpr const char* kSystemLibrary =
      "System, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";

  // Reads the record from `path`. No file: empty record. A file failing any
  // check: empty record, the file is moved aside as fakeplayer.dat.corrupt
  // and one log line says why. A file that cannot be moved aside is never
  // overwritten by Save in this run.
  static std::shared_ptr<FakePlayer> Load(const std::string& path);
  // Atomic write; false and one log line on failure.
  static bool Save(const std::string& path, const FakePlayer& record);
  // The record as MS-NRBF bytes. Null games and rounds are left out.
  static std::string Encode(const FakePlayer& record);
  // Strict reader of untrusted bytes: on failure `out` is left empty and
  // `error` says why.
  static bool Decode(std::string_view bytes, FakePlayer& out, std::string& error);
  // One line of JSON with the members' names, e.g.
  // {"SpawnRecord":[{"RoundIndex":0,"RoundSpawnDataList":[{"Index":0,"SpawnDataList":[{"SpawnTime":9,"SpawnLevel":3}]}]}]}
  static std::string ToJson(const FakePlayer& record);
};

}  // namespace sl
