// The model registry: owns the message, game and tutorial models and
// initialises them once at start-up. Lazy service singleton.
#pragma once

#include <vector>

#include "model/GameModel.h"
#include "model/MessageBoxModel.h"
#include "model/ModelBase.h"
#include "model/TutorialModel.h"

namespace sl {

class Model {
 public:
  static Model& Instance();

  MessageBoxModel& MessageBox() { return mMessageBox; }
  GameModel& Game() { return mGame; }
  TutorialModel& Tutorial() { return mTutorial; }

  // Registers the three models (message box, game, tutorial) and initialises
  // each in that order. Only the first call does anything: a second one
  // would register them again and read the map locks twice.
  void Initialize();

  // The registered models, in initialisation order.
  const std::vector<ModelBase*>& modelList() const { return mModelList; }

  // Tests only: puts every model back to its just-constructed state and
  // empties the registry, so the next Initialize reads the store afresh.
  static void ResetForTesting();

 private:
  Model() = default;
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  MessageBoxModel mMessageBox;
  GameModel mGame;
  TutorialModel mTutorial;
  std::vector<ModelBase*> mModelList;
  bool mInitialized = false;
};

}  // namespace sl
