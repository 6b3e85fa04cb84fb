// The small object that carries a link merge to the battle: it flies from the
// merged tile to its column's end point and, on arrival, asks the battle for
// a soldier of the merged level, then returns to its pool. A flight already
// under way finishes even when the board is cleared meanwhile.
#pragma once

#include "core/PoolingObject.h"
#include "platform/Math.h"

namespace sl {

class LinkParticle : public PoolingObject {
 public:
  // Starts the flight from the world position rStartPos to rEndPos, local to
  // the particle's parent, in the board's ParticleMoveTime.
  void Initialize(int nLevel, Vector3 rStartPos, Vector3 rEndPos);

  void OnCollect() override;
  void OnRelease() override;

 private:
  void OnArrive(int nLevel);
};

}  // namespace sl
