// Keys typed for a screen that takes text (the transfer code's entry). While
// such a screen is open it holds a claim; front ends then hand over the
// characters and editing keys the player types instead of using the keys
// for anything else (the swipe keys), and the screen takes them once a
// frame. Without a claim nothing is queued.
#pragma once

#include <cstddef>
#include <vector>

namespace sl {

class TypedKeys {
 public:
  enum class Kind { Char, Delete, Enter, Cancel };
  struct Key {
    Kind kind = Kind::Char;
    char ch = 0;  // the character of a Char key
    bool operator==(const Key&) const = default;
  };
  static constexpr size_t kMaxQueued = 32;

  // A screen that takes typed keys claims them while it is open.
  static void Claim();
  static void Release();
  static bool Claimed();

  // Queues one key; dropped without a claim or when the queue is full.
  static void Inject(Key key);
  // The keys typed since the last call, oldest first.
  static std::vector<Key> Take();
};

}  // namespace sl
