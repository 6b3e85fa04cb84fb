/*
 * Creates the model registry on first use and runs each model's Initialize once, in registration
 * order.
 */
#include "model/Model.h"

namespace sl {

Model& Model::Instance() {
  static Model instance;
  return instance;
}

void Model::Initialize() {
  if (mInitialized) return;
  mInitialized = true;
  mModelList.push_back(&mMessageBox);
  mModelList.push_back(&mGame);
  mModelList.push_back(&mTutorial);
  for (ModelBase* model : mModelList) model->Initialize();
}

// The singleton itself stays, so references to its models remain valid.
void Model::ResetForTesting() {
  Model& m = Instance();
  m.mMessageBox = MessageBoxModel();
  m.mGame = GameModel();
  m.mTutorial = TutorialModel();
  m.mModelList.clear();
  m.mInitialized = false;
}

}  // namespace sl
