/*
 * Turns the members of one JSON object into typed, range-checked values and words the complaint
 * when one does not fit. A reader fetches its member through Get(), tests type and range, mostly
 * with the small helpers at the top, and converts it into `out`. The bool result tells the caller
 * whether to go on, and mError holds the text of a failure.
 */
#include "platform/JsonFields.h"

#include <cmath>
#include <cstdio>

namespace sl {

using nlohmann::json;

namespace {

// The value as a whole number, when it is one that fits int64.
bool WholeNumber(const json& v, int64_t& out) {
  // Unsigned values come first because is_number_integer() is true for them too, and
  // 9223372036854775808 read as int64_t would turn negative. A number written 3.0 is stored as
  // floating point, so it is refused although it is whole.
  if (v.is_number_unsigned()) {
    if (v.get<uint64_t>() > uint64_t(INT64_MAX)) return false;
    out = static_cast<int64_t>(v.get<uint64_t>());
    return true;
  }
  if (!v.is_number_integer()) return false;
  out = v.get<int64_t>();
  return true;
}

bool NumberIn(const json& v, double min, double max, double& out) {
  if (!v.is_number()) return false;
  // `out` is written before the range test, so it holds the rejected number on failure; callers
  // pass a local and copy it once accepted.
  out = v.get<double>();
  return std::isfinite(out) && out >= min && out <= max;
}

// `count` numbers within +-bound into `out`.
bool Numbers(const json& v, size_t count, double bound, float* out) {
  if (!v.is_array() || v.size() != count) return false;
  for (size_t i = 0; i < count; ++i) {
    double d = 0;
    // A bad element leaves the earlier ones already stored in `out`, which is why the readers pass
    // a temporary array.
    if (!NumberIn(v[i], -bound, bound, d)) return false;
    out[i] = static_cast<float>(d);
  }
  return true;
}

}  // namespace

std::string JsonFields::Print(double value) {
  // %g keeps six significant digits, so a limit of 1000000 would read 1e+06; whole values take the
  // integer route instead. The size limit also keeps the cast within long long.
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
    return std::to_string(static_cast<long long>(value));
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string JsonFields::ListOf(size_t minCount, const char* one, const char* many) {
  if (minCount == 0) return "must be a list";
  return "must be a list of at least " + std::to_string(minCount) + " " + (minCount == 1 ? one : many);
}

std::string JsonFields::PathOf(std::string_view key) const {
  // Key "size" under path "grid" gives "grid.size"; at the top level it stays "size".
  return mPath.empty() ? std::string(key) : mPath + "." + std::string(key);
}

bool JsonFields::FailAt(const std::string& place, std::string_view what) {
  // Each call replaces the previous message, so a caller that carries on after a failure can lose
  // the first one.
  mError = place + " " + std::string(what);
  return false;
}

bool JsonFields::OnlyKnown(std::initializer_list<std::string_view> known) {
  for (auto it = mObj.begin(); it != mObj.end(); ++it) {
    bool found = false;
    for (std::string_view k : known) found = found || it.key() == k;
    // The first unknown key ends the check, so one message covers one stray or misspelt field.
    if (!found) return Fail(it.key(), "is not a known field");
  }
  return true;
}

const json* JsonFields::Get(const char* key, Need need) {
  auto it = mObj.find(key);
  if (it == mObj.end()) {
    if (need == Need::Required) Fail(key, "is missing");
    return nullptr;
  }
  // The pointer refers into mObj, not to a copy. A member that is present but null is returned
  // like any other value and then fails the type test, even when optional.
  return &*it;
}

bool JsonFields::Bool(const char* key, bool& out, Need need) {
  const json* v = Get(key, need);
  // Get() has already reported a missing required field. A missing optional one counts as success
  // and leaves `out` alone, so the caller's default stands; the other readers that take a Need do
  // the same.
  if (!v) return need == Need::Optional;
  if (!v->is_boolean()) return Fail(key, "must be true or false");
  out = v->get<bool>();
  return true;
}

bool JsonFields::String(const char* key, std::string& out, Need need) {
  const json* v = Get(key, need);
  if (!v) return need == Need::Optional;
  if (!v->is_string()) return Fail(key, "must be a string");
  out = v->get<std::string>();
  return true;
}

bool JsonFields::NonEmptyString(const char* key, std::string& out, Need need) {
  const json* v = Get(key, need);
  if (!v) return need == Need::Optional;
  // The type test must come first: get_ref() throws when the value is not a string.
  if (!v->is_string() || v->get_ref<const std::string&>().empty()) return Fail(key, "must be a non-empty string");
  out = v->get<std::string>();
  return true;
}

bool JsonFields::Number(const char* key, float& out, double min, double max, Need need) {
  const json* v = Get(key, need);
  if (!v) return need == Need::Optional;
  double d = 0;
  if (!NumberIn(*v, min, max, d)) return Fail(key, "must be a number from " + Print(min) + " to " + Print(max));
  out = static_cast<float>(d);
  return true;
}

bool JsonFields::Positive(const char* key, float& out, double max, Need need) {
  const json* v = Get(key, need);
  if (!v) return need == Need::Optional;
  double d = 0;
  // NumberIn() accepts both ends of its range, so zero needs its own test.
  if (!NumberIn(*v, 0, max, d) || !(d > 0)) return Fail(key, "must be a number above 0, at most " + Print(max));
  out = static_cast<float>(d);
  return true;
}

bool JsonFields::Int(const char* key, int& out, int64_t min, int64_t max, Need need) {
  const json* v = Get(key, need);
  if (!v) return need == Need::Optional;
  int64_t n = 0;
  // The INT32 limits apply whatever range the caller passes, which keeps the cast below from
  // overflowing.
  if (!WholeNumber(*v, n) || n < min || n > max || n < INT32_MIN || n > INT32_MAX)
    return Fail(key, "must be a whole number from " + std::to_string(min) + " to " + std::to_string(max));
  out = static_cast<int>(n);
  return true;
}

bool JsonFields::Colour(const char* key, Color& out, Need need) {
  const json* v = Get(key, need);
  if (!v) return need == Need::Optional;
  // A string that does not parse falls through to the array test, fails there too and ends at the
  // shared message.
  if (v->is_string() && Color::TryParseHtml(v->get_ref<const std::string&>().c_str(), out)) return true;
  if (v->is_array() && (v->size() == 3 || v->size() == 4)) {
    // Alpha starts at 1, so [1, 0, 0] gives an opaque red.
    float c[4] = {1, 1, 1, 1};
    bool fits = true;
    for (size_t i = 0; i < v->size() && fits; ++i) {
      double d = 0;
      fits = NumberIn((*v)[i], 0, 1, d);
      c[i] = static_cast<float>(d);
    }
    if (fits) {
      out = {c[0], c[1], c[2], c[3]};
      return true;
    }
  }
  return Fail(key, "must be a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a] of numbers from 0 to 1");
}

bool JsonFields::Vec2(const char* key, Vector2& out, double bound, Need need) {
  const json* v = Get(key, need);
  if (!v) return need == Need::Optional;
  float f[2];
  if (!Numbers(*v, 2, bound, f))
    return Fail(key, "must be a pair of numbers [x, y] from " + Print(-bound) + " to " + Print(bound));
  out = {f[0], f[1]};
  return true;
}

bool JsonFields::Size(const char* key, Vector2& out, double bound, Need need) {
  const json* v = Get(key, need);
  if (!v) return need == Need::Optional;
  float f[2];
  // Numbers() has to run first because it fills f. The sign tests see the narrowed floats, so
  // 1e-50, which becomes zero as a float, is refused.
  if (!Numbers(*v, 2, bound, f) || !(f[0] > 0) || !(f[1] > 0))
    return Fail(key, "must be a pair of numbers [w, h] above 0, at most " + Print(bound));
  out = {f[0], f[1]};
  return true;
}

bool JsonFields::Vec3(const char* key, Vector3& out, double bound, Need need) {
  const json* v = Get(key, need);
  if (!v) return need == Need::Optional;
  float f[3];
  if (!Numbers(*v, 3, bound, f))
    return Fail(key, "must be three numbers [x, y, z] from " + Print(-bound) + " to " + Print(bound));
  out = {f[0], f[1], f[2]};
  return true;
}

bool JsonFields::Vec3List(const char* key, std::vector<Vector3>& out, size_t minCount, double bound) {
  const json* v = Get(key);
  // There is no optional form here: an absent list is a failure.
  if (!v) return false;
  if (!v->is_array() || v->size() < minCount) return Fail(key, ListOf(minCount, "point [x, y, z]", "points [x, y, z]"));
  for (size_t i = 0; i < v->size(); ++i) {
    float f[3];
    if (!Numbers((*v)[i], 3, bound, f))
      return FailAt(PathOf(key) + "[" + std::to_string(i) + "]",
                    "must be three numbers [x, y, z] from " + Print(-bound) + " to " + Print(bound));
    // Points are appended: whatever `out` held stays in front, and points read before a bad entry
    // remain after a failure.
    out.push_back({f[0], f[1], f[2]});
  }
  return true;
}

bool JsonFields::IntPair(const char* key, Vector2Int& out, int min, int max) {
  const json* v = Get(key);
  if (!v) return false;
  int64_t x = 0, y = 0;
  // The size is tested before the elements are indexed, since reading past the end of a const
  // array is undefined. As min and max are ints, passing the range test also makes both casts fit.
  if (!v->is_array() || v->size() != 2 || !WholeNumber((*v)[0], x) || !WholeNumber((*v)[1], y) || x < min ||
      y < min || x > max || y > max)
    return Fail(key, "must be a pair of whole numbers [columns, rows] from " + std::to_string(min) + " to " +
                         std::to_string(max));
  out = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
  return true;
}

}  // namespace sl
