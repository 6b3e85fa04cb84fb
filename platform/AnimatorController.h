// The description an Animator plays: parameters with their defaults, clips
// (length, loop flag, events at clip times), states showing one clip each,
// and transitions between states chosen by parameter conditions or by the
// clip's progress. It is plain data, written in code or loaded from JSON
// (scene data under assets/); Resolve() checks it and links the names.
//
// JSON form (optional members shown with their defaults):
//   {
//     "parameters": [{"name": "state", "type": "int", "default": 1},
//                    {"name": "merge", "type": "trigger"}],          // int|float|bool|trigger
//     "clips": [{"name": "Attack", "length": 0.8, "loop": false,
//                "events": [{"time": 0.35, "function": "OnAttackBegin",
//                            "string": "", "int": 0, "float": 0}]}],
//     "states": [{"name": "Attack", "clip": "Attack", "speed": 1}],     // "clip" may be omitted
//     "defaultState": "Idle",                                         // default: the first state
//     "transitions": [{"from": "*", "to": "Attack", "canTransitionToSelf": false,
//                      "conditions": [{"parameter": "state", "mode": "equals", "value": 3}],
//                      "exitTime": 1.0}]                              // optional, normalised
//   }
// "from": "*" is any state. Condition modes: "if" (trigger or bool set),
// "ifNot" (bool clear), "equals", "notEqual" (int), "greater", "less" (int,
// float). A transition needs a condition or an exit time.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace sl {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
  std::string name{};
  AnimatorParameterType type = AnimatorParameterType::Int;
  float defaultFloat = 0;
  int defaultInt = 0;
  bool defaultBool = false;
};

// A call into the game at a clip time: receivers registered for
// `functionName` are called with the event.
struct AnimationEvent {
  float time = 0;
  std::string functionName{};
  std::string stringParameter{};
  int intParameter = 0;
  float floatParameter = 0;
};

struct AnimationClip {
  std::string name{};
  float length = 1;  // seconds
  bool loop = false;
  std::vector<AnimationEvent> events{};  // sorted by time by Resolve()
};

struct AnimatorState {
  std::string name{};
  std::string clip{};  // empty: no clip, time still runs
  float speed = 1;
  int clipIndex = -1;  // set by Resolve()
};

enum class AnimatorConditionMode { If, IfNot, Equals, NotEqual, Greater, Less };

struct AnimatorCondition {
  std::string parameter{};
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  float threshold = 0;
  int parameterIndex = -1;  // set by Resolve()
};

struct AnimatorTransition {
  std::string from{};  // a state name, or kAnyState
  std::string to{};
  std::vector<AnimatorCondition> conditions{};  // all must hold
  std::optional<float> exitTime{};  // normalised time of the state from which it may fire
  bool canTransitionToSelf = false;  // for transitions from any state
  int fromIndex = -1;  // set by Resolve(); -1 is any state
  int toIndex = -1;
};

class AnimatorController {
 public:
  static constexpr std::string_view kAnyState = "*";
  static constexpr float kMinClipLength = 0.001f;

  std::vector<AnimatorParameter> parameters{};
  std::vector<AnimationClip> clips{};
  std::vector<AnimatorState> states{};
  std::vector<AnimatorTransition> transitions{};
  std::string defaultState;  // empty: the first state

  // Checks the description, links names to indexes and sorts clip events.
  // False with a message naming the faulty entry.
  bool Resolve(std::string& error);
  bool resolved() const { return mResolved; }
  int defaultStateIndex() const { return mDefaultState; }

  int FindParameter(std::string_view name) const;
  int FindState(std::string_view name) const;
  int FindClip(std::string_view name) const;

  // A resolved controller from JSON data or text, or nullptr with a message.
  static std::shared_ptr<const AnimatorController> FromJson(const nlohmann::json& data, std::string& error);
  static std::shared_ptr<const AnimatorController> Parse(std::string_view text, std::string& error);
  // Reads an asset file (path relative to assets/).
  static std::shared_ptr<const AnimatorController> Load(const std::string& relativePath, std::string& error);

 private:
  int mDefaultState = 0;
  bool mResolved = false;
};

}  // namespace sl
