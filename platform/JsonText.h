// JSON read from the game's own files: a text is read only when it is one
// document from its first byte to its last (white space around it aside).
// The parser takes a NUL byte for the end of the text, so a text cut short
// by one would pass for whole; JSON has no place for a raw NUL, not even in
// a string, so any NUL refuses the text here.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace sl::JsonText {

// The document, or a discarded value and in `error` why, by byte offset
// ("not valid JSON: a NUL byte at byte 12"); never any of the text, which
// may hold identifiers.
nlohmann::json Parse(std::string_view text, std::string& error);

}  // namespace sl::JsonText
