// The one reader of data file members: what each kind of fault says, the
// ranges at their edges, and the place named for nested members.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/JsonFields.h"

namespace sl {
namespace {

using Read = std::function<bool(JsonFields&)>;
// Excuses only an absent member. One that is present but null is still refused, as the second case
// of the table below shows.
constexpr auto kOptional = JsonFields::Need::Optional;

// Reads `text` (one object) with `read` under the path "Root"; the message, or "" when it passed.
std::string Outcome(const char* text, const Read& read) {
  // A malformed table entry throws here, so a typing mistake in a case shows up as an exception
  // and is not mistaken for a message of the reader.
  const nlohmann::json data = nlohmann::json::parse(text);
  std::string error;
  JsonFields fields(data, "Root", error);
  const bool ok = read(fields);
  // Checks the return value against the message, so the tables need to list only the message. The
  // check is not fatal, and the message still goes back to the caller for comparison.
  EXPECT_EQ(ok, error.empty()) << text << ": a read fails exactly when it gives a message (" << error << ")";
  return error;
}

// The readers write into shared locals whose values are not checked here; only the message counts.
// The lambdas capture these locals by reference, so they must outlive the table.
TEST(JsonFields, EveryFaultNamesTheMemberAndWhatItMustBe) {
  int i = 0;
  float f = 0;
  bool b = false;
  std::string s;
  Color colour;
  Vector2 v2;
  Vector3 v3;
  Vector2Int cells;
  std::vector<Vector3> points;
  struct Case {
    const char* what;
    const char* json;
    Read read;
    const char* message;  // the whole message
  };
  // Int goes by the JSON type as well as the value: 2.0 is refused although it is whole. Without a
  // given range the bounds are those of a 32-bit int. 18446744073709551615 is 2^64 - 1, which the
  // parser keeps as an unsigned number; a plain cast to signed 64 bits would turn it into -1 and
  // let it pass as in range.
  const Case cases[] = {
      // absent, null and unknown members
      {"missing", R"({})", [&](auto& r) { return r.Int("N", i); }, "Root.N is missing"},
      {"null is a value of the wrong type", R"({"N": null})", [&](auto& r) { return r.Int("N", i, kOptional); },
       "Root.N must be a whole number from -2147483648 to 2147483647"},
      {"unknown", R"({"N": 1, "Nn": 2})", [&](auto& r) { return r.OnlyKnown({"N"}); }, "Root.Nn is not a known field"},
      // integers: wrong type and out of range give one message with the range
      {"fraction", R"({"N": 1.5})", [&](auto& r) { return r.Int("N", i, 1, 10); },
       "Root.N must be a whole number from 1 to 10"},
      {"whole-valued float", R"({"N": 2.0})", [&](auto& r) { return r.Int("N", i, 1, 10); },
       "Root.N must be a whole number from 1 to 10"},
      {"text", R"({"N": "3"})", [&](auto& r) { return r.Int("N", i, 1, 10); },
       "Root.N must be a whole number from 1 to 10"},
      {"below", R"({"N": 0})", [&](auto& r) { return r.Int("N", i, 1, 10); },
       "Root.N must be a whole number from 1 to 10"},
      {"above", R"({"N": 11})", [&](auto& r) { return r.Int("N", i, 1, 10); },
       "Root.N must be a whole number from 1 to 10"},
      {"past 32 bits", R"({"N": 2147483648})", [&](auto& r) { return r.Int("N", i); },
       "Root.N must be a whole number from -2147483648 to 2147483647"},
      {"past 64 bits, unsigned", R"({"N": 18446744073709551615})", [&](auto& r) { return r.Int("N", i); },
       "Root.N must be a whole number from -2147483648 to 2147483647"},
      {"below 32 bits", R"({"N": -2147483649})", [&](auto& r) { return r.Int("N", i); },
       "Root.N must be a whole number from -2147483648 to 2147483647"},
      // numbers
      {"number as text", R"({"X": "1"})", [&](auto& r) { return r.Number("X", f, 0, 10); },
       "Root.X must be a number from 0 to 10"},
      {"number below", R"({"X": -0.5})", [&](auto& r) { return r.Number("X", f, 0, 10); },
       "Root.X must be a number from 0 to 10"},
      {"number past the bound", R"({"X": 1e300})", [&](auto& r) { return r.Number("X", f); },
       "Root.X must be a number from -1000000000 to 1000000000"},
      {"zero is not positive", R"({"X": 0})", [&](auto& r) { return r.Positive("X", f, 0.5); },
       "Root.X must be a number above 0, at most 0.5"},
      // other kinds
      {"bool as number", R"({"B": 1})", [&](auto& r) { return r.Bool("B", b); }, "Root.B must be true or false"},
      {"string as number", R"({"S": 5})", [&](auto& r) { return r.String("S", s); }, "Root.S must be a string"},
      {"empty string", R"({"S": ""})", [&](auto& r) { return r.NonEmptyString("S", s); },
       "Root.S must be a non-empty string"},
      {"short colour", R"({"C": "#12"})", [&](auto& r) { return r.Colour("C", colour); },
       "Root.C must be a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a] of numbers from 0 to 1"},
      {"colour in bytes", R"({"C": [255, 0, 0]})", [&](auto& r) { return r.Colour("C", colour); },
       "Root.C must be a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a] of numbers from 0 to 1"},
      {"pair of three", R"({"P": [1, 2, 3]})", [&](auto& r) { return r.Vec2("P", v2, 100); },
       "Root.P must be a pair of numbers [x, y] from -100 to 100"},
      {"size of zero", R"({"P": [0, 2]})", [&](auto& r) { return r.Size("P", v2); },
       "Root.P must be a pair of numbers [w, h] above 0, at most 1000000000"},
      {"point of two", R"({"P": [1, 2]})", [&](auto& r) { return r.Vec3("P", v3); },
       "Root.P must be three numbers [x, y, z] from -1000000000 to 1000000000"},
      {"grid past its side", R"({"G": [4, 17]})", [&](auto& r) { return r.IntPair("G", cells, 1, 16); },
       "Root.G must be a pair of whole numbers [columns, rows] from 1 to 16"},
      {"empty point list", R"({"L": []})", [&](auto& r) { return r.Vec3List("L", points, 1); },
       "Root.L must be a list of at least 1 point [x, y, z]"},
      {"bad point in a list", R"({"L": [[0, 0, 0], [1, "y", 0]]})", [&](auto& r) { return r.Vec3List("L", points); },
       "Root.L[1] must be three numbers [x, y, z] from -1000000000 to 1000000000"},
      // nested members are named by their path
      {"object as list", R"({"O": []})", [&](auto& r) { return r.Object("O", [](auto&) { return true; }); },
       "Root.O must be an object"},
      {"inside an object", R"({"O": {"In": {}}})",
       [&](auto& r) {
         // Each level gets its own reader with a longer path, which is how Root, O, In and N add
         // up to Root.O.In.N. The false from the innermost Int has to travel back through both
         // Object calls, because Outcome checks it.
         return r.Object("O", [&](auto& o) { return o.Object("In", [&](auto& n) { return n.Int("N", i); }); });
       },
       "Root.O.In.N is missing"},
      {"list too short", R"({"L": [{}]})", [&](auto& r) { return r.List("L", [](auto&) { return true; }, 2); },
       "Root.L must be a list of at least 2 entries"},
      {"entry not an object", R"({"L": [{}, 3]})", [&](auto& r) { return r.List("L", [](auto&) { return true; }); },
       "Root.L[1] must be an object"},
      {"inside an entry", R"({"L": [{"S": "a"}, {"S": 2}]})",
       [&](auto& r) { return r.List("L", [&](auto& e) { return e.String("S", s); }); }, "Root.L[1].S must be a string"},
  };
  for (const Case& c : cases) EXPECT_EQ(Outcome(c.json, c.read), c.message) << c.what;
}

TEST(JsonFields, ValuesAtTheEdgesAreReadAndAbsentOptionalsKeepTheirDefault) {
  // Low and High are the ends of a 32-bit int, Ten and Half sit on the upper bounds given to their
  // readers, and Size holds the largest side allowed. Ten is written 10.0, which Number takes.
  const nlohmann::json data = nlohmann::json::parse(R"({
    "Low": -2147483648, "High": 2147483647, "One": 1, "Ten": 10.0, "Half": 0.5,
    "Rgba": [0, 0.5, 1, 1], "Hex": "#FF000080", "Size": [1e9, 0.001], "Cells": [16, 1],
    "Points": [[1, 2, 3]], "Flag": false})");
  std::string error;
  JsonFields r(data, "", error);
  // The kept values are not zero or false, so a reader that cleared its target on an absent member
  // would be noticed. flag starts true because the data says false.
  int low = 0, high = 0, one = 0, kept = 7;
  float ten = 0, half = 0, keptF = 3;
  bool flag = true, keptB = true;
  Color rgba, hex;
  Vector2 size;
  Vector2Int cells;
  std::vector<Vector3> points;
  // The reads are chained with &&, so the first failure stops the chain and error names that
  // member. The assertion is fatal because the checks below would otherwise look at targets that
  // were not filled.
  ASSERT_TRUE(r.Int("Low", low) && r.Int("High", high) && r.Int("One", one, 1, 1) && r.Number("Ten", ten, 0, 10) &&
              r.Positive("Half", half, 0.5) && r.Colour("Rgba", rgba) && r.Colour("Hex", hex) && r.Size("Size", size) &&
              r.IntPair("Cells", cells, 1, 16) && r.Vec3List("Points", points) && r.Bool("Flag", flag))
      << error;
  EXPECT_EQ(low, INT32_MIN);
  EXPECT_EQ(high, INT32_MAX);
  EXPECT_EQ(one, 1);
  EXPECT_EQ(ten, 10);
  EXPECT_EQ(half, 0.5f);
  EXPECT_EQ(rgba.g, 0.5f);
  // The last two hex digits are the alpha: 0x80 is 128, so the result is 128 / 255, about 0.502.
  EXPECT_NEAR(hex.a, 128 / 255.0f, 1e-6);
  EXPECT_EQ(size, Vector2(1e9f, 0.001f));
  EXPECT_EQ(cells, Vector2Int(16, 1));
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0].z, 3);
  EXPECT_FALSE(flag);
  // The callbacks return false: had either one run for the absent member, its read would fail and
  // so would this assertion. The minimum of one entry does not apply to an absent list either.
  ASSERT_TRUE(r.Int("Gone", kept, kOptional) && r.Number("Gone", keptF, kOptional) &&
              r.Bool("Gone", keptB, kOptional) && r.Object("Gone", [](auto&) { return false; }, kOptional) &&
              r.List("Gone", [](auto&) { return false; }, 1, kOptional))
      << error;
  EXPECT_EQ(kept, 7);
  EXPECT_EQ(keptF, 3);
  EXPECT_TRUE(keptB);
  EXPECT_TRUE(error.empty());
  // Null is the normal answer for an absent optional member, so a caller must test the pointer
  // before using it.
  EXPECT_EQ(r.Get("Gone", kOptional), nullptr);
  EXPECT_TRUE(error.empty()) << "an absent optional member is no fault";
}

TEST(JsonFields, AFileTopLevelMemberIsNamedByItsKeyAlone) {
  const nlohmann::json data = nlohmann::json::parse(R"({"Block": {"FaceSize": [0, 1]}})");
  std::string error;
  JsonFields r(data, "", error);
  Vector2 size;
  // The zero width breaks the rule that both sides be above 0. With an empty root path the message
  // starts at Block, without a leading dot.
  EXPECT_FALSE(r.Object("Block", [&](auto& b) { return b.Size("FaceSize", size); }));
  EXPECT_EQ(error, "Block.FaceSize must be a pair of numbers [w, h] above 0, at most 1000000000");
}

}  // namespace
}  // namespace sl
