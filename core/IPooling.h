// What a poolable object offers its pool: a base name for the objects the
// pool creates, an in-use flag, and the two hooks run when the object is
// handed out and when it is returned.
#pragma once

#include <string>

namespace sl {

class IPooling {
 public:
  virtual ~IPooling() = default;

  // Base name of objects the pool creates (the pool appends a number).
  virtual std::string objectName() const = 0;
  // True while the object is handed out.
  virtual bool isUsing() const = 0;
  virtual void SetIsUsing(bool bUsing) = 0;
  // The object is being handed out.
  virtual void OnCollect() = 0;
  // The object is being returned.
  virtual void OnRelease() = 0;
};

}  // namespace sl
