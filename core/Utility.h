// Small helpers shared across the game: an in-place shuffle, a bright random
// colour, a random point in the unit circle, a probability test, a parser
// for bar-separated integer lists and the compact number format of the
// heads-up counters. All randomness comes from the global generator.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/Math.h"
#include "platform/Random.h"

namespace sl {

class Utility {
 public:
  // Shuffles in place with two passes of Sattolo's cycle shuffle: each pass
  // moves every element (j is drawn below i, never i itself).
  template <class T, size_t N>
  static void Shuffle(std::array<T, N>& rArray) {
    ShuffleSpan(std::span<T>(rArray));
  }
  template <class T, size_t N>
  static void Shuffle(T (&rArray)[N]) {
    ShuffleSpan(std::span<T>(rArray));
  }
  template <class T>
  static void Shuffle(std::vector<T>& rList) {
    ShuffleSpan(std::span<T>(rList));
  }

  // A bright colour: one channel 0.325, one 1.0, one between them, in random order.
  static Color RandomColor();
  // A random point inside the circle of radius 1 around the origin.
  static Vector2 RandomVector2();
  // True with probability nProbility / nRange.
  static bool ProbilityHappen(int32_t nProbility, int32_t nRange);
  // "3|1|2" -> {3, 1, 2}; an empty string gives an empty list. A piece that
  // is not a decimal 32-bit integer (empty, other text, out of range) is
  // skipped, so the list holds the pieces that parse, in order.
  static std::vector<int32_t> StringIntArray2IntList(const std::string& rString);
  // Compact counter text: up to 9998 as is (negatives as 0), then "12K",
  // then "3M", and "NAN" from a thousand millions on.
  static std::string FormatNumber(int32_t nNumber);

  Utility() = delete;

 private:
  template <class T>
  static void ShuffleSpan(std::span<T> rItems) {
    const size_t n = rItems.size();
    if (n < 2) return;
    for (int pass = 0; pass < 2; ++pass)
      for (size_t i = n - 1; i >= 1; --i) {
        const size_t j = static_cast<size_t>(Random::Range(0, static_cast<int32_t>(i)));
        using std::swap;
        swap(rItems[i], rItems[j]);
      }
  }
};

}  // namespace sl
