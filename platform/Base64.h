// Base64 with the standard alphabet, as saved files travel in JSON to the
// game-services server and back. Decoding is strict: padding required, no
// white space, zero bits after the last byte, so each text has one meaning.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sl {

std::string EncodeBase64(std::string_view bytes);
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace sl
