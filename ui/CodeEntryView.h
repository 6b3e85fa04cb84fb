// The restore screen's code entry, opened from the settings: an on-screen
// keypad of the transfer code's alphabet with Delete and OK, which also
// takes the keys typed on a keyboard while it is open. The code has eight
// characters, shown with a dash after the fourth; OK with all eight asks the
// online services what the code finds. A failure is told on the screen and
// the player may correct the code; a backup that was found goes on to the
// restore question (RestoreAskView). Closing drops an answer still due.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "ui/UIBoxBase.h"

namespace sl {

class Button;
class GameObject;
class OnlineServices;
class RestoreAskView;
class Text;
struct RestoreOffer;

class CodeEntryView : public UIBoxBase {
 public:
  static constexpr std::string_view kAlphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
  static constexpr size_t kCodeLength = 8;

  Text* CodeText = nullptr;
  Text* MessageText = nullptr;
  std::array<Button*, kAlphabet.size()> KeyBtns{};
  Button* DeleteBtn = nullptr;
  Button* OkBtn = nullptr;

  // Adds the screen to its object and binds the keys ("Panel/Keypad/Key2"
  // ... "KeyZ", "BtnDelete", "BtnOk") and "Panel/BtnClose"; the restore
  // question is the screen "RestoreAsk" beside it.
  static bool Wire(GameObject& screen, std::string& error);

  // Shows the screen with an empty code; OK asks `services`.
  void Open(OnlineServices& services);

  // The characters typed so far, without the dash.
  const std::string& code() const { return mCode; }
  // Adds one character (lower case is taken as upper); others and a ninth are ignored.
  void Type(char c);
  void Delete();
  // Asks for the backup the code names, once all eight are in.
  void Submit();
  // Shows what the code found: a failure here, a backup in the restore question.
  void ShowOffer(const RestoreOffer& offer);

  void OnBtnDelete_Clicked();
  void OnBtnOk_Clicked();
  void OnBtnClose_Clicked();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void Refresh();
  void SetWaiting(bool bWaiting);

  std::string mCode;
  std::string mMessage;
  bool mWaiting = false;
  int mAsked = 0;  // counts the requests; only the last one's answer is taken
  OnlineServices* mServices = nullptr;
  GameObject* mAskScreen = nullptr;
};

}  // namespace sl
