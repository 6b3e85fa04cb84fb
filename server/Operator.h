// The operator's pages under /operator/: HTTP Basic with the operator key,
// or, with no key configured, loopback clients only (not through a proxy).
#pragma once

#include <string>

#include "server/App.h"
#include "server/http/Message.h"

namespace sls {

// Whether a request may see the operator's pages (`request.peer` is the client's address).
bool OperatorAllowed(const Settings& settings, const HttpRequestIn& request);
void AddOperatorRoutes(Router& router, ServerContext& context);

}  // namespace sls
