// Utility helpers: the compact number format, the two-pass cycle shuffle,
// random colours and points, the probability test and the list parser.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "core/Utility.h"
#include "platform/Random.h"

namespace sl {
namespace {

// Checks the deterministic helpers against exact tables and the random ones through bounds, counts
// and permutation parity. The random helpers draw from one generator shared by the process, so
// each test that uses them seeds it first; the same seed repeats the same draws, which keeps the
// statistical checks from varying between runs. The shuffle tests start from the identity order,
// so the shuffled vector is itself the permutation to examine.
TEST(UtilityFormatNumber, FollowsTheCounterTable) {
  struct Case { int32_t n; const char* text; };
  // Zero and below give "0". Thousands start at 9999, not 10000, and division truncates: 9999 /
  // 1000 is 9 and 1999999 / 1000000 is 1. From 1000000000 on the text is "NAN".
  const Case cases[] = {
      {0, "0"},           {-5, "0"},         {std::numeric_limits<int32_t>::min(), "0"},
      {7, "7"},           {9998, "9998"},    {9999, "9K"},
      {12345, "12K"},     {999999, "999K"},  {1000000, "1M"},
      {1999999, "1M"},    {999999999, "999M"}, {1000000000, "NAN"},
      {std::numeric_limits<int32_t>::max(), "NAN"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utility::FormatNumber(c.n), c.text) << c.n;
}

// Parity of a permutation given as the image of 0..n-1.
bool IsEven(const std::vector<int>& rPerm) {
  std::vector<bool> seen(rPerm.size());
  size_t transpositions = 0;
  for (size_t i = 0; i < rPerm.size(); ++i) {
    size_t length = 0;
    // Follows one cycle until it returns to a visited index. {1, 2, 0} is a single cycle of length
    // 3, worth two transpositions and so even; {1, 0, 2} has one and is odd.
    for (size_t j = i; !seen[j]; j = size_t(rPerm[j])) {
      seen[j] = true;
      ++length;
    }
    // An index already visited gives length 0, and subtracting 1 from that would wrap the unsigned
    // value.
    if (length > 0) transpositions += length - 1;
  }
  return transpositions % 2 == 0;
}

std::vector<int> Identity(int n) {
  std::vector<int> v(static_cast<size_t>(n));
  std::iota(v.begin(), v.end(), 0);
  return v;
}

TEST(UtilityShuffle, ShortSequencesAreLeftUnchanged) {
  Random::InitState(1);
  for (int seed = 0; seed < 50; ++seed) {
    Random::InitState(uint64_t(seed));
    std::vector<int> empty, one{42}, two{1, 2};
    Utility::Shuffle(empty);
    Utility::Shuffle(one);
    Utility::Shuffle(two);  // each pass swaps the two: back where they were
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(one, (std::vector<int>{42}));
    EXPECT_EQ(two, (std::vector<int>{1, 2})) << "seed " << seed;
  }
}

TEST(UtilityShuffle, ThreeElementsEndUnchangedHalfTheTimeAndRotatedAQuarterEach) {
  // Each pass is a 3-cycle one way or the other: two passes give the
  // identity with chance 1/2 and each rotation with 1/4, never a swap.
  constexpr int kRuns = 8000;
  std::map<std::vector<int>, int> counts;
  for (int seed = 0; seed < kRuns; ++seed) {
    Random::InitState(uint64_t(seed) * 7919u + 3u);
    std::vector<int> v = Identity(3);
    Utility::Shuffle(v);
    ++counts[v];
  }
  // Checked before the lookups below, because operator[] adds an entry for a missing key.
  EXPECT_EQ(counts.size(), 3u) << "only the identity and the two rotations can come out";
  const std::vector<int> unchanged{0, 1, 2}, left{1, 2, 0}, right{2, 0, 1};
  // The tolerance is 240 runs around 4000, over five standard deviations for a fair half.
  EXPECT_NEAR(counts[unchanged], kRuns / 2, kRuns * 0.03);
  EXPECT_NEAR(counts[left], kRuns / 4, kRuns * 0.03);
  EXPECT_NEAR(counts[right], kRuns / 4, kRuns * 0.03);
}

TEST(UtilityShuffle, EachPassMovesEveryElement) {
  // A pass that moves every element is one n-cycle; two of them always make
  // an even permutation. Any pass that may leave an element (j = i allowed)
  // makes odd results too.
  for (int n = 2; n <= 9; ++n)
    for (int seed = 0; seed < 300; ++seed) {
      Random::InitState(uint64_t(seed) + 1000u * uint64_t(n));
      std::vector<int> v = Identity(n);
      Utility::Shuffle(v);
      // Must come before IsEven, which uses the values as indices and relies on each appearing
      // once.
      ASSERT_TRUE(std::is_permutation(v.begin(), v.end(), Identity(n).begin()));
      // An n-cycle equals n - 1 transpositions, so two passes make 2(n - 1), even for any n. For n
      // = 4 a single pass would give 3 and fail.
      ASSERT_TRUE(IsEven(v)) << "n " << n << " seed " << seed;
    }
}

TEST(UtilityShuffle, ArrayAndListFormsDrawTheSame) {
  for (int seed = 0; seed < 20; ++seed) {
    Random::InitState(uint64_t(seed));
    std::vector<std::string> list{"a", "b", "c", "d", "e"};
    Utility::Shuffle(list);
    // Restores the same starting state, so equal results mean the forms consume the draws alike.
    Random::InitState(uint64_t(seed));
    std::array<std::string, 5> array{"a", "b", "c", "d", "e"};
    Utility::Shuffle(array);
    Random::InitState(uint64_t(seed));
    std::string raw[5] = {"a", "b", "c", "d", "e"};
    Utility::Shuffle(raw);
    EXPECT_TRUE(std::equal(list.begin(), list.end(), array.begin()));
    EXPECT_TRUE(std::equal(list.begin(), list.end(), std::begin(raw)));
  }
}

TEST(UtilityRandom, ColoursAreBrightWithTheFixedChannelsInAnyPlace) {
  std::array<int, 3> lowAt{}, highAt{};
  for (int seed = 0; seed < 300; ++seed) {
    Random::InitState(uint64_t(seed));
    Color c = Utility::RandomColor();
    std::array<float, 3> ch{c.r, c.g, c.b};
    EXPECT_EQ(c.a, 1.0f);
    // Exact comparison also requires the fixed channels to be exactly these constants, not rounded
    // neighbours.
    auto low = std::find(ch.begin(), ch.end(), 0.325f);
    auto high = std::find(ch.begin(), ch.end(), 1.0f);
    ASSERT_NE(low, ch.end());
    ASSERT_NE(high, ch.end());
    ++lowAt[size_t(low - ch.begin())];
    ++highAt[size_t(high - ch.begin())];
    for (float v : ch) {
      EXPECT_GE(v, 0.325f);
      EXPECT_LE(v, 1.0f);
    }
  }
  for (int i = 0; i < 3; ++i) {
    // An even spread would put about 100 of 300 in each place; 50 only rules out a rare or missing
    // one.
    EXPECT_GT(lowAt[size_t(i)], 50) << "channel " << i;
    EXPECT_GT(highAt[size_t(i)], 50) << "channel " << i;
  }
}

TEST(UtilityRandom, VectorsLieInTheUnitCircle) {
  Random::InitState(5);
  float largest = 0;
  for (int i = 0; i < 2000; ++i) {
    Vector2 v = Utility::RandomVector2();
    ASSERT_LE(v.sqrMagnitude(), 1.0f);
    largest = std::max(largest, v.magnitude());
  }
  // Without this, a helper that returned only points near the centre would pass.
  EXPECT_GT(largest, 0.9f);
}

TEST(UtilityRandom, ProbilityHappenAtItsBoundsAndInBetween) {
  Random::InitState(11);
  for (int32_t range : {1, 2, 7, 100}) {
    for (int i = 0; i < 200; ++i) {
      ASSERT_FALSE(Utility::ProbilityHappen(0, range));
      ASSERT_TRUE(Utility::ProbilityHappen(range, range));
      ASSERT_TRUE(Utility::ProbilityHappen(range + 1, range));
    }
  }
  int hits = 0;
  for (int i = 0; i < 20000; ++i) hits += Utility::ProbilityHappen(30, 100) ? 1 : 0;
  // 30 in 100 over 20000 tries gives 6000; 400 is about six standard deviations.
  EXPECT_NEAR(hits, 6000, 400);
}

TEST(UtilityStringIntArray2IntList, ParsesBarSeparatedDecimalsAndSkipsOtherPieces) {
  struct Case { const char* text; std::vector<int32_t> list; };
  // A bad piece is dropped without ending the parse: in the last row the 8 is still found after
  // nine rejected pieces, among them 2147483648, one past the largest int32_t.
  const Case cases[] = {
      {"3|1|2", {3, 1, 2}},
      {"", {}},
      {"7", {7}},
      {"-4|0|2147483647|-2147483648", {-4, 0, 2147483647, -2147483648}},
      // Empty pieces, other text and values beyond 32 bits are skipped.
      {"1||2", {1, 2}},
      {"|5|", {5}},
      {"|", {}},
      {"a|2|3b| 4|5 |2147483648|-2147483649|+6|0x7|1.5|8", {2, 8}},
  };
  for (const Case& c : cases) EXPECT_EQ(Utility::StringIntArray2IntList(c.text), c.list) << '"' << c.text << '"';
}

}  // namespace
}  // namespace sl
