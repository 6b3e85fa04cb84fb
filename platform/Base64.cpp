/*
 * Packs each three bytes into a 24-bit number and writes it as four 6-bit letters; decoding runs
 * the same steps backwards. Decoding gives nullopt at the first fault and drops what it had built,
 * while empty text gives an empty string.
 */
#include "platform/Base64.h"

#include <cstdint>

namespace sl {

std::string EncodeBase64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t rest = bytes.size() - i;
    // The cast through uint8_t keeps a byte of 0x80 or more from sign-extending over the other
    // bits.
    uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
    if (rest > 1) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    if (rest > 2) v |= uint32_t(uint8_t(bytes[i + 2]));
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest > 1 ? kAlphabet[(v >> 6) & 63] : '=';
    out += rest > 2 ? kAlphabet[v & 63] : '=';
  }
  return out;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int pads = 0;
    // Padding counts only in the last group; elsewhere '=' has no value and fails the decode.
    if (last && text[i + 3] == '=') pads = text[i + 2] == '=' ? 2 : 1;
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      // Pads enter as zero bits: "TQ==" gives 19, 16, 0, 0, so v is 0x4D0000 and one byte, 'M',
      // comes out.
      const int d = k >= 4 - pads ? 0 : value(text[i + k]);
      if (d < 0) return std::nullopt;
      v = v << 6 | uint32_t(d);
    }
    // Bits below the last whole byte must be zero, so each text has one meaning.
    if (pads == 2 && (v & 0xFFFF) != 0) return std::nullopt;
    if (pads == 1 && (v & 0xFF) != 0) return std::nullopt;
    out += char(v >> 16);
    if (pads < 2) out += char(v >> 8 & 0xFF);
    if (pads < 1) out += char(v & 0xFF);
  }
  return out;
}

}  // namespace sl
