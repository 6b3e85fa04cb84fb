/*
 * Keeps routes in the order they were added and looks them up in two passes, so that order decides
 * between two prefixes that both match.
 */
#include "server/http/Router.h"

namespace sls {

void Router::Add(std::string method, std::string path, Handler handler) {
  mRoutes.push_back({std::move(method), std::move(path), false, std::move(handler)});
}

void Router::AddPrefix(std::string method, std::string prefix, Handler handler) {
  mRoutes.push_back({std::move(method), std::move(prefix), true, std::move(handler)});
}

Router::Match Router::Find(const std::string& method, const std::string& path) const {
  Match m;
  for (int pass = 0; pass < 2; ++pass)
    for (const Route& r : mRoutes) {
      if (r.prefix != (pass == 1)) continue;
      const bool hit = r.prefix ? path.compare(0, r.path.size(), r.path) == 0 : path == r.path;
      if (!hit) continue;
      if (r.method != method) {
        m.pathKnown = true;
        continue;
      }
      // Points into mRoutes, so a later Add or AddPrefix may reallocate the vector and leave it
      // dangling.
      m.handler = &r.handler;
      m.route = r.path;
      return m;
    }
  return m;
}

}  // namespace sls
