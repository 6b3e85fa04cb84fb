/*
 * Collects a transfer code from two sources, the keypad buttons and the typed keys read in Update,
 * which both end in Type, Delete and Submit. Those change the code, message and waiting flag, and
 * Refresh redraws the texts and the OK button from that state. While a request is out the waiting
 * flag blocks editing and a second submit. An answer is matched by its request number and handed
 * to ShowOffer, which either shows the failure here or hides this screen and opens the restore
 * question.
 */
#include "ui/CodeEntryView.h"

#include <cctype>

#include "platform/Audio.h"
#include "platform/Button.h"
#include "platform/GameObject.h"
#include "platform/Text.h"
#include "platform/TypedKeys.h"
#include "services/OnlineServices.h"
#include "ui/RestoreAskView.h"
#include "ui/UIScene.h"

namespace sl {

namespace {
constexpr Color kHintColor{1, 1, 1, 1};
constexpr Color kFailureColor{1, 0.88f, 0.4f, 1};  // warm yellow: reads on the blue panel
}  // namespace

bool CodeEntryView::Wire(GameObject& screen, std::string& error) {
  CodeEntryView& view = screen.AddComponent<CodeEntryView>();
  if (!(view.CodeText = FindScreenWidget<Text>(screen, "Panel/CodeFrame/CodeText", error, "text"))) return false;
  if (!(view.MessageText = FindScreenWidget<Text>(screen, "Panel/MessageText", error, "text"))) return false;
  for (size_t i = 0; i < kAlphabet.size(); ++i) {
    const char c = kAlphabet[i];
    Button* key = FindScreenWidget<Button>(screen, std::string("Panel/Keypad/Key") + c, error, "button");
    if (!key) return false;
    // The character is captured by value, as the loop variable is gone by the time the key is
    // clicked.
    key->onClick.Add(&view, [&view, c] {
      AudioPlayer::Play("Button");
      view.Type(c);
    });
    view.KeyBtns[i] = key;
  }
  if (!(view.DeleteBtn = FindScreenWidget<Button>(screen, "Panel/Keypad/BtnDelete", error, "button"))) return false;
  if (!(view.OkBtn = FindScreenWidget<Button>(screen, "Panel/Keypad/BtnOk", error, "button"))) return false;
  view.DeleteBtn->onClick.Add(&view, &CodeEntryView::OnBtnDelete_Clicked);
  view.OkBtn->onClick.Add(&view, &CodeEntryView::OnBtnOk_Clicked);
  if (!BindScreenButton(screen, "Panel/BtnClose", view, &CodeEntryView::OnBtnClose_Clicked, error)) return false;
  GameObject* parent = screen.parent();
  view.mAskScreen = parent ? parent->Find("RestoreAsk") : nullptr;
  if (!view.mAskScreen) {
    error = screen.path() + ": no RestoreAsk screen beside it";
    return false;
  }
  // Comes after the lookups because Refresh writes to the texts and the OK button.
  view.Refresh();
  return true;
}

void CodeEntryView::Open(OnlineServices& services) {
  mServices = &services;
  mCode.clear();
  mMessage.clear();
  // Makes an answer from an earlier opening stale, so it cannot act on the new, empty code.
  ++mAsked;
  SetWaiting(false);
  ShowBox();
}

// The length and waiting checks come first; then 'a' becomes 'A' and is added, while '0' or '-' is
// not in the alphabet and leaves code and message as they were.
void CodeEntryView::Type(char c) {
  if (mWaiting || mCode.size() >= kCodeLength) return;
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (kAlphabet.find(c) == std::string_view::npos) return;
  mCode += c;
  mMessage.clear();
  Refresh();
}

void CodeEntryView::Delete() {
  if (mWaiting || mCode.empty()) return;
  mCode.pop_back();
  mMessage.clear();
  Refresh();
}

void CodeEntryView::Submit() {
  if (mWaiting || mCode.size() != kCodeLength || !mServices) return;
  const int asked = ++mAsked;
  SetWaiting(true);
  WeakRef<CodeEntryView> self(this);
  // The service gets the code with its dash: "ABCD2345" is sent as "ABCD-2345".
  mServices->FetchRestore(mCode.substr(0, 4) + "-" + mCode.substr(4), [self, asked](const RestoreOffer& offer) {
    CodeEntryView* view = self.get();
    if (!view || view->mAsked != asked) return;
    view->ShowOffer(offer);
  });
}

void CodeEntryView::ShowOffer(const RestoreOffer& offer) {
  // Unlocks the keys first, so after a failure the player can correct the code, which is kept.
  SetWaiting(false);
  if (!offer.ok) {
    mMessage = offer.message.empty() ? "No backup was found for this code." : offer.message;
    Refresh();
    return;
  }
  RestoreAskView* ask = mAskScreen->GetComponent<RestoreAskView>();
  OnlineServices* services = mServices;
  HideBox();
  if (ask && services) ask->Offer(*services, offer);
}

// The OK button is left to Refresh, because it depends on the code's length as well as on waiting.
void CodeEntryView::SetWaiting(bool bWaiting) {
  mWaiting = bWaiting;
  for (Button* key : KeyBtns) key->SetInteractable(!bWaiting);
  DeleteBtn->SetInteractable(!bWaiting);
  Refresh();
}

// Fills the open places with underscores, so "AB2" shows as "AB2_-____". The waiting text takes
// precedence over a failure message, and that over the hint.
void CodeEntryView::Refresh() {
  std::string shown;
  for (size_t i = 0; i < kCodeLength; ++i) {
    if (i == 4) shown += '-';
    shown += i < mCode.size() ? std::string(1, mCode[i]) : std::string("_");
  }
  CodeText->SetText(shown);
  OkBtn->SetInteractable(!mWaiting && mCode.size() == kCodeLength);
  if (mWaiting) {
    MessageText->SetText("Looking for the backup\u2026");
    MessageText->SetColor(kHintColor);
  } else if (!mMessage.empty()) {
    MessageText->SetText(mMessage);
    MessageText->SetColor(kFailureColor);
  } else {
    MessageText->SetText("Enter the code from your other device");
    MessageText->SetColor(kHintColor);
  }
}

void CodeEntryView::OnBtnDelete_Clicked() {
  AudioPlayer::Play("Button");
  Delete();
}

void CodeEntryView::OnBtnOk_Clicked() {
  AudioPlayer::Play("Button");
  Submit();
}

void CodeEntryView::OnBtnClose_Clicked() {
  AudioPlayer::Play("Button");
  ++mAsked;
  // The dropped answer will never clear the waiting state, so it is cleared here.
  SetWaiting(false);
  HideBox();
}

// The claim on typed keys lasts as long as the component is enabled.
void CodeEntryView::OnEnable() { TypedKeys::Claim(); }

void CodeEntryView::OnDisable() { TypedKeys::Release(); }

void CodeEntryView::Update() {
  WeakRef<CodeEntryView> self(this);
  // Keys are handled in the order typed, so a last character and Enter arriving in the same frame
  // still submit the full code.
  for (const TypedKeys::Key& key : TypedKeys::Take()) {
    if (!self || !gameObject().activeSelf()) return;  // the code found a backup: the question took over
    switch (key.kind) {
      case TypedKeys::Kind::Char: Type(key.ch); break;
      case TypedKeys::Kind::Delete: Delete(); break;
      case TypedKeys::Kind::Enter: Submit(); break;
      case TypedKeys::Kind::Cancel:
        // Same steps as the close button, without the sound; keys typed after the cancel are
        // discarded.
        ++mAsked;
        SetWaiting(false);
        HideBox();
        return;
    }
  }
}

}  // namespace sl
