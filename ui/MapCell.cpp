/*
 * Turns the model's map index and lock state into what a cell shows; Initialize sets the frame and
 * the lock icon in both directions, so it can be repeated on the same cell whenever the model
 * changes.
 */
#include "ui/MapCell.h"

#include "model/Model.h"
#include "platform/GameObject.h"
#include "platform/Image.h"

namespace sl {

void MapCell::Initialize(int nMapIndex) {
  GameModel& game = Links.model->Game();
  if (nMapIndex == game.MapIndex())
    OnSelect();
  else
    OnDeselect();
  if (game.IsMapLock(nMapIndex)) {
    if (LockImg) LockImg->SetActive(true);
  } else {
    OnUnlock();
  }
}

void MapCell::OnSelect() {
  if (SelectImg) SelectImg->SetEnabled(true);
}

void MapCell::OnDeselect() {
  if (SelectImg) SelectImg->SetEnabled(false);
}

void MapCell::OnUnlock() {
  if (LockImg) LockImg->SetActive(false);
}

}  // namespace sl
