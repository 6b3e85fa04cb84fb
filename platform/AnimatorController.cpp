/*
 * Turns an animator description into a checked, index-linked controller. Data flows from Load,
 * which fetches the asset text, through Parse, which makes JSON of it, to FromJson, which fills a
 * new controller member by member and ends with Resolve. The reading stage checks JSON types and
 * number formats; rules that span entries, such as unique names and links between them, are left
 * to Resolve, so a controller written in code passes the same checks. One error string is handed
 * down all the stages, and the first failure ends the load with a null result.
 */
#include "platform/AnimatorController.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "platform/Assets.h"

namespace sl {

using nlohmann::json;

namespace {

// Returns the first match, or -1. Resolve relies on "first" to detect duplicates: with names a, b,
// a, looking up the entry at index 2 gives 0, which differs from its own index.
template <class T>
int IndexByName(const std::vector<T>& items, std::string_view name) {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].name == name) return static_cast<int>(i);
  return -1;
}

// Readers of optional members; each fails with "<where>.<key>: <what>".
class Reader {
 public:
  // Keeps references to the JSON object and the error string, so both must outlive the reader.
  // Nested readers write to the same error string.
  Reader(const json& obj, std::string where, std::string& error) : mObj(obj), mWhere(std::move(where)), mError(error) {}

  bool String(const char* key, std::string& out, bool required = false) {
    const json* v = Get(key, required);
    // Get sets the error only for a missing required member, so an empty error here means an
    // absent optional one, and `out` keeps its default. This works only if the error was empty
    // when reading began.
    if (!v) return mError.empty();
    if (!v->is_string()) return Fail(key, "must be a string");
    out = v->get<std::string>();
    return true;
  }
  bool Number(const char* key, float& out, bool required = false) {
    const json* v = Get(key, required);
    if (!v) return mError.empty();
    // Finiteness is tested after narrowing to float: 1e300 is a valid JSON number but becomes
    // infinity as a float, and is refused.
    if (!v->is_number() || !std::isfinite(v->get<float>())) return Fail(key, "must be a number");
    out = v->get<float>();
    return true;
  }
  bool Number(const char* key, std::optional<float>& out) {
    float value = 0;
    // An absent member must leave the optional empty instead of storing 0, because for an exit
    // time "none" and 0 mean different things.
    if (!Get(key, false)) return true;
    if (!Number(key, value)) return false;
    out = value;
    return true;
  }
  bool Integer(const char* key, int& out) {
    const json* v = Get(key, false);
    if (!v) return true;
    // The unsigned case must come first, since is_number_integer is also true for unsigned values.
    // Read as int64_t, 18446744073709551615 would turn into -1 and pass the range test. A number
    // written with a fraction, such as 3.0, is refused.
    const bool fits = v->is_number_unsigned() ? v->get<uint64_t>() <= INT32_MAX
                      : v->is_number_integer()  ? v->get<int64_t>() >= INT32_MIN && v->get<int64_t>() <= INT32_MAX
                                                : false;
    if (!fits) return Fail(key, "must be a 32-bit integer");
    out = v->get<int>();
    return true;
  }
  bool Bool(const char* key, bool& out) {
    const json* v = Get(key, false);
    if (!v) return true;
    if (!v->is_boolean()) return Fail(key, "must be true or false");
    out = v->get<bool>();
    return true;
  }
  // An optional array; `each` reads one element given its reader.
  template <class F>
  bool Array(const char* key, F&& each) {
    const json* v = Get(key, false);
    if (!v) return true;
    if (!v->is_array()) return Fail(key, "must be a list");
    for (size_t i = 0; i < v->size(); ++i) {
      const json& item = (*v)[i];
      // Paths grow with nesting, so a message can read "clips[0].events[2].time: is missing".
      std::string where = mWhere + key + "[" + std::to_string(i) + "]";
      if (!item.is_object()) {
        mError = where + ": must be an object";
        return false;
      }
      Reader r(item, where + ".", mError);
      // `each` must have set the error through its reader before it returns false; nothing is
      // added here.
      if (!each(r)) return false;
    }
    return true;
  }
  bool Fail(const char* key, const std::string& what) {
    mError = mWhere + key + ": " + what;
    return false;
  }

 private:
  const json* Get(const char* key, bool required) {
    auto it = mObj.find(key);
    // An explicit null counts as an absent member.
    if (it == mObj.end() || it->is_null()) {
      if (required) Fail(key, "is missing");
      return nullptr;
    }
    return &*it;
  }

  const json& mObj;
  std::string mWhere;
  std::string& mError;
};

// The type is read before the default because it decides which default field is filled and which
// JSON type is accepted. For a trigger, a "default" member is not looked at.
bool ReadParameter(Reader& r, AnimatorParameter& p) {
  std::string type;
  if (!r.String("name", p.name, true) || !r.String("type", type, true)) return false;
  if (type == "int") {
    p.type = AnimatorParameterType::Int;
    return r.Integer("default", p.defaultInt);
  }
  if (type == "float") {
    p.type = AnimatorParameterType::Float;
    return r.Number("default", p.defaultFloat);
  }
  if (type == "bool") {
    p.type = AnimatorParameterType::Bool;
    return r.Bool("default", p.defaultBool);
  }
  if (type == "trigger") {
    p.type = AnimatorParameterType::Trigger;
    return true;
  }
  return r.Fail("type", "must be int, float, bool or trigger");
}

bool ReadClip(Reader& r, AnimationClip& c) {
  if (!r.String("name", c.name, true) || !r.Number("length", c.length, true) || !r.Bool("loop", c.loop)) return false;
  return r.Array("events", [&](Reader& er) {
    AnimationEvent& e = c.events.emplace_back();
    return er.Number("time", e.time, true) && er.String("function", e.functionName, true) &&
           er.String("string", e.stringParameter) && er.Integer("int", e.intParameter) &&
           er.Number("float", e.floatParameter);
  });
}

bool ReadCondition(Reader& r, AnimatorCondition& c) {
  static constexpr std::pair<std::string_view, AnimatorConditionMode> kModes[] = {
      {"if", AnimatorConditionMode::If},           {"ifNot", AnimatorConditionMode::IfNot},
      {"equals", AnimatorConditionMode::Equals},   {"notEqual", AnimatorConditionMode::NotEqual},
      {"greater", AnimatorConditionMode::Greater}, {"less", AnimatorConditionMode::Less}};
  std::string mode;
  // "value" may be left out in every mode; the threshold then stays 0, so "greater" alone means
  // greater than 0.
  if (!r.String("parameter", c.parameter, true) || !r.String("mode", mode, true) || !r.Number("value", c.threshold))
    return false;
  for (auto& [name, value] : kModes)
    if (name == mode) {
      c.mode = value;
      return true;
    }
  return r.Fail("mode", "must be if, ifNot, equals, notEqual, greater or less");
}

bool ReadTransition(Reader& r, AnimatorTransition& t) {
  if (!r.String("from", t.from, true) || !r.String("to", t.to, true) ||
      !r.Bool("canTransitionToSelf", t.canTransitionToSelf) || !r.Number("exitTime", t.exitTime))
    return false;
  return r.Array("conditions", [&](Reader& cr) { return ReadCondition(cr, t.conditions.emplace_back()); });
}

// Int takes the four comparisons but neither If nor IfNot; Float takes only Greater and Less, not
// equality.
bool ConditionFits(AnimatorConditionMode mode, AnimatorParameterType type) {
  using M = AnimatorConditionMode;
  using T = AnimatorParameterType;
  switch (type) {
    case T::Trigger: return mode == M::If;
    case T::Bool: return mode == M::If || mode == M::IfNot;
    case T::Int: return mode != M::If && mode != M::IfNot;
    case T::Float: return mode == M::Greater || mode == M::Less;
  }
  return false;
}

}  // namespace

int AnimatorController::FindParameter(std::string_view name) const { return IndexByName(parameters, name); }
int AnimatorController::FindState(std::string_view name) const { return IndexByName(states, name); }
int AnimatorController::FindClip(std::string_view name) const { return IndexByName(clips, name); }

// Works in dependency order: clips are checked before states look them up, and parameters and
// states before transitions do. The resolved flag is cleared first, so a failure leaves it false
// even if some indexes were already written.
bool AnimatorController::Resolve(std::string& error) {
  mResolved = false;
  auto fail = [&](std::string message) {
    error = std::move(message);
    return false;
  };
  for (size_t i = 0; i < parameters.size(); ++i) {
    const std::string& name = parameters[i].name;
    if (name.empty()) return fail("parameters[" + std::to_string(i) + "]: the name is empty");
    if (FindParameter(name) != static_cast<int>(i)) return fail("parameter '" + name + "' is declared twice");
  }
  for (size_t i = 0; i < clips.size(); ++i) {
    AnimationClip& c = clips[i];
    if (FindClip(c.name) != static_cast<int>(i)) return fail("clip '" + c.name + "' is declared twice");
    // Written as a negated comparison so that NaN, which a controller built in code could hold,
    // fails too. The event time and state speed tests below do the same.
    if (!(c.length >= kMinClipLength)) return fail("clip '" + c.name + "': the length must be at least 0.001 s");
    for (const AnimationEvent& e : c.events) {
      if (!(e.time >= 0 && e.time <= c.length))
        return fail("clip '" + c.name + "': event '" + e.functionName + "' lies outside the clip");
      if (e.functionName.empty()) return fail("clip '" + c.name + "': an event has no function name");
    }
    // The stable sort keeps events with equal times in their declared order.
    std::stable_sort(c.events.begin(), c.events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
  }
  if (states.empty()) return fail("there are no states");
  for (size_t i = 0; i < states.size(); ++i) {
    AnimatorState& s = states[i];
    // The any-state marker is reserved: a state with that name could not be told apart in a
    // transition's "from".
    if (s.name.empty() || s.name == kAnyState) return fail("states[" + std::to_string(i) + "]: invalid name");
    if (FindState(s.name) != static_cast<int>(i)) return fail("state '" + s.name + "' is declared twice");
    s.clipIndex = s.clip.empty() ? -1 : FindClip(s.clip);
    if (!s.clip.empty() && s.clipIndex < 0) return fail("state '" + s.name + "': no clip '" + s.clip + "'");
    if (!(s.speed >= 0)) return fail("state '" + s.name + "': the speed must not be negative");
  }
  // Index 0 is valid here because an empty state list was refused above.
  mDefaultState = defaultState.empty() ? 0 : FindState(defaultState);
  if (mDefaultState < 0) return fail("the default state '" + defaultState + "' does not exist");
  for (AnimatorTransition& t : transitions) {
    const std::string what = "transition " + t.from + " -> " + t.to;
    t.fromIndex = t.from == kAnyState ? -1 : FindState(t.from);
    t.toIndex = FindState(t.to);
    // A fromIndex of -1 means either any state or an unknown name, so the text is compared again
    // to tell them apart. "*" as the target fails, since no state can have that name.
    if ((t.from != kAnyState && t.fromIndex < 0) || t.toIndex < 0) return fail(what + ": unknown state");
    if (t.conditions.empty() && !t.exitTime) return fail(what + ": needs a condition or an exit time");
    for (AnimatorCondition& c : t.conditions) {
      c.parameterIndex = FindParameter(c.parameter);
      if (c.parameterIndex < 0) return fail(what + ": unknown parameter '" + c.parameter + "'");
      if (!ConditionFits(c.mode, parameters[static_cast<size_t>(c.parameterIndex)].type))
        return fail(what + ": the condition does not suit the type of parameter '" + c.parameter + "'");
    }
  }
  mResolved = true;
  return true;
}

std::shared_ptr<const AnimatorController> AnimatorController::FromJson(const json& data, std::string& error) {
  // A message left from an earlier call would make the reader treat absent optional strings and
  // numbers as failures.
  error.clear();
  if (!data.is_object()) {
    error = "an animator controller must be a JSON object";
    return nullptr;
  }
  auto c = std::make_shared<AnimatorController>();
  Reader r(data, "", error);
  // The chain stops at the first member that fails, so its message is the one reported. Each
  // element is appended first and then filled through a reference, which stays valid because its
  // own list does not grow until the element is done.
  if (!r.Array("parameters", [&](Reader& pr) { return ReadParameter(pr, c->parameters.emplace_back()); }) ||
      !r.Array("clips", [&](Reader& cr) { return ReadClip(cr, c->clips.emplace_back()); }) ||
      !r.Array("states", [&](Reader& sr) {
        AnimatorState& s = c->states.emplace_back();
        return sr.String("name", s.name, true) && sr.String("clip", s.clip) && sr.Number("speed", s.speed);
      }) ||
      !r.String("defaultState", c->defaultState) ||
      !r.Array("transitions", [&](Reader& tr) { return ReadTransition(tr, c->transitions.emplace_back()); }))
    return nullptr;
  if (!c->Resolve(error)) return nullptr;
  return c;
}

std::shared_ptr<const AnimatorController> AnimatorController::Parse(std::string_view text, std::string& error) {
  json data;
  try {
    data = json::parse(text);
  } catch (const json::parse_error& e) {
    error = std::string("not valid JSON: ") + e.what();
    return nullptr;
  }
  return FromJson(data, error);
}

std::shared_ptr<const AnimatorController> AnimatorController::Load(const std::string& relativePath,
                                                                   std::string& error) {
  std::string text;
  if (!Assets::ReadText(relativePath, text)) {
    error = relativePath + ": cannot be read";
    return nullptr;
  }
  auto c = Parse(text, error);
  // The path goes in front of the inner message, as in "<path>: clips[0].length: is missing".
  if (!c) error = relativePath + ": " + error;
  return c;
}

}  // namespace sl
