/*
 * Sets the in-use flag before switching the scene object, so code run by SetActive sees the new
 * state.
 */
#include "core/PoolingObject.h"

#include "platform/GameObject.h"

namespace sl {

PoolingObject::~PoolingObject() {
  if (mPoolOwner) mPoolOwner->OnPooledObjectDestroyed(mPoolKey);
}

void PoolingObject::OnCollect() {
  SetIsUsing(true);
  gameObject().SetActive(true);
}

void PoolingObject::OnRelease() {
  SetIsUsing(false);
  gameObject().SetActive(false);
}

}  // namespace sl
