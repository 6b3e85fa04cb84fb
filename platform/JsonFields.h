// Reads the members of one JSON object of the game's data files (scene data,
// screen layouts, animator controllers), with one behaviour for all of them:
// - a required member that is absent "is missing"; an optional one that is
//   absent leaves its output as it was; null is a value, of the wrong type;
// - a member of the wrong type, or a number outside its range, fails with
//   what the member must be, range included ("must be a whole number from 1
//   to 4096"), the same message for both;
// - every failure names the member by its path, in one form:
//   "Block.FaceSize must be ...", "MapPrefabList[3].Ground.Size is missing".
// The code that knows the file puts its name in front ("scene/Board.json: ").
// Each read returns false on a failure, with the message in `error`, so reads
// chain with &&.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Math.h"

namespace sl {

class JsonFields {
 public:
  enum class Need { Required, Optional };
  static constexpr Need kOptional = Need::Optional;
  // The largest magnitude a number or coordinate may have unless a read says otherwise.
  static constexpr double kBound = 1e9;

  // `path` names `obj` in messages ("" for a file's top object).
  JsonFields(const nlohmann::json& obj, std::string path, std::string& error)
      : mObj(obj), mPath(std::move(path)), mError(error) {}

  // Fails on a member outside `known`, so a misspelt key is not ignored.
  bool OnlyKnown(std::initializer_list<std::string_view> known);
  bool Has(const char* key) const { return mObj.contains(key); }
  // The member, or nullptr (and, when required, the failure "is missing").
  const nlohmann::json* Get(const char* key, Need need = Need::Required);

  bool Bool(const char* key, bool& out, Need need = Need::Required);
  bool String(const char* key, std::string& out, Need need = Need::Required);
  bool NonEmptyString(const char* key, std::string& out, Need need = Need::Required);
  bool Number(const char* key, float& out, double min = -kBound, double max = kBound, Need need = Need::Required);
  bool Number(const char* key, float& out, Need need) { return Number(key, out, -kBound, kBound, need); }
  // Above 0 and at most `max`.
  bool Positive(const char* key, float& out, double max = kBound, Need need = Need::Required);
  bool Positive(const char* key, float& out, Need need) { return Positive(key, out, kBound, need); }
  bool Int(const char* key, int& out, int64_t min = INT32_MIN, int64_t max = INT32_MAX, Need need = Need::Required);
  bool Int(const char* key, int& out, Need need) { return Int(key, out, INT32_MIN, INT32_MAX, need); }
  // "#RRGGBB", "#RRGGBBAA", or [r, g, b] / [r, g, b, a] with components from 0 to 1.
  bool Colour(const char* key, Color& out, Need need = Need::Required);
  // [x, y] within +-bound.
  bool Vec2(const char* key, Vector2& out, double bound = kBound, Need need = Need::Required);
  bool Vec2(const char* key, Vector2& out, Need need) { return Vec2(key, out, kBound, need); }
  // [w, h], both above 0 and at most bound.
  bool Size(const char* key, Vector2& out, double bound = kBound, Need need = Need::Required);
  // [x, y, z] within +-bound.
  bool Vec3(const char* key, Vector3& out, double bound = kBound, Need need = Need::Required);
  bool Vec3(const char* key, Vector3& out, Need need) { return Vec3(key, out, kBound, need); }
  // A list of at least `minCount` points [x, y, z], appended to `out`.
  bool Vec3List(const char* key, std::vector<Vector3>& out, size_t minCount = 1, double bound = kBound);
  // [columns, rows] of whole numbers from min to max.
  bool IntPair(const char* key, Vector2Int& out, int min, int max);

  // A member that must be an object, handed to `read` as its own fields.
  template <class F>
  bool Object(const char* key, F&& read, Need need = Need::Required) {
    const nlohmann::json* v = Get(key, need);
    if (!v) return need == Need::Optional;
    if (!v->is_object()) return Fail(key, "must be an object");
    JsonFields fields(*v, PathOf(key), mError);
    return read(fields);
  }
  // A list of at least `minCount` objects, each handed to `each` as its own fields.
  template <class F>
  bool List(const char* key, F&& each, size_t minCount = 0, Need need = Need::Required) {
    const nlohmann::json* v = Get(key, need);
    if (!v) return need == Need::Optional;
    if (!v->is_array() || v->size() < minCount) return Fail(key, ListOf(minCount, "entry", "entries"));
    for (size_t i = 0; i < v->size(); ++i) {
      const std::string at = PathOf(key) + "[" + std::to_string(i) + "]";
      if (!(*v)[i].is_object()) return FailAt(at, "must be an object");
      JsonFields fields((*v)[i], at, mError);
      if (!each(fields)) return false;
    }
    return true;
  }

  // Fails naming the member: "<path>.<key> <what>".
  bool Fail(std::string_view key, std::string_view what) { return FailAt(PathOf(key), what); }
  bool FailAt(const std::string& place, std::string_view what);
  std::string PathOf(std::string_view key) const;
  const std::string& path() const { return mPath; }
  const nlohmann::json& object() const { return mObj; }

  // A number as messages print it: "0", "1000000", "0.5".
  static std::string Print(double value);

 private:
  static std::string ListOf(size_t minCount, const char* one, const char* many);
  const nlohmann::json& mObj;
  std::string mPath;
  std::string& mError;
};

}  // namespace sl
