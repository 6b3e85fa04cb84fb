/*
 * Guards and serves the operator's pages under /operator. Every request passes OperatorAllowed
 * before the store is read. With an operator key set, the caller must send it by Basic
 * authentication; without one, only direct requests from a loopback address get in.
 */
#include "server/Operator.h"

#include <openssl/crypto.h>

#include "server/Auth.h"
#include "server/report/Report.h"

namespace sls {

bool OperatorAllowed(const Settings& settings, const HttpRequestIn& request) {
  if (settings.operatorKey.empty()) {
    // A request a proxy passed on comes from elsewhere, even when the proxy runs here.
    for (const char* header : {"x-forwarded-for", "forwarded", "x-real-ip"})
      if (request.Header(header)) return false;
    return request.peer.rfind("127.", 0) == 0 || request.peer == "::1";
  }
  const std::string* header = request.Header("authorization");
  constexpr std::string_view kBasic = "Basic ";
  if (!header || header->size() > 1024 || header->compare(0, kBasic.size(), kBasic) != 0) return false;
  const auto decoded = DecodeBase64(std::string_view(*header).substr(kBasic.size()));
  if (!decoded) return false;
  // The first colon ends the user name, which is ignored; the key itself may hold colons: "op:a:b"
  // gives "a:b".
  const size_t colon = decoded->find(':');
  if (colon == std::string::npos) return false;
  const std::string_view given = std::string_view(*decoded).substr(colon + 1);
  const std::string& key = settings.operatorKey;
  return given.size() == key.size() && CRYPTO_memcmp(given.data(), key.data(), key.size()) == 0;
}

void AddOperatorRoutes(Router& router, ServerContext& context) {
  // The handler keeps a reference, so `context` has to live as long as requests are served.
  router.AddPrefix("GET", "/operator", [&context](const HttpRequestIn& request) {
    if (!OperatorAllowed(context.settings, request)) {
      HttpResponseOut out = ErrorResponse(401, context.settings.operatorKey.empty()
                                                   ? "the operator's pages are served to this machine only"
                                                   : "the operator's key is needed");
      // The challenge makes a browser ask for the key; with no key set, asking would not help.
      if (!context.settings.operatorKey.empty()) out.Set("WWW-Authenticate", "Basic realm=\"swipelegion operator\"");
      return out;
    }
    auto reply = OperatorRoute(context.store, request.path, Api::NowMs());
    if (!reply) return ErrorResponse(404, "no such page");
    HttpResponseOut out;
    out.status = reply->status;
    out.contentType = reply->contentType;
    out.body = std::move(reply->body);
    out.Set("Cache-Control", reply->cacheControl);
    return out;
  });
}

}  // namespace sls
