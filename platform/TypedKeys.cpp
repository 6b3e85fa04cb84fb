/*
 * Keeps a claim count and a key queue in one process-wide state; the last release empties the
 * queue, so leftover keys do not reach the next claimant.
 */
#include "platform/TypedKeys.h"

namespace sl {
namespace {

struct State {
  int claims = 0;
  std::vector<TypedKeys::Key> queue;
};

State& Keys() {
  static State state;
  return state;
}

}  // namespace

void TypedKeys::Claim() { ++Keys().claims; }

void TypedKeys::Release() {
  State& s = Keys();
  // An extra release leaves the count at zero.
  if (s.claims > 0 && --s.claims == 0) s.queue.clear();
}

bool TypedKeys::Claimed() { return Keys().claims > 0; }

void TypedKeys::Inject(Key key) {
  State& s = Keys();
  if (s.claims > 0 && s.queue.size() < kMaxQueued) s.queue.push_back(key);
}

std::vector<TypedKeys::Key> TypedKeys::Take() {
  std::vector<Key> taken;
  taken.swap(Keys().queue);
  return taken;
}

}  // namespace sl
