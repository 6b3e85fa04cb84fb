// A UI text label. Its text may carry colour markup,
// "Sure to use <color=#FD9744>200 trophy</color> to unlock map?", which
// draws the marked words in that colour; RichText splits such a text into
// runs of one colour each for drawing and for tests.
//
// Markup rules: <color=VALUE> ... </color>, VALUE "#RRGGBB", "#RRGGBBAA" or
// a colour name (red, white, ...), optionally in double quotes. Tags nest,
// the innermost colour wins. A tag left open colours the rest of the text.
// Anything that is not a well-formed colour tag (a bad value, a closing tag
// with nothing open, an unknown tag, a lone '<') is shown as written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Graphic.h"

namespace sl {

struct TextRun {
  std::string text;
  Color color;            // the markup colour when hasColor
  bool hasColor = false;  // false: drawn in the label's colour
  bool operator==(const TextRun&) const = default;
};

class RichText {
 public:
  // Runs in reading order; neighbouring runs of the same colour are merged
  // and empty runs dropped.
  static std::vector<TextRun> Parse(std::string_view text);
  // The text as shown, without markup.
  static std::string Strip(std::string_view text);
  // A colour tag value: "#RRGGBB", "#RRGGBBAA" or a known name.
  static bool ParseColor(std::string_view value, Color& out);
};

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

class Text : public Graphic {
 public:
  const std::string& text() const { return mText; }
  void SetText(std::string text) { mText = std::move(text); }
  int fontSize() const { return mFontSize; }
  void SetFontSize(int size) { mFontSize = size; }
  TextAnchor alignment() const { return mAlignment; }
  void SetAlignment(TextAnchor alignment) { mAlignment = alignment; }
  // Off: markup is shown as written.
  bool supportRichText() const { return mSupportRichText; }
  void SetSupportRichText(bool value) { mSupportRichText = value; }

  // What is drawn: runs with their final colours (the label's colour where
  // the markup sets none; every run has hasColor set by then).
  std::vector<TextRun> Runs() const;
  // What is drawn, as plain text.
  std::string displayedText() const;

 protected:
  // Glyphs are laid out by the front end from Runs(); no quad.
  void OnPopulateMesh(std::vector<UIVertex>& verts) override { verts.clear(); }

 private:
  std::string mText;
  int mFontSize = 32;
  TextAnchor mAlignment = TextAnchor::UpperLeft;
  bool mSupportRichText = true;
};

}  // namespace sl
