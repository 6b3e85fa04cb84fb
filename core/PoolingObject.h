// Base of every pooled scene component (tiles, soldiers, link particles).
// Handing out marks it in use and switches its scene object on; returning
// marks it idle and switches it off. Derived classes extend OnCollect and
// OnRelease (typically to subscribe and unsubscribe events) and end by
// calling the base.
#pragma once

#include <cstddef>
#include <string>

#include "core/IPooling.h"
#include "platform/Component.h"

namespace sl {

template <class T>
class Pooling;

class PoolingObject : public Component, public IPooling {
 public:
  // Told when a pooled object goes away with its scene object, so the pool
  // never hands out or releases a destroyed object.
  class Owner {
   public:
    virtual void OnPooledObjectDestroyed(const void* rKey) = 0;

   protected:
    ~Owner() = default;
  };

  ~PoolingObject() override;

  bool isUsing() const override { return mIsUsing; }
  void SetIsUsing(bool bUsing) override { mIsUsing = bUsing; }
  std::string objectName() const override { return {}; }
  void OnCollect() override;
  void OnRelease() override;

 protected:
  PoolingObject() = default;

 private:
  template <class T>
  friend class Pooling;
  bool mIsUsing = false;
  Owner* mPoolOwner = nullptr;
  const void* mPoolKey = nullptr;  // the pool's own pointer to this object, as an address
};

}  // namespace sl
