// The backup screen, opened from the settings: it asks the online services
// to back the saved game up and shows the wait, then the transfer code in
// large letters with how long it is valid, or why the backup failed. The
// close and OK buttons hide it; an answer that comes after the screen was
// closed (or opened again) is dropped.
#pragma once

#include <string>

#include "ui/UIBoxBase.h"

namespace sl {

class GameObject;
class OnlineServices;
class Text;
struct BackupResult;

class BackupView : public UIBoxBase {
 public:
  Text* StateText = nullptr;   // the wait or the failure
  GameObject* CodeObj = nullptr;
  Text* CodeText = nullptr;
  Text* NoteText = nullptr;    // how long the code is valid

  // Adds the screen to its object and binds "Panel/BtnClose" and "Panel/BtnOk".
  static bool Wire(GameObject& screen, std::string& error);

  // Shows the screen waiting and asks `services` for a backup.
  void BackUp(OnlineServices& services);
  // Shows the answer to the backup.
  void ShowResult(const BackupResult& result);

  void OnBtnClose_Clicked();

 private:
  int mAsked = 0;  // counts the requests; only the last one's answer is shown
};

}  // namespace sl
