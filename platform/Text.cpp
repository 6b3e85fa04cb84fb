/*
 * Splits text with colour tags into runs of one colour. RichText::Parse stops at each '<', lets
 * ReadTag decide whether a tag starts there, and keeps a stack of open colours whose top applies
 * to the text between tags. Strip joins the text of the runs, and Text::Runs fills in the label's
 * colour where the markup sets none.
 */
#include "platform/Text.h"

#include <cctype>
#include <string>

namespace sl {

namespace {

struct NamedColor {
  const char* name;
  const char* html;
};

// The colour names that text markup understands.
constexpr NamedColor kNamedColors[] = {
    {"aqua", "#00FFFF"},   {"black", "#000000"},     {"blue", "#0000FF"},   {"brown", "#A52A2A"},
    {"cyan", "#00FFFF"},   {"darkblue", "#0000A0"},  {"fuchsia", "#FF00FF"}, {"green", "#008000"},
    {"grey", "#808080"},   {"lightblue", "#ADD8E6"}, {"lime", "#00FF00"},   {"magenta", "#FF00FF"},
    {"maroon", "#800000"}, {"navy", "#000080"},      {"olive", "#808000"},  {"orange", "#FFA500"},
    {"purple", "#800080"}, {"red", "#FF0000"},       {"silver", "#C0C0C0"}, {"teal", "#008080"},
    {"white", "#FFFFFF"},  {"yellow", "#FFFF00"},
};

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts matter because tolower is undefined for negative values, which bytes of non-ASCII
  // text can be where char is signed.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Reads a colour tag at text[pos] ('<'). Sets `length` to the tag's length;
// `closing` tells "</color>" from "<color=...>", whose colour goes to `color`.
bool ReadTag(std::string_view text, size_t pos, size_t& length, bool& closing, Color& color) {
  // Stopping at the next '<' keeps a scan of many '<' linear.
  const size_t end = text.find_first_of("<>", pos + 1);
  if (end == std::string_view::npos || text[end] != '>') return false;
  const std::string_view inner = text.substr(pos + 1, end - pos - 1);
  // Both brackets count: "<color=red>" at position 0 has its '>' at 10, so the length is 11.
  length = end - pos + 1;
  if (EqualsNoCase(inner, "/color")) {
    closing = true;
    return true;
  }
  constexpr std::string_view kOpen = "color=";
  // Using <= also refuses "<color=>", which has no value.
  if (inner.size() <= kOpen.size() || !EqualsNoCase(inner.substr(0, kOpen.size()), kOpen)) return false;
  closing = false;
  return RichText::ParseColor(inner.substr(kOpen.size()), color);
}

void Append(std::vector<TextRun>& runs, std::string_view piece, const Color* color) {
  if (piece.empty()) return;
  const bool hasColor = color != nullptr;
  // Colours are compared only when both runs have one; the Color{} stored in an uncoloured run is
  // a filler.
  if (!runs.empty() && runs.back().hasColor == hasColor && (!hasColor || runs.back().color == *color)) {
    runs.back().text.append(piece);
    return;
  }
  runs.push_back({std::string(piece), hasColor ? *color : Color{}, hasColor});
}

}  // namespace

bool RichText::ParseColor(std::string_view value, Color& out) {
  // The length check keeps a lone quote from counting as both the opening and the closing one.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  if (value.empty()) return false;
  if (value.front() == '#') return Color::TryParseHtml(std::string(value).c_str(), out);
  for (const NamedColor& named : kNamedColors)
    if (EqualsNoCase(value, named.name)) return Color::TryParseHtml(named.html, out);
  return false;
}

std::vector<TextRun> RichText::Parse(std::string_view text) {
  std::vector<TextRun> runs;
  std::vector<Color> open;  // innermost last
  size_t literalStart = 0;
  size_t pos = 0;
  while ((pos = text.find('<', pos)) != std::string_view::npos) {
    size_t length = 0;
    bool closing = false;
    Color color;
    // literalStart stays where it was, so the refused '<' goes out with the literal text around
    // it.
    if (!ReadTag(text, pos, length, closing, color) || (closing && open.empty())) {
      ++pos;  // not markup: the '<' is shown
      continue;
    }
    // The text before a tag is added before the stack changes, since it belongs to the colour in
    // force until then. In "a<color=red>b</color>", "a" is added uncoloured, red is pushed, and
    // "b" is added in red before the pop.
    Append(runs, text.substr(literalStart, pos - literalStart), open.empty() ? nullptr : &open.back());
    if (closing)
      open.pop_back();
    else
      open.push_back(color);
    pos += length;
    literalStart = pos;
  }
  Append(runs, text.substr(literalStart), open.empty() ? nullptr : &open.back());
  return runs;
}

std::string RichText::Strip(std::string_view text) {
  std::string plain;
  for (const TextRun& run : Parse(text)) plain += run.text;
  return plain;
}

std::vector<TextRun> Text::Runs() const {
  std::vector<TextRun> runs;
  if (!mSupportRichText) {
    if (!mText.empty()) runs.push_back({mText, color(), true});
    return runs;
  }
  runs = RichText::Parse(mText);
  // Runs are not merged again here, so words marked in the label's own colour remain a separate
  // run.
  for (TextRun& run : runs) {
    if (!run.hasColor) run.color = color();
    run.hasColor = true;
  }
  return runs;
}

std::string Text::displayedText() const { return mSupportRichText ? RichText::Strip(mText) : mText; }

}  // namespace sl
