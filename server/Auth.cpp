/*
 * Makes and checks the strings that identify a caller. Make joins the claims with dots and appends
 * their signature; Check signs the received body again, compares, and only then reads the fields,
 * so no claim is taken from an unsigned token. DeviceHash gives the 64 hex digits Check expects as
 * the last claim. Transfer codes have one canonical form of eight characters, which
 * ShowTransferCode splits for reading and ParseTransferCode restores.
 */
#include "server/Auth.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cctype>
#include <charconv>

namespace sls {

namespace {

// Holds no dot, so a signature never adds a separator to the token.
constexpr char kB64Url[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string Encode(std::string_view bytes, const char* alphabet, bool pad) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += alphabet[(v >> s) & 63];
  }
  // One or two bytes left over give two or three characters: 0x4D alone becomes indexes 19 and 16,
  // "TQ", or "TQ==" with padding.
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
    if (rest == 2) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    if (rest == 2) out += alphabet[(v >> 6) & 63];
    if (pad) out.append(rest == 1 ? "==" : "=");
  }
  return out;
}

std::string Hex(const unsigned char* data, size_t n) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += kHex[data[i] >> 4];
    out += kHex[data[i] & 15];
  }
  return out;
}

bool ParseInt(std::string_view s, int64_t& out) {
  // Eighteen digits always fit in int64_t, so nothing overflows; "0" passes but "07" does not.
  if (s.empty() || s.size() > 18 || (s[0] == '0' && s.size() > 1)) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size() && out >= 0;
}

}  // namespace


std::string TokenSigner::Sign(std::string_view text) const {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // The fixed prefix ties the result to tokens: a MAC made with the same key over other text does
  // not pass as a signature here.
  const std::string domain = "swipelegion-token-v1\n" + std::string(text);
  if (!HMAC(EVP_sha256(), mKey.data(), int(mKey.size()), reinterpret_cast<const unsigned char*>(domain.data()),
            domain.size(), mac, &len))
    return {};
  return Encode(std::string_view(reinterpret_cast<const char*>(mac), len), kB64Url, false);
}

std::string TokenSigner::Make(TokenKind kind, int64_t player, int64_t expiresMs, const std::string& deviceHash) const {
  const std::string body = std::string(kind == TokenKind::Access ? "a" : "r") + "." + std::to_string(player) + "." +
                           std::to_string(expiresMs) + "." + deviceHash;
  return body + "." + Sign(body);
}

std::optional<TokenClaims> TokenSigner::Check(std::string_view token, TokenKind kind, int64_t nowMs) const {
  if (token.size() > 300) return std::nullopt;
  const size_t dot = token.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view body = token.substr(0, dot);
  const std::string expected = Sign(body);
  const std::string_view given = token.substr(dot + 1);
  // CRYPTO_memcmp takes the same time wherever the bytes differ but needs equal lengths, so the
  // sizes are compared first. An empty `expected` means HMAC failed; without that test an empty
  // signature would match it.
  if (expected.empty() || given.size() != expected.size() ||
      CRYPTO_memcmp(given.data(), expected.data(), expected.size()) != 0)
    return std::nullopt;
  // Signed by this key: the body is one this server made.
  const size_t a = body.find('.');
  // npos is handed along, so a missing dot always shows in c. In "a.42.1700000000000.HASH" the
  // dots are at 1, 4 and 18.
  const size_t b = a == std::string_view::npos ? a : body.find('.', a + 1);
  const size_t c = b == std::string_view::npos ? b : body.find('.', b + 1);
  if (c == std::string_view::npos) return std::nullopt;
  if (body.substr(0, a) != (kind == TokenKind::Access ? "a" : "r")) return std::nullopt;
  TokenClaims claims;
  if (!ParseInt(body.substr(a + 1, b - a - 1), claims.player) || !ParseInt(body.substr(b + 1, c - b - 1), claims.expiresMs))
    return std::nullopt;
  claims.deviceHash = std::string(body.substr(c + 1));
  if (claims.deviceHash.size() != 64) return std::nullopt;
  // A token counts as expired from the very millisecond it names.
  if (claims.expiresMs <= nowMs) return std::nullopt;
  return claims;
}

std::string DeviceHash(std::string_view device) {
  std::string lower(device);
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(lower.data()), lower.size(), digest);
  return Hex(digest, sizeof digest);
}

std::string NewTransferCode() {
  std::string code;
  // Bytes of 248 and above are dropped so that every character is equally likely.
  constexpr unsigned kTake = 256 / kCodeAlphabet.size() * kCodeAlphabet.size();
  // With 31 characters in the alphabet kTake is 8 * 31 = 248. Sixteen bytes are usually enough;
  // another round runs only when more than eight were dropped.
  while (code.size() < 8) {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
    for (unsigned char byte : bytes)
      if (byte < kTake && code.size() < 8) code += kCodeAlphabet[byte % kCodeAlphabet.size()];
  }
  return code;
}

std::string ShowTransferCode(std::string_view code) {
  return code.size() == 8 ? std::string(code.substr(0, 4)) + "-" + std::string(code.substr(4)) : std::string(code);
}

std::optional<std::string> ParseTransferCode(std::string_view typed) {
  std::string code;
  for (char c : typed) {
    if (c == '-') continue;
    const char up = char(std::toupper(static_cast<unsigned char>(c)));
    // A ninth character refuses the whole code instead of being cut off, while dashes are skipped
    // wherever they stand.
    if (kCodeAlphabet.find(up) == std::string_view::npos || code.size() == 8) return std::nullopt;
    code += up;
  }
  if (code.size() != 8) return std::nullopt;
  return code;
}

}  // namespace sls
