// Who may call the API: signed tokens bound to one player, the hash the store
// keeps instead of a device id, and the transfer codes of backups.
//
// A token reads "KIND.PLAYER.EXPIRES.DEVICE.SIGNATURE": KIND "a" (access) or
// "r" (refresh), DEVICE the hash of the device it was given to (so a restore
// knows which device to join), the signature HMAC-SHA256 with the server's
// key over the rest, in base64url. It carries no secret; it cannot be made
// without the key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Base64.h"

namespace sls {

enum class TokenKind { Access, Refresh };

struct TokenClaims {
  int64_t player = 0;
  int64_t expiresMs = 0;
  std::string deviceHash;  // DeviceHash() of the device signed in
};

class TokenSigner {
 public:
  static constexpr int64_t kAccessMs = int64_t{3600} * 1000;
  static constexpr int64_t kRefreshMs = int64_t{30} * 86400 * 1000;

  explicit TokenSigner(std::string key) : mKey(std::move(key)) {}
  // `deviceHash` is DeviceHash() of the device (64 hex digits).
  std::string Make(TokenKind kind, int64_t player, int64_t expiresMs, const std::string& deviceHash) const;
  // The claims of a token of `kind` signed with this key and not expired at `nowMs`.
  std::optional<TokenClaims> Check(std::string_view token, TokenKind kind, int64_t nowMs) const;

 private:
  std::string Sign(std::string_view text) const;
  std::string mKey;
};

// The SHA-256 of a device id (hex digits, taken case-blind), as hex.
std::string DeviceHash(std::string_view device);

// A new transfer code: 8 characters of kCodeAlphabet from the system's CSPRNG,
// in canonical form (no dash). Empty when the generator fails.
inline constexpr std::string_view kCodeAlphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
std::string NewTransferCode();
// "K7PMQ2XD" -> "K7PM-Q2XD".
std::string ShowTransferCode(std::string_view code);
// The canonical code a person typed ("k7pm-q2xd"), or nullopt when it cannot be one.
std::optional<std::string> ParseTransferCode(std::string_view typed);

// Strict base64 (standard alphabet, padding required, no white space).
using sl::DecodeBase64;
using sl::EncodeBase64;

}  // namespace sls
