// The operator's pages under /operator/: HTTP Basic with the operator key,
// or, with no key configured, loopback clients only.
#pragma once

#include <string>

#include "server/App.h"
#include "server/http/Message.h"

namespace sls {

// Whether a request may see the operator's pages; `address` is the client's.
bool OperatorAllowed(const Settings& settings, const HttpRequestIn& request);
void AddOperatorRoutes(Router& router, ServerContext& context);

}  // namespace sls
