// Base of the game's models: plain objects that the model registry owns and
// initialises once at start-up, after the preference store is reachable.
#pragma once

namespace sl {

class ModelBase {
 public:
  virtual ~ModelBase() = default;
  // Reads whatever the model needs from the store; nothing by default.
  virtual void Initialize() {}

 protected:
  ModelBase() = default;
  ModelBase(const ModelBase&) = default;
  ModelBase& operator=(const ModelBase&) = default;
};

}  // namespace sl
