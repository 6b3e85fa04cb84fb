/*
 * Builds an animator controller from JSON in two stages. Load reads a text asset for Parse, which
 * passes the parsed document to FromJson; there the Read functions copy the entries with their
 * references still as names, and Resolve then checks them and turns the names into indexes. The
 * first failure ends the build with a null pointer and a message in the caller's error text.
 */
#include "platform/AnimatorController.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "platform/Assets.h"
#include "platform/JsonFields.h"

namespace sl {

using nlohmann::json;

namespace {

template <class T>
int IndexByName(const std::vector<T>& items, std::string_view name) {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].name == name) return static_cast<int>(i);
  return -1;
}

using Reader = JsonFields;
constexpr auto kOptional = JsonFields::Need::Optional;

// An optional list of objects; `each` reads one element.
template <class F>
bool Entries(Reader& r, const char* key, F&& each) {
  return r.List(key, std::forward<F>(each), 0, kOptional);
}

// The type is read first because it decides which default field is filled and which JSON type it
// must have; a trigger's default is not read at all.
bool ReadParameter(Reader& r, AnimatorParameter& p) {
  std::string type;
  if (!r.String("name", p.name) || !r.String("type", type)) return false;
  if (type == "int") {
    p.type = AnimatorParameterType::Int;
    return r.Int("default", p.defaultInt, kOptional);
  }
  if (type == "float") {
    p.type = AnimatorParameterType::Float;
    return r.Number("default", p.defaultFloat, kOptional);
  }
  if (type == "bool") {
    p.type = AnimatorParameterType::Bool;
    return r.Bool("default", p.defaultBool, kOptional);
  }
  if (type == "trigger") {
    p.type = AnimatorParameterType::Trigger;
    return true;
  }
  return r.Fail("type", "must be int, float, bool or trigger");
}

bool ReadClip(Reader& r, AnimationClip& c) {
  if (!r.String("name", c.name) || !r.Number("length", c.length) || !r.Bool("loop", c.loop, kOptional)) return false;
  return Entries(r, "events", [&](Reader& er) {
    AnimationEvent& e = c.events.emplace_back();
    return er.Number("time", e.time) && er.String("function", e.functionName) &&
           er.String("string", e.stringParameter, kOptional) && er.Int("int", e.intParameter, kOptional) &&
           er.Number("float", e.floatParameter, kOptional);
  });
}

bool ReadCondition(Reader& r, AnimatorCondition& c) {
  static constexpr std::pair<std::string_view, AnimatorConditionMode> kModes[] = {
      {"if", AnimatorConditionMode::If},           {"ifNot", AnimatorConditionMode::IfNot},
      {"equals", AnimatorConditionMode::Equals},   {"notEqual", AnimatorConditionMode::NotEqual},
      {"greater", AnimatorConditionMode::Greater}, {"less", AnimatorConditionMode::Less}};
  std::string mode;
  if (!r.String("parameter", c.parameter) || !r.String("mode", mode) || !r.Number("value", c.threshold, kOptional))
    return false;
  for (auto& [name, value] : kModes)
    if (name == mode) {
      c.mode = value;
      return true;
    }
  return r.Fail("mode", "must be if, ifNot, equals, notEqual, greater or less");
}

bool ReadTransition(Reader& r, AnimatorTransition& t) {
  if (!r.String("from", t.from) || !r.String("to", t.to) ||
      !r.Bool("canTransitionToSelf", t.canTransitionToSelf, kOptional))
    return false;
  // An absent exit time stays empty instead of becoming 0, because Resolve tells the two apart: a
  // transition without conditions is accepted with exit time 0 but refused with none.
  if (r.Has("exitTime")) {
    float exitTime = 0;
    if (!r.Number("exitTime", exitTime)) return false;
    t.exitTime = exitTime;
  }
  return Entries(r, "conditions", [&](Reader& cr) { return ReadCondition(cr, t.conditions.emplace_back()); });
}

// Says which modes suit a parameter type: equals on a float is refused, since only greater and
// less are accepted there, and a trigger takes if but not ifNot.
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

// Works in dependency order: clips before the states that name them, parameters and states before
// the transitions. mResolved is set only at the end, so a failed run leaves it false even though
// some indexes may be filled and events sorted.
bool AnimatorController::Resolve(std::string& error) {
  mResolved = false;
  auto fail = [&](std::string message) {
    error = std::move(message);
    return false;
  };
  for (size_t i = 0; i < parameters.size(); ++i) {
    const std::string& name = parameters[i].name;
    if (name.empty()) return fail("parameters[" + std::to_string(i) + "]: the name is empty");
    // The search returns the first match, so another index means an earlier entry has the name:
    // for a, b, a the check at i = 2 gets 0.
    if (FindParameter(name) != static_cast<int>(i)) return fail("parameter '" + name + "' is declared twice");
  }
  for (size_t i = 0; i < clips.size(); ++i) {
    AnimationClip& c = clips[i];
    if (FindClip(c.name) != static_cast<int>(i)) return fail("clip '" + c.name + "' is declared twice");
    // Written as a negated comparison so that a NaN length fails too; the event time and state
    // speed checks below do the same.
    if (!(c.length >= kMinClipLength)) return fail("clip '" + c.name + "': the length must be at least 0.001 s");
    for (const AnimationEvent& e : c.events) {
      if (!(e.time >= 0 && e.time <= c.length))
        return fail("clip '" + c.name + "': event '" + e.functionName + "' lies outside the clip");
      if (e.functionName.empty()) return fail("clip '" + c.name + "': an event has no function name");
    }
    // Playback raises events in time order; a stable sort keeps the declared order among equal
    // times, so times 0.5, 0.2, 0.5 become 0.2 followed by the two 0.5 events as listed.
    std::stable_sort(c.events.begin(), c.events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
  }
  if (states.empty()) return fail("there are no states");
  for (size_t i = 0; i < states.size(); ++i) {
    AnimatorState& s = states[i];
    // The any-state name is reserved: a transition from it is not tied to one state, so a state so
    // named could not be told apart.
    if (s.name.empty() || s.name == kAnyState) return fail("states[" + std::to_string(i) + "]: invalid name");
    if (FindState(s.name) != static_cast<int>(i)) return fail("state '" + s.name + "' is declared twice");
    // -1 stands for a state without a clip, and FindClip also gives -1 for an unknown name, so the
    // next check has to look at the name as well.
    s.clipIndex = s.clip.empty() ? -1 : FindClip(s.clip);
    if (!s.clip.empty() && s.clipIndex < 0) return fail("state '" + s.name + "': no clip '" + s.clip + "'");
    if (!(s.speed >= 0)) return fail("state '" + s.name + "': the speed must not be negative");
  }
  mDefaultState = defaultState.empty() ? 0 : FindState(defaultState);
  if (mDefaultState < 0) return fail("the default state '" + defaultState + "' does not exist");
  for (AnimatorTransition& t : transitions) {
    const std::string what = "transition " + t.from + " -> " + t.to;
    // -1 means any state here, so a misspelt source is caught below by comparing the name as well.
    // A target has no such exception: no state can bear the any-state name, so it is refused as
    // unknown.
    t.fromIndex = t.from == kAnyState ? -1 : FindState(t.from);
    t.toIndex = FindState(t.to);
    if ((t.from != kAnyState && t.fromIndex < 0) || t.toIndex < 0) return fail(what + ": unknown state");
    // With neither, nothing would hold the transition back.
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
  error.clear();
  if (!data.is_object()) {
    error = "an animator controller must be a JSON object";
    return nullptr;
  }
  auto c = std::make_shared<AnimatorController>();
  Reader r(data, "", error);
  if (!Entries(r, "parameters", [&](Reader& pr) { return ReadParameter(pr, c->parameters.emplace_back()); }) ||
      !Entries(r, "clips", [&](Reader& cr) { return ReadClip(cr, c->clips.emplace_back()); }) ||
      !Entries(r, "states",
               [&](Reader& sr) {
                 AnimatorState& s = c->states.emplace_back();
                 return sr.String("name", s.name) && sr.String("clip", s.clip, kOptional) &&
                        sr.Number("speed", s.speed, kOptional);
               }) ||
      !r.String("defaultState", c->defaultState, kOptional) ||
      !Entries(r, "transitions", [&](Reader& tr) { return ReadTransition(tr, c->transitions.emplace_back()); }))
    return nullptr;
  if (!c->Resolve(error)) return nullptr;
  return c;
}

std::shared_ptr<const AnimatorController> AnimatorController::Parse(std::string_view text, std::string& error) {
  json data;
  try {
    // The library reports bad syntax by throwing; it is turned into the same null-and-message
    // result as the other failures.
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
  // The path is put in front only on failure; after a success the text stays empty, as FromJson
  // cleared it.
  if (!c) error = relativePath + ": " + error;
  return c;
}

}  // namespace sl
